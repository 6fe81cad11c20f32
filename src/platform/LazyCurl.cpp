// libcurl, loaded when the first download starts.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <cstdarg>

#include "platform/LazyLibrary.hpp"

#undef curl_easy_setopt
#undef curl_easy_getinfo

namespace {
platform::LazyLibrary& libcurl() {
  static platform::LazyLibrary library("libcurl.so.4");
  return library;
}
}  // namespace

ZELK_LAZY_FORWARD(libcurl, CURLcode, curl_global_init, (long flags), (flags))
ZELK_LAZY_FORWARD(libcurl, CURL*, curl_easy_init, (void), ())
ZELK_LAZY_FORWARD(libcurl, void, curl_easy_cleanup, (CURL * handle), (handle))
ZELK_LAZY_FORWARD(libcurl, CURLcode, curl_easy_perform, (CURL * handle), (handle))
ZELK_LAZY_FORWARD(libcurl, const char*, curl_easy_strerror, (CURLcode code), (code))
ZELK_LAZY_FORWARD(libcurl, time_t, curl_getdate, (const char* text, const time_t* unused), (text, unused))
ZELK_LAZY_FORWARD(libcurl, curl_slist*, curl_slist_append, (curl_slist * list, const char* text), (list, text))
ZELK_LAZY_FORWARD(libcurl, void, curl_slist_free_all, (curl_slist * list), (list))

// The two variadic calls take exactly one argument after the option, whose type
// the option's number range tells, as libcurl itself reads it.
extern "C" CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  using Long = CURLcode (*)(CURL*, CURLoption, long);
  using Pointer = CURLcode (*)(CURL*, CURLoption, void*);
  using Offset = CURLcode (*)(CURL*, CURLoption, curl_off_t);
  static std::atomic<void*> slot{nullptr};
  // Resolved before va_start, so a failed load throws while no va_list is open.
  void* real = libcurl().symbol("curl_easy_setopt", slot);
  va_list args;
  va_start(args, option);
  CURLcode result;
  // CURLOPT_TIMEOUT (13) is below 10000 and reads a long; CURLOPT_MAXFILESIZE_LARGE (30117) lies
  // from 30000 up to 40000 and reads a curl_off_t.
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    // Nothing converts the argument on the way, so the caller must pass a real long, not an int.
    result = reinterpret_cast<Long>(real)(handle, option, va_arg(args, long));
  } else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB) {
    result = reinterpret_cast<Offset>(real)(handle, option, va_arg(args, curl_off_t));
  } else {
    // Object and function pointers, such as CURLOPT_URL (10002), and blobs from 40000 up, which
    // are passed as a struct's address.
    result = reinterpret_cast<Pointer>(real)(handle, option, va_arg(args, void*));
  }
  va_end(args);
  return result;
}

// No range test is needed here: whatever the info's type, the argument is a pointer to where
// libcurl stores the result.
extern "C" CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
  using Pointer = CURLcode (*)(CURL*, CURLINFO, void*);
  static std::atomic<void*> slot{nullptr};
  void* real = libcurl().symbol("curl_easy_getinfo", slot);
  va_list args;
  va_start(args, info);
  CURLcode result = reinterpret_cast<Pointer>(real)(handle, info, va_arg(args, void*));
  va_end(args);
  return result;
}
