/*
 * Defines a logging sink with one operation per level, and a built-in sink that discards every
 * text. Callers work through an Actions reference and virtual dispatch, so code can log
 * unconditionally when it is handed noOp().
 */
#pragma once

#include <string>

namespace zelk::api {

struct Logger {
  // Where log texts go, one operation per level.
  class Actions {
   public:
    virtual ~Actions() = default;
    virtual void error(const std::string& text) = 0;
    virtual void warn(const std::string& text) = 0;
    virtual void info(const std::string& text) = 0;
    virtual void debug(const std::string& text) = 0;
    virtual void ticker(const std::string& text) = 0;

    // The instance that drops everything.
    static Actions& noOp();

   private:
    class NoOp;
  };
};

class Logger::Actions::NoOp final : public Logger::Actions {
 public:
  void error(const std::string&) override {}
  void warn(const std::string&) override {}
  void info(const std::string&) override {}
  void debug(const std::string&) override {}
  void ticker(const std::string&) override {}
};

inline Logger::Actions& Logger::Actions::noOp() {
  // Created on the first call, which C++ makes thread-safe, and then shared; it holds no state.
  static NoOp instance;
  return instance;
}

}  // namespace zelk::api
