#include "zelk/api/daemon/Result.hpp"

#include <gtest/gtest.h>

#include "zelk/api/JsonFormatters.hpp"
#include "zelk/api/daemon/ZelkException.hpp"

namespace zelk::api::daemon {
namespace {

using lang::StackFrame;
using lang::StackTrace;
using Info = Result::Failure::ExceptionInfo;

StackFrame frame(const std::string& name) { return {"c." + name, name, name + ".java", 1}; }

StackTrace frames(const std::string& names) {
  StackTrace stack;
  for (char c : names) stack.push_back(frame(std::string(1, c)));
  return stack;
}

// The result is a RuntimeException by value, so the derived part of any other failure type would
// be lost. The callers pass plain RuntimeExceptions for that reason.
template <class T>
lang::RuntimeException withStack(T&& failure, const std::string& names) {
  failure.setStackTrace(frames(names));
  return std::forward<T>(failure);
}

TEST(Result, FromEither) {
  Result::Of<int> left = Result::fromEither<int>(std::string("x"));
  const auto& failure = std::get<Result::Failure>(left);
  EXPECT_EQ(failure, (Result::Failure{.error = "x"}));
  // An index of -1 is what a failure has when none was given.
  EXPECT_EQ(failure.index, -1);
  EXPECT_EQ(toOption(left), std::nullopt);
  try {
    get(left);
    FAIL();
  } catch (const lang::RuntimeException& e) {
    EXPECT_EQ(e.typeName(), "java.lang.RuntimeException");
    // get throws with the whole failure text as its message, and that text ends the error with a
    // line break.
    EXPECT_EQ(e.message(), "x\n");
    EXPECT_FALSE(e.cause());
  }
  Result::Of<int> right = Result::fromEither<int>(5);
  EXPECT_EQ(get(right), 5);
  EXPECT_EQ(toOption(right), 5);
}

TEST(Result, FailureTextListsEveryInfoWithItsFrames) {
  Result::Failure failure{
      .error = "E", .exception = {{"T", "M", {frame("a"), {"c.B", "run", std::nullopt, 3}}}, {"U", std::nullopt, {}}}};
  EXPECT_EQ(failure.failureText(), "E\nT: M\n  c.a.a(a.java:1)\n  c.B.run(Unknown Source)\nU: null\n");
}

TEST(StackFrameText, Locations) {
  // Line -2 marks a native method and hides the file name. A missing file name hides the line
  // number. With a file name, line -1 is left out, but 0 is printed like any other number.
  EXPECT_EQ((StackFrame{"a.B", "m", "B.java", -2}).toString(), "a.B.m(Native Method)");
  EXPECT_EQ((StackFrame{"a.B", "m", std::nullopt, 5}).toString(), "a.B.m(Unknown Source)");
  EXPECT_EQ((StackFrame{"a.B", "m", "B.java", -1}).toString(), "a.B.m(B.java)");
  EXPECT_EQ((StackFrame{"a.B", "m", "B.java", 0}).toString(), "a.B.m(B.java:0)");
}

// A failure whose text form is not the default one.
class Custom : public lang::RuntimeException {
 public:
  // The type name differs from the text form on purpose, so that the test can tell which of them
  // is split.
  Custom() : RuntimeException("x.Custom", "m", {}) {}
  std::string toString() const override { return "shown as: something: else"; }
};

TEST(FromException, SplitsTheTextFormAtTheFirstSeparator) {
  struct Case {
    lang::Thrown failure;
    Info info;
  };
  // The part before the first ": " becomes the class name and the rest the message. A later
  // separator stays in the message, as in "a: b: c". For Custom this yields "shown as" and not
  // x.Custom. A text without a separator yields no message at all.
  for (const Case& c : std::vector<Case>{
           {lang::Thrown::make(lang::IOException()), {"java.io.IOException", std::nullopt, {}}},
           {lang::Thrown::make(lang::IOException("")), {"java.io.IOException", "", {}}},
           {lang::Thrown::make(lang::IOException("a: b: c")), {"java.io.IOException", "a: b: c", {}}},
           {lang::Thrown::make(Custom()), {"shown as", "something: else", {}}},
           {lang::Thrown::make(ZelkException("bad header")), {"zelk.api.daemon.ZelkException", "bad header", {}}},
       }) {
    Result::Failure failure = Result::Failure::fromException(*c.failure);
    EXPECT_EQ(failure.error, "");
    EXPECT_EQ(failure.exception, std::vector<Info>{c.info});
  }
  Result::Failure absent = Result::Failure::fromException(lang::IOException());
  // fromException fills the exception list and leaves the error text to its caller.
  absent.error = "E";
  EXPECT_EQ(absent.failureText(), "E\njava.io.IOException: null\n");
}

TEST(FromException, WalksTheCauseChainOutermostFirst) {
  // The chain is built from the inside out because a failure takes its cause when it is
  // constructed; the infos must come out in the opposite order.
  lang::Thrown root = lang::Thrown::make(withStack(lang::RuntimeException("root"), "ab"));
  lang::Thrown middle = lang::Thrown::make(lang::IOException("middle", root));
  lang::IllegalStateException outer("outer", middle);
  outer.setStackTrace(frames("xyz"));
  Result::Failure failure = Result::Failure::fromException(outer);
  EXPECT_EQ(failure.exception, (std::vector<Info>{{"java.lang.IllegalStateException", "outer", frames("xyz")},
                                                  {"java.io.IOException", "middle", {}},
                                                  {"java.lang.RuntimeException", "root", frames("ab")}}));
  EXPECT_EQ(Result::Failure::fromException(lang::IOException("alone")).exception.size(), 1u);
}

TEST(SerializedException, RebuildsTheChainAndConvertsBackUnchanged) {
  std::vector<Info> chain{{"java.io.IOException", "first", frames("ab")}, {"x.Y", std::nullopt, frames("c")}};
  // The first info becomes the returned exception, and each later one the cause of the one before
  // it.
  Result::SerializedException rebuilt = Result::SerializedException::from(chain);
  EXPECT_EQ(rebuilt.message(), "first");
  EXPECT_EQ(rebuilt.stackTrace(), frames("ab"));
  EXPECT_EQ(rebuilt.toString(), "zelk.api.daemon.Result$SerializedException: first");
  ASSERT_TRUE(rebuilt.cause());
  // The cause has to be a SerializedException as well, since its info keeps the original class
  // name, which its own type name does not show.
  const auto* cause = dynamic_cast<const Result::SerializedException*>(rebuilt.cause().get());
  ASSERT_NE(cause, nullptr);
  EXPECT_EQ(cause->info(), chain[1]);
  EXPECT_EQ(cause->toString(), "zelk.api.daemon.Result$SerializedException");
  EXPECT_FALSE(cause->cause());
  // Converting back uses the kept infos, so the first class name is java.io.IOException again and
  // not that of SerializedException.
  EXPECT_EQ(Result::Failure::fromException(rebuilt).exception, chain);
  // The frames of a rebuilt failure are never cut.
  EXPECT_EQ(Result::Failure::fromException0(rebuilt, frames("b"), 5).exception, chain);
}

TEST(SerializedException, SurvivesTheJsonOfItsInfos) {
  // The message holds a separator of its own and the cause has no message: both must come through
  // splitting, JSON and rebuilding unchanged.
  lang::IOException failure("disk: full", lang::Thrown::make(withStack(lang::RuntimeException(), "ab")));
  std::vector<Info> infos = Result::Failure::fromException(failure).exception;
  auto back = json::read<std::vector<Info>>(json::write(infos));
  EXPECT_EQ(back, infos);
  EXPECT_EQ(Result::Failure::fromException(Result::SerializedException::from(back)).exception, infos);
}

TEST(SerializedException, AnEmptyChainFails) {
  try {
    // With no info there is nothing to build the outer exception from, so an empty list is
    // refused.
    Result::SerializedException::from({});
    FAIL();
  } catch (const lang::RuntimeException& e) {
    EXPECT_EQ(e.toString(), "java.lang.RuntimeException: causeChain must be non-empty");
  }
}

TEST(CutOuterStack, DropsTheFramesSharedWithTheOuterStack) {
  struct Case {
    const char* outer;
    int32_t offset;
    const char* inner;
    const char* kept;
  };
  // Equal frames are dropped from the end of both stacks. If the whole outer stack was matched,
  // offset more frames go too: outer de with offset 1 removes d and e, then c, and leaves ab. In
  // xde the x stays unmatched, so even offset 7 drops nothing more than de and leaves abc.
  for (const Case& c : std::vector<Case>{
           {"xde", 0, "abcde", "abc"},
           {"xde", 7, "abcde", "abc"},
           {"de", 1, "abcde", "ab"},
           {"", 0, "abcde", "abcde"},
           {"", 2, "abcde", "abc"},
           {"", -3, "abcde", "abcde"},
           {"abcde", 0, "abcde", ""},
           {"zabcde", 0, "bcde", ""},
           {"de", 9, "abcde", ""},
           {"q", 0, "abcde", "abcde"},
       }) {
    EXPECT_EQ(Result::Failure::cutOuterStack(frames(c.outer), c.offset, frames(c.inner)), frames(c.kept))
        << c.outer << " " << c.offset << " " << c.inner;
  }
}

TEST(CutOuterStack, AppliesToEveryMemberOfTheChain) {
  lang::Thrown cause = lang::Thrown::make(withStack(lang::RuntimeException("inner"), "pqde"));
  lang::RuntimeException outer("outer", cause);
  outer.setStackTrace(frames("abde"));
  // Both members are cut against the same outer stack and offset: abde loses de and then b, pqde
  // loses de and then q.
  Result::Failure failure = Result::Failure::fromException0(outer, frames("de"), 1);
  EXPECT_EQ(failure.exception[0].stack, frames("a"));
  EXPECT_EQ(failure.exception[1].stack, frames("p"));
}

TEST(ZelkException, CarriesOnlyItsMessage) {
  ZelkException e("Server died during startup: x");
  EXPECT_EQ(e.typeName(), "zelk.api.daemon.ZelkException");
  EXPECT_EQ(e.message(), "Server died during startup: x");
  EXPECT_FALSE(e.cause());
  // Code that catches lang::RuntimeException must catch this type too.
  EXPECT_NE(dynamic_cast<const lang::RuntimeException*>(&e), nullptr);
}

}  // namespace
}  // namespace zelk::api::daemon
