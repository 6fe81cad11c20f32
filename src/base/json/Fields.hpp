#pragma once

// The list of a record's fields, and the tag of a member of a closed family,
// as a type declares them (the codecs that use them are in Record.hpp):
//
//   struct Config { std::vector<std::string> cmd; int64_t timeoutMillis = -1; };
//   ZELK_JSON_FIELDS(Config, ZELK_REQUIRED(cmd), ZELK_DEFAULTED(timeoutMillis))
//
// lists the fields in declaration order; a defaulted field takes its default
// from Config{} and is left out when it equals it. A member of a family names
// its tag with ZELK_JSON_TAG (short name, optional qualified name), or
// ZELK_JSON_SINGLETON for a fixed value without fields, written as a bare string.

#include <string_view>
#include <tuple>

namespace zelk::json {

// Whether a field has a default is known at compile time, so that only
// defaulted fields need an equality.
template <class T, class M, bool Defaulted>
struct Field {
  const char* name;
  M T::*member;
  static constexpr bool hasDefault = Defaulted;
};

template <bool Defaulted, class T, class M>
constexpr Field<T, M, Defaulted> field(const char* name, M T::*member) {
  return {name, member};
}

struct Tag {
  const char* shortName;
  const char* qualifiedName;  // null when the family accepts the short name only
  bool singleton;

  bool names(std::string_view name) const { return name == shortName || (qualifiedName && name == qualifiedName); }
};

template <class T>
const Tag& tagOf() {
  static const Tag tag = zelkJsonTag(static_cast<const T*>(nullptr));
  return tag;
}

template <class T>
const auto& fieldsOf() {
  static const auto fields = zelkJsonFields(static_cast<const T*>(nullptr));
  return fields;
}

}  // namespace zelk::json

#define ZELK_JSON_FIELDS(T, ...)                          \
  [[maybe_unused]] inline auto zelkJsonFields(const T*) { \
    using Self [[maybe_unused]] = T;                      \
    return std::make_tuple(__VA_ARGS__);                  \
  }
#define ZELK_REQUIRED(m) ::zelk::json::field<false>(#m, &Self::m)
#define ZELK_DEFAULTED(m) ::zelk::json::field<true>(#m, &Self::m)

#define ZELK_JSON_TAG(T, shortName, qualifiedName) \
  [[maybe_unused]] inline ::zelk::json::Tag zelkJsonTag(const T*) { return {shortName, qualifiedName, false}; }

#define ZELK_JSON_SINGLETON(T, shortName, qualifiedName)                                                       \
  [[maybe_unused]] inline ::zelk::json::Tag zelkJsonTag(const T*) { return {shortName, qualifiedName, true}; } \
  [[maybe_unused]] inline std::tuple<> zelkJsonFields(const T*) { return {}; }
