/*
 * Checks a line-based JSON transport against a peer that plays the other end of the connection.
 * Tests either send raw bytes from the peer and read them as Note values through next, or write
 * through the transport and compare the lines the peer receives. Messages passed to the logger
 * collect in log, apart from parse failures, which are thrown.
 */
#include "zelk/rpc/ZelkRpcWireTransport.hpp"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/json/Record.hpp"
#include "zelk/rpc/Peer.hpp"

namespace zelk::rpc {
namespace {

using testing::failureOf;
using testing::Peer;

struct Note {
  std::string text;
  bool operator==(const Note&) const = default;
};
ZELK_JSON_FIELDS(Note, ZELK_REQUIRED(text))

struct Wire {
  Peer peer;
  // Initialized from peer, so it must stay declared after it; members are also destroyed in
  // reverse order, transport first.
  std::unique_ptr<ZelkRpcWireTransport> transport = peer.transport();
  std::vector<std::string> log;
  // Captures this, so the Wire must stay at its address while the logger is in use.
  std::function<void(const std::string&)> logger = [this](const std::string& line) { log.push_back(line); };

  std::optional<Note> next() { return transport->readAndTryToParse<Note>(logger); }
};

TEST(ZelkRpcWireTransport, LineEndingsAndEmptyLines) {
  Wire w;
  w.peer.send("{\"text\":\"lf\"}\n\n{\"text\":\"crlf\"}\r\n\r\n{\"text\":\"cr\"}\r{\"text\":\"last\"}");
  w.peer.hangUp();
  EXPECT_EQ(w.next(), Note{"lf"});
  EXPECT_EQ(w.next(), Note{"crlf"});
  EXPECT_EQ(w.next(), Note{"cr"});
  EXPECT_EQ(w.next(), Note{"last"});  // no terminator before the end
  EXPECT_TRUE(w.log.empty());
  EXPECT_EQ(w.next(), std::nullopt);
  EXPECT_EQ(w.log, std::vector<std::string>{"Transport wire broken."});
  EXPECT_EQ(w.next(), std::nullopt);  // the end stays the end
}

TEST(ZelkRpcWireTransport, EndRightAfterASkippedEmptyLine) {
  Wire w;
  w.peer.send("\n\r\n");
  w.peer.hangUp();
  EXPECT_EQ(w.next(), std::nullopt);
  EXPECT_EQ(w.log, std::vector<std::string>{"Transport wire broken."});
}

TEST(ZelkRpcWireTransport, ReadFailuresCarryPathAndAreNotSkipped) {
  Wire w;
  // A line of blanks is not empty, so it reaches the parser and throws. Each failure consumes its
  // line, which lets the third read return "after". Index 8 is the '[' in {"text":[1]}, counted
  // from 0 within that line.
  w.peer.send("   \n{\"text\":[1]}\n{\"text\":\"after\"}\n");
  EXPECT_NE(failureOf([&] { w.next(); }).find("zelk.json.ParseException"), std::string::npos);
  EXPECT_EQ(failureOf([&] { w.next(); }), "$['text'] | expected string got sequence at index 8");
  EXPECT_EQ(w.next(), Note{"after"});
}

TEST(ZelkRpcWireTransport, WritesOneCompactUtf8LinePerMessage) {
  Wire w;
  w.transport->writeSerialized(Note{"two\nlines \"quoted\" é ✓"});
  w.transport->write("raw");
  EXPECT_EQ(w.peer.receive(), "{\"text\":\"two\\nlines \\\"quoted\\\" é ✓\"}");
  EXPECT_EQ(w.peer.receive(), "raw");
  w.peer.send(json::write(Note{"two\nlines é"}) + "\n");
  EXPECT_EQ(w.next(), Note{"two\nlines é"});
}

TEST(ZelkRpcWireTransport, ConcurrentWritesNeverInterleave) {
  Wire w;
  const std::string a(100000, 'a'), b(100000, 'b');
  std::thread other([&] {
    for (int i = 0; i < 20; ++i) w.transport->writeSerialized(Note{b});
  });
  // Drains 40 lines, 20 from each writer, while both are still writing.
  std::thread reader([&] {
    for (int i = 0; i < 40; ++i) {
      auto line = w.peer.receive();
      ASSERT_TRUE(line);
      EXPECT_TRUE(*line == json::write(Note{a}) || *line == json::write(Note{b}));
    }
  });
  for (int i = 0; i < 20; ++i) w.transport->writeSerialized(Note{a});
  other.join();
  reader.join();
}

TEST(ZelkRpcWireTransport, WriteToABrokenConnectionIsSilent) {
  Wire w;
  w.transport->close();
  EXPECT_NO_THROW(w.transport->write("lost"));
}

}  // namespace
}  // namespace zelk::rpc
