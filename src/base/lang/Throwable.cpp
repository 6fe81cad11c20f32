#include "base/lang/Throwable.hpp"

#include <new>
#include <vector>

namespace zelk::lang {

std::string StackFrame::toString() const {
  std::string location;
  if (lineNumber == -2)
    location = "Native Method";
  else if (!fileName)
    location = "Unknown Source";
  else if (lineNumber >= 0)
    location = *fileName + ":" + std::to_string(lineNumber);
  else
    location = *fileName;
  return declaringClass + "." + methodName + "(" + location + ")";
}

Thrown::Thrown(std::exception_ptr ptr) : ptr_(std::move(ptr)) {
  if (!ptr_) return;
  try {
    std::rethrow_exception(ptr_);
  } catch (const Throwable& t) {
    get_ = &t;
  } catch (...) {
    // Not ours: of() converts these before we get here.
  }
}

Thrown Thrown::of(std::exception_ptr thrown) {
  if (!thrown) return {};
  try {
    std::rethrow_exception(thrown);
  } catch (const Throwable&) {
    return Thrown(thrown);
  } catch (const std::bad_alloc&) {
    return make(OutOfMemoryError());
  } catch (const std::exception& e) {
    return make(ForeignException(std::string(e.what())));
  } catch (...) {
    return make(ForeignException());
  }
}

Throwable::~Throwable() {
  // The causes released while the outermost destructor runs are queued there
  // and released by its loop, one at a time.
  thread_local std::vector<Thrown>* releasing = nullptr;
  if (!cause_) return;
  if (releasing) {
    try {
      releasing->push_back(std::move(cause_));
    } catch (...) {
      // No memory to queue it: this cause goes the recursive way.
    }
    return;
  }
  std::vector<Thrown> queue;
  try {
    queue.push_back(std::move(cause_));
  } catch (...) {
    return;
  }
  releasing = &queue;
  while (!queue.empty()) {
    Thrown next = std::move(queue.back());
    queue.pop_back();
  }
  releasing = nullptr;
}

std::string Throwable::toString() const { return message_ ? typeName_ + ": " + *message_ : typeName_; }

const char* Throwable::what() const noexcept {
  try {
    what_ = toString();
    return what_.c_str();
  } catch (...) {
    return "failure";
  }
}

}  // namespace zelk::lang
