#pragma once

#include <memory>
#include <string>

namespace zelk::client::lock {

// A held lock.
class Locked {
 public:
  virtual ~Locked() = default;
  virtual void release() = 0;
};

// The outcome of an attempt that does not wait; `release` gives the lock up
// only when the attempt got it.
class TryLocked : public virtual Locked {
 public:
  virtual bool isLocked() const = 0;
};

// One lock of a daemon directory: a file lock or a PID lock.
class Lock {
 public:
  virtual ~Lock() = default;
  virtual void close() = 0;
  // Named with a trailing underscore: `delete` is a keyword.
  virtual void delete_() = 0;
  // Waits until the lock is held.
  virtual std::unique_ptr<Locked> lock() = 0;
  // True when the lock is free now. Never waits and leaves the lock free.
  virtual bool probe();
  virtual std::unique_ptr<TryLocked> tryLock() = 0;
  virtual std::string toString() const = 0;
};

// A number that tells live objects apart, for the text forms; lower-case
// hexadecimal.
std::string identityHash(const void* object);

}  // namespace zelk::client::lock
