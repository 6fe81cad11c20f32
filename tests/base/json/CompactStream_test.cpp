#include "base/json/CompactStream.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace zelk::json {
namespace {

struct StreamedJob {
  std::vector<std::string> cmd;
  std::map<std::string, std::string> env;
  std::optional<std::string> cwd;
  int64_t timeoutMillis = -1;
  bool merge = false;
  double weight = 0.5;  // a codec this file does not stream: written from its tree
  bool operator==(const StreamedJob&) const = default;
};
ZELK_JSON_FIELDS(StreamedJob, ZELK_REQUIRED(cmd), ZELK_REQUIRED(env), ZELK_REQUIRED(cwd), ZELK_DEFAULTED(timeoutMillis),
                 ZELK_DEFAULTED(merge), ZELK_DEFAULTED(weight))
ZELK_JSON_TAG(StreamedJob, "Job", nullptr)

struct StreamedStop {
  bool operator==(const StreamedStop&) const = default;
};
ZELK_JSON_SINGLETON(StreamedStop, "Stop", nullptr)

struct StreamedNote {
  toolbox::Shared<std::vector<std::string>> lines;
  Either<std::string, int32_t> outcome = Either<std::string, int32_t>::right(0);
  bool operator==(const StreamedNote&) const = default;
};
ZELK_JSON_FIELDS(StreamedNote, ZELK_REQUIRED(lines), ZELK_REQUIRED(outcome))
ZELK_JSON_TAG(StreamedNote, "Note", nullptr)

using StreamedMessage = std::variant<StreamedJob, StreamedStop, StreamedNote>;

// The pieces the stream passes on for `value`, `piece` bytes each at least.
template <class T>
std::vector<std::string> piecesOf(const T& value, size_t piece) {
  std::vector<std::string> pieces;
  CompactStream out([&](std::string_view bytes) { pieces.emplace_back(bytes); }, piece);
  stream(value, out);
  out.finish();
  return pieces;
}

// The streamed bytes are those of json::write, in pieces of any size.
template <class T>
void expectWrittenAsWriteDoes(const T& value) {
  const std::string written = write(value);
  for (size_t piece : {size_t{1}, size_t{7}, CompactStream::kDefaultPiece}) {
    std::string joined;
    for (const std::string& p : piecesOf(value, piece)) joined += p;
    EXPECT_EQ(joined, written) << "pieces of " << piece;
  }
}

// Texts with each kind of byte that needs more than its own self, at every
// position of a text that spans whole blocks of sixteen and a tail.
TEST(CompactStream, TextsAsWriteHasThem) {
  const std::string kinds[] = {"\"", "\\", "\x1f", "\x7f", "\x80", "\xc3\xa9", "\xff", std::string(1, '\0'), "/"};
  for (const std::string& kind : kinds)
    for (size_t at = 0; at <= 40; ++at) {
      std::string text(40, 'x');
      text.insert(at, kind);
      expectWrittenAsWriteDoes(text);
    }
  expectWrittenAsWriteDoes(std::string());
  expectWrittenAsWriteDoes(std::string(200000, 'v'));
}

TEST(CompactStream, ValuesAsWriteHasThem) {
  for (int64_t n : {int64_t{0}, int64_t{-1}, int64_t{1} << 53, (int64_t{1} << 53) + 1, -(int64_t{1} << 53) - 1,
                    std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()})
    expectWrittenAsWriteDoes(n);
  expectWrittenAsWriteDoes(std::numeric_limits<int32_t>::min());
  expectWrittenAsWriteDoes(true);
  expectWrittenAsWriteDoes(std::optional<std::string>());
  expectWrittenAsWriteDoes(std::vector<std::string>{"a", "caf\xc3\xa9", ""});
  expectWrittenAsWriteDoes(std::map<std::string, std::string>{{"K\"ey", "v"}, {"\xc3\xa9", "\n"}, {"", ""}});
  expectWrittenAsWriteDoes(std::map<std::string, std::string>{});
  expectWrittenAsWriteDoes(1.25);
}

TEST(CompactStream, RecordsAndFamiliesAsWriteHasThem) {
  const StreamedJob plain{{"ls", "-l"}, {{"HOME", "/home/u"}}, std::nullopt};
  const StreamedJob changed{{}, {}, "/tmp", 60000, true, 2.0};
  const StreamedNote note{std::vector<std::string>{"one", "tw\xc3\xb6"}, Either<std::string, int32_t>::left("no")};
  expectWrittenAsWriteDoes(plain);  // the defaults left out
  expectWrittenAsWriteDoes(changed);
  expectWrittenAsWriteDoes(note);
  expectWrittenAsWriteDoes(StreamedStop{});
  for (const StreamedMessage& message :
       {StreamedMessage{plain}, StreamedMessage{changed}, StreamedMessage{StreamedStop{}}, StreamedMessage{note}})
    expectWrittenAsWriteDoes(message);
  expectWrittenAsWriteDoes(std::vector<StreamedMessage>{StreamedStop{}, plain});
}

// A value shorter than a piece goes out in one piece, at the finish; a
// longer one in pieces of at least the piece's size, the last one aside.
TEST(CompactStream, PiecesOfTheGivenSize) {
  EXPECT_EQ(piecesOf(std::vector<std::string>{"ab", "cd"}, 64), std::vector<std::string>{R"(["ab","cd"])"});
  std::vector<std::string> pieces = piecesOf(std::vector<std::string>(100, "text"), 50);
  ASSERT_GT(pieces.size(), 2u);
  for (size_t i = 0; i + 1 < pieces.size(); ++i) EXPECT_GE(pieces[i].size(), 50u);
  bool passed = false;
  CompactStream out([&](std::string_view) { passed = true; }, 64);
  stream(std::string("short"), out);
  EXPECT_FALSE(passed);
}

}  // namespace
}  // namespace zelk::json
