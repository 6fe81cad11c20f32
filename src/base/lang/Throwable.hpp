#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/lang/StackFrame.hpp"

namespace zelk::lang {

class Throwable;

// A failure held as a value: the thrown object with its dynamic type intact.
// Empty when there is no failure (for example no cause).
class Thrown {
 public:
  Thrown() = default;
  // Takes a thrown exception; a foreign C++ exception becomes a ForeignException.
  static Thrown of(std::exception_ptr thrown);
  static Thrown current() { return of(std::current_exception()); }
  template <class T>
  static Thrown make(T failure) {
    return Thrown(std::make_exception_ptr(std::move(failure)));
  }

  explicit operator bool() const { return static_cast<bool>(ptr_); }
  const Throwable& operator*() const { return *get_; }
  const Throwable* operator->() const { return get_; }
  const Throwable* get() const { return get_; }
  const std::exception_ptr& ptr() const { return ptr_; }
  [[noreturn]] void rethrow() const { std::rethrow_exception(ptr_); }

 private:
  explicit Thrown(std::exception_ptr ptr);
  std::exception_ptr ptr_;
  const Throwable* get_ = nullptr;
};

// The root of the failure hierarchy. Every failure offers its type name (the
// fully qualified name the engine's runtime would show), a text form, an
// optional message, an optional cause and its stack frames, innermost first.
// Failures raised by the launcher itself carry no frames.
class Throwable : public std::exception {
 public:
  explicit Throwable(std::optional<std::string> message = std::nullopt, Thrown cause = {})
      : Throwable("java.lang.Throwable", std::move(message), std::move(cause)) {}
  Throwable(const Throwable&) = default;
  Throwable(Throwable&&) = default;
  Throwable& operator=(const Throwable&) = default;
  Throwable& operator=(Throwable&&) = default;
  // Releases the chain of causes link by link, so that a chain of any length
  // (a daemon may send one) ends without deep recursion.
  ~Throwable() override;

  const std::string& typeName() const { return typeName_; }
  const std::optional<std::string>& message() const { return message_; }
  const Thrown& cause() const { return cause_; }
  StackTrace stackTrace() const { return stack_; }
  void setStackTrace(StackTrace stack) { stack_ = std::move(stack); }

  // The type name, then ": " and the message when there is one.
  virtual std::string toString() const;
  const char* what() const noexcept override;

 protected:
  Throwable(std::string typeName, std::optional<std::string> message, Thrown cause)
      : typeName_(std::move(typeName)), message_(std::move(message)), cause_(std::move(cause)) {}

 private:
  std::string typeName_;
  std::optional<std::string> message_;
  Thrown cause_;
  StackTrace stack_;
  mutable std::string what_;
};

// Declares a standard failure type: its runtime name, its base, and the two
// constructors every failure type has (message and cause, or a type name for
// subtypes).
#define ZELK_FAILURE_TYPE(Name, Base, qualifiedName)                                                  \
  class Name : public Base {                                                                          \
   public:                                                                                            \
    explicit Name(std::optional<std::string> message = std::nullopt, ::zelk::lang::Thrown cause = {}) \
        : Base(qualifiedName, std::move(message), std::move(cause)) {}                                \
                                                                                                      \
   protected:                                                                                         \
    Name(std::string typeName, std::optional<std::string> message, ::zelk::lang::Thrown cause)        \
        : Base(std::move(typeName), std::move(message), std::move(cause)) {}                          \
  }

ZELK_FAILURE_TYPE(Exception, Throwable, "java.lang.Exception");
ZELK_FAILURE_TYPE(RuntimeException, Exception, "java.lang.RuntimeException");
ZELK_FAILURE_TYPE(IllegalArgumentException, RuntimeException, "java.lang.IllegalArgumentException");
ZELK_FAILURE_TYPE(IllegalStateException, RuntimeException, "java.lang.IllegalStateException");
ZELK_FAILURE_TYPE(UnsupportedOperationException, RuntimeException, "java.lang.UnsupportedOperationException");
ZELK_FAILURE_TYPE(NumberFormatException, IllegalArgumentException, "java.lang.NumberFormatException");
ZELK_FAILURE_TYPE(IOException, Exception, "java.io.IOException");
ZELK_FAILURE_TYPE(InterruptedException, Exception, "java.lang.InterruptedException");
// VirtualMachineError and its kinds are fatal: NonFatal lets them through.
ZELK_FAILURE_TYPE(Error, Throwable, "java.lang.Error");
ZELK_FAILURE_TYPE(VirtualMachineError, Error, "java.lang.VirtualMachineError");
ZELK_FAILURE_TYPE(OutOfMemoryError, VirtualMachineError, "java.lang.OutOfMemoryError");
ZELK_FAILURE_TYPE(StackOverflowError, VirtualMachineError, "java.lang.StackOverflowError");
// Linkage failures (a native library that cannot be loaded, for one) count as non-fatal.
ZELK_FAILURE_TYPE(LinkageError, Error, "java.lang.LinkageError");
ZELK_FAILURE_TYPE(UnsatisfiedLinkError, LinkageError, "java.lang.UnsatisfiedLinkError");

// A C++ exception that is not one of ours, carried with its what() text.
ZELK_FAILURE_TYPE(ForeignException, RuntimeException, "zelk.lang.ForeignException");

// An I/O failure about one file, as the file system reports it: the message is
// the path, then the reason when there is one.
ZELK_FAILURE_TYPE(FileSystemException, IOException, "java.nio.file.FileSystemException");
ZELK_FAILURE_TYPE(NoSuchFileException, FileSystemException, "java.nio.file.NoSuchFileException");
ZELK_FAILURE_TYPE(FileAlreadyExistsException, FileSystemException, "java.nio.file.FileAlreadyExistsException");
ZELK_FAILURE_TYPE(AccessDeniedException, FileSystemException, "java.nio.file.AccessDeniedException");
ZELK_FAILURE_TYPE(DirectoryNotEmptyException, FileSystemException, "java.nio.file.DirectoryNotEmptyException");

}  // namespace zelk::lang
