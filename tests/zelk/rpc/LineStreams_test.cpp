/*
 * Sends raw bytes over a socket pair to a LineReader and checks the lines that come out. Lines may
 * end in a line feed, a carriage return or both, and the reads may cut them anywhere. The last
 * test covers the hook that runs before the reader would block.
 */
#include "zelk/rpc/LineStreams.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "zelk/rpc/Peer.hpp"

namespace zelk::rpc {
namespace {

using testing::Peer;

// Returns at the end of the stream, so the peer must hang up or this waits forever.
std::vector<std::string> readAll(LineReader& reader) {
  std::vector<std::string> lines;
  while (auto line = reader.readLine()) lines.push_back(*line);
  return lines;
}

// Lines of many lengths, one far longer than a read, with every kind of
// terminator, sent in pieces that cut lines and terminators anywhere.
TEST(LineReader, LinesCutAnywhereByTheReadsComeOutWhole) {
  std::vector<std::string> expected;
  std::string bytes;
  const std::string terminators[] = {"\n", "\r\n", "\r"};
  for (size_t i = 0; i < 3000; ++i) {
    std::string line(i % 301, static_cast<char>('a' + i % 26));
    if (i == 1500) line.assign(300 * 1024, 'L');
    std::string terminator = terminators[i % 3];
    // Happens at i = 903: the line is empty (903 % 301 = 0), its terminator would be "\n" (903 % 3
    // = 0) and the line before ended in "\r".
    if (line.empty() && bytes.ends_with('\r')) terminator = "\r";  // a line feed would join the one before
    expected.push_back(line);
    bytes += line + terminator;
  }
  expected.push_back("last, without terminator");
  bytes += expected.back();

  Peer peer;
  auto reader = peer.launcherReader();
  // Sending needs its own thread: once the socket's buffer is full, send() waits for the reader.
  std::thread writer([&] {
    // The pieces have 1, 8, 57, 400, 2801 bytes and so on, at most 65537; `at` must move on before
    // `piece` changes.
    for (size_t at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece * 7 % 65537 + 1)
      peer.send(bytes.substr(at, piece));
    peer.hangUp();
  });
  std::vector<std::string> lines = readAll(*reader);
  writer.join();
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i], expected[i]) << "line " << i;
}

TEST(LineReader, ACarriageReturnEndingOneReadAndALineFeedStartingTheNextMakeOneTerminator) {
  Peer peer;
  auto reader = peer.launcherReader();
  peer.send("a\r");
  // The line comes out without waiting to see whether a line feed follows; the one sent next is
  // then swallowed and makes no empty line.
  EXPECT_EQ(reader->readLine(), "a");
  peer.send("\nb\n\r");
  EXPECT_EQ(reader->readLine(), "b");
  EXPECT_EQ(reader->readLine(), "");
  peer.send("c\r");
  peer.hangUp();
  EXPECT_EQ(readAll(*reader), std::vector<std::string>{"c"});
}

TEST(LineReader, RunsTheWaitHookOnlyWhenItWouldWait) {
  Peer peer;
  auto reader = peer.launcherReader();
  int waits = 0;
  std::function<void()> beforeWaiting = [&] {
    ++waits;
    // Supplies the very line the reader is about to wait for; without it the third read would
    // block.
    peer.send("z\n");
  };
  peer.send("x\ny\n");
  std::string_view line;
  ASSERT_TRUE(reader->readLine(line, beforeWaiting));
  EXPECT_EQ(line, "x");
  ASSERT_TRUE(reader->readLine(line, beforeWaiting));
  EXPECT_EQ(line, "y");
  EXPECT_EQ(waits, 0);
  ASSERT_TRUE(reader->readLine(line, beforeWaiting));
  EXPECT_EQ(line, "z");
  EXPECT_EQ(waits, 1);
}

}  // namespace
}  // namespace zelk::rpc
