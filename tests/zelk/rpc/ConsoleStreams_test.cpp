/*
 * Checks when held console text reaches the pipe, and in which order. Text for one stream waits
 * until flush(), a Flush message, a text for the other stream or the size bound lets it out.
 * written() returns all output since the start, so an expectation names the whole of it.
 */
#include "zelk/rpc/ConsoleStreams.hpp"

#include <gtest/gtest.h>

#include "zelk/rpc/ConsoleCapture.hpp"

namespace zelk::rpc {
namespace {

using testing::ConsoleCapture;

RpcConsole::Message print(std::optional<std::string> text) { return RpcConsole::Print{std::move(text)}; }
const RpcConsole::Message kFlush = RpcConsole::Flush{};

TEST(ConsoleStreams, HoldsTextsBackUntilFlushed) {
  ConsoleCapture console;
  console.streams().toStdout(print("one\n"));
  console.streams().toStdout(print("two, no line break"));
  EXPECT_EQ(console.written(), "");
  console.streams().flush();
  EXPECT_EQ(console.written(), "one\ntwo, no line break");
  // A second flush with nothing held must not write the old text again.
  console.streams().flush();
  EXPECT_EQ(console.written(), "one\ntwo, no line break");
}

TEST(ConsoleStreams, KeepsTheOrderOfTheTwoStreams) {
  ConsoleCapture console;
  console.streams().toStdout(print("out 1\n"));
  console.streams().toStdout(print("out 2\n"));
  console.streams().toStderr(print("err 1\n"));
  // "err 1" itself is now the held text; it comes out when "out 3" changes the stream again.
  EXPECT_EQ(console.written(), "out 1\nout 2\n") << "a text for the other stream lets out what is held";
  console.streams().toStdout(print("out 3\n"));
  EXPECT_EQ(console.written(), "out 1\nout 2\nerr 1\n");
  console.streams().toStderr(print("err 2\n"));
  console.streams().flush();
  EXPECT_EQ(console.written(), "out 1\nout 2\nerr 1\nout 3\nerr 2\n");
}

TEST(ConsoleStreams, AFlushMessageOfEitherStreamLetsEverythingOut) {
  for (bool flushStderr : {false, true}) {
    ConsoleCapture console;
    console.streams().toStdout(print("prompt> "));
    if (flushStderr)
      console.streams().toStderr(kFlush);
    else
      console.streams().toStdout(kFlush);
    EXPECT_EQ(console.written(), "prompt> ") << flushStderr;
  }
}

TEST(ConsoleStreams, WritesOutWhenTheBoundIsPassed) {
  ConsoleCapture console(16);
  console.streams().toStdout(print("0123456789"));
  EXPECT_EQ(console.written(), "");
  // 10 + 6 = 16 bytes: reaching the bound is enough to write.
  console.streams().toStdout(print("abcdef"));
  EXPECT_EQ(console.written(), "0123456789abcdef");
  // Forty bytes are more than the bound by themselves, so the text goes straight out, in one
  // piece.
  const std::string longer(40, 'x');
  console.streams().toStderr(print(longer));
  EXPECT_EQ(console.written(), "0123456789abcdef" + longer);
}

TEST(ConsoleStreams, TextsAreWrittenUnchangedAndAnAbsentOneAsNull) {
  ConsoleCapture console;
  console.streams().toStdout(print("caf\xc3\xa9\r\n\t"));
  console.streams().toStdout(print(""));
  console.streams().toStderr(print(std::nullopt));
  console.streams().flush();
  // The empty text leaves nothing between the tab and "null".
  EXPECT_EQ(console.written(), "caf\xc3\xa9\r\n\tnull");
}

}  // namespace
}  // namespace zelk::rpc
