/*
 * Pins down the JSON form of the API's value types: frames, exceptions, paths, bytes, command
 * results, patterns and severities. Most tests compare the written text with a literal, read it
 * back, and then feed in altered or malformed text. Where the wording of an error matters,
 * readFailure() turns the exception into one string to compare. Tests that depend on ambient
 * state, the path serializer or the workspace root, set it for the length of a callback and make
 * their checks inside it.
 */
#include "zelk/api/JsonFormatters.hpp"

#include <gtest/gtest.h>

#include "zelk/api/BuildCtx.hpp"
#include "zelk/api/internal/PathAliasing.hpp"

namespace zelk::api {
namespace {

using lang::StackFrame;
using Info = daemon::Result::Failure::ExceptionInfo;
using Path = std::filesystem::path;

// The reason of a traced read failure, or "no failure".
template <class F>
std::string readFailure(F&& read) {
  // The outer message gives the place in the document, such as $['stack'][0], and its cause gives
  // the reason and index. Exceptions of other types pass through and fail the test.
  try {
    read();
  } catch (const json::TraceException& e) {
    return e.message().value_or("") + " " + e.cause()->message().value_or("");
  }
  return "no failure";
}

// The optional file name is written as an array of no or one element, not as null.
TEST(StackFrameFormat, WritesFourMembersAndReadsThemBack) {
  StackFrame withFile{"a.B", "run", "B.java", 12};
  StackFrame withoutFile{"a.B", "run", std::nullopt, -2};
  EXPECT_EQ(json::write(withFile),
            R"({"declaringClass":"a.B","methodName":"run","fileName":["B.java"],"lineNumber":12})");
  EXPECT_EQ(json::write(withoutFile), R"({"declaringClass":"a.B","methodName":"run","fileName":[],"lineNumber":-2})");
  EXPECT_EQ(json::read<StackFrame>(json::write(withFile)), withFile);
  EXPECT_EQ(json::read<StackFrame>(json::write(withoutFile)), withoutFile);
  // Members may come in any order, the unknown "x" is skipped, and only the first of two file
  // names is kept.
  EXPECT_EQ(json::read<StackFrame>(
                R"({"x":1,"lineNumber":-1,"fileName":["A.java","B.java"],"methodName":"m","declaringClass":"c"})"),
            (StackFrame{"c", "m", "A.java", -1}));
}

// Fractions are cut towards zero, so -12.9 gives -12 and not -13. Values beyond 32 bits stop at
// the nearest limit instead of wrapping: 3000000000 becomes 2147483647.
TEST(StackFrameFormat, LineNumbersTruncateAndClamp) {
  auto lineOf = [](const std::string& number) {
    return json::read<StackFrame>(R"({"declaringClass":"c","methodName":"m","fileName":[],"lineNumber":)" + number +
                                  "}")
        .lineNumber;
  };
  EXPECT_EQ(lineOf("12.9"), 12);
  EXPECT_EQ(lineOf("-12.9"), -12);
  EXPECT_EQ(lineOf("3000000000"), 2147483647);
  EXPECT_EQ(lineOf("-3000000000"), -2147483648);
}

TEST(StackFrameFormat, MalformedFramesFail) {
  // In order: a missing key, a bare string for the file name array, a quoted number, a number as
  // class name, a number inside the array, and two documents that are not dictionaries.
  for (const char* text : {
           R"({"declaringClass":"c","fileName":[],"lineNumber":1})",
           R"({"declaringClass":"c","methodName":"m","fileName":"F.java","lineNumber":1})",
           R"({"declaringClass":"c","methodName":"m","fileName":[],"lineNumber":"1"})",
           R"({"declaringClass":1,"methodName":"m","fileName":[],"lineNumber":1})",
           R"({"declaringClass":"c","methodName":"m","fileName":[3],"lineNumber":1})",
           "null",
           "[]",
       }) {
    EXPECT_THROW(json::read<StackFrame>(text), json::TraceException) << text;
  }
  EXPECT_EQ(readFailure([] { json::read<StackFrame>(R"({"declaringClass":"c","fileName":[],"lineNumber":1})"); }),
            "$ missing keys in dictionary: methodName at index 0");
}

// Unlike a frame's file name, an absent message is written as a plain null, and the key stays in
// the output.
TEST(ExceptionInfoFormat, AllKeysAlwaysWrittenAndRequired) {
  Info info{"java.io.IOException", std::nullopt, {}};
  EXPECT_EQ(json::write(info), R"({"clsName":"java.io.IOException","msg":null,"stack":[]})");
  EXPECT_EQ(json::read<Info>(json::write(info)), info);
  Info full{"x.Y", "a: b", {{"c", "m", "F.java", 3}}};
  EXPECT_EQ(json::read<Info>(json::write(full)), full);
  EXPECT_EQ(json::read<Info>(R"({"extra":[1],"stack":[],"msg":"m","clsName":"T"})"), (Info{"T", "m", {}}));
  EXPECT_EQ(readFailure([] { json::read<Info>(R"({"clsName":"T","msg":null})"); }),
            "$ missing keys in dictionary: stack at index 0");
  // The index is the zero-based offset of the offending value: the null inside the stack array
  // starts at character 35 of the text.
  EXPECT_EQ(readFailure([] { json::read<Info>(R"({"clsName":"T","msg":null,"stack":[null]})"); }),
            "$['stack'][0] expected dictionary got null at index 35");
}

TEST(PathFormat, WritesThroughTheSerializerAndReadsAbsolutePathsOnly) {
  // The serializer applies while the callback runs, so both the writing and the reading of paths
  // happen inside it.
  internal::PathAliasing::withRawPathSerializer([] {
    Path spaced = "/tmp/a folder/with blanks";
    EXPECT_EQ(json::write(spaced), R"("/tmp/a folder/with blanks")");
    EXPECT_EQ(json::read<Path>(json::write(spaced)), spaced);
    EXPECT_EQ(json::write(std::vector<Path>{"/a", "/b"}), R"(["/a","/b"])");
    EXPECT_EQ(readFailure([] { json::read<Path>(R"("rel/x")"); }), "$ rel/x is not an absolute path at index 0");
    EXPECT_THROW(json::read<Path>("3"), json::TraceException);
  });
}

TEST(PathFormat, RelativeSubAndFilePaths) {
  // The number counts the leading ".." steps and the list holds the segments after them, so 2 with
  // a and b gives "../../a/b".
  EXPECT_EQ(json::write(RelPath{{"a", "b"}, 2}), R"("../../a/b")");
  EXPECT_EQ(json::write(RelPath{}), R"("")");
  // Reading normalizes: "." is dropped and ".." cancels "y", which leaves one step up and then x,
  // z.
  EXPECT_EQ(json::read<RelPath>(R"("../x/./y/../z")"), (RelPath{{"x", "z"}, 1}));
  EXPECT_THROW(json::read<RelPath>(R"("/abs")"), json::TraceException);
  EXPECT_EQ(json::read<SubPath>(R"("a/b")"), (SubPath{{"a", "b"}}));
  EXPECT_THROW(json::read<SubPath>(R"("../a")"), json::TraceException);
  // A File keeps its text as given, in contrast to the normalized RelPath above.
  EXPECT_EQ(json::write(File{"rel/./f"}), R"("rel/./f")");
  EXPECT_EQ(json::read<File>(R"("rel/./f")"), File{"rel/./f"});
}

TEST(PathFormat, PlatformPathsTravelAsFileUris) {
  // The paths here need not exist. Blanks are escaped as %20, and reading also accepts the form
  // with a single slash after the scheme, though writing produces three.
  const auto& rw = JsonFormatters::nioPathRW();
  EXPECT_EQ(rw.writeText("/no/such/a b"), R"("file:///no/such/a%20b")");
  EXPECT_EQ(rw.readText(R"("file:///no/such/a%20b")"), "/no/such/a b");
  EXPECT_EQ(rw.readText(R"("file:/x/y")"), "/x/y");
  EXPECT_THROW(rw.readText(R"("http://host/x")"), json::TraceException);
  EXPECT_THROW(rw.readText(R"("no uri")"), json::TraceException);
}

TEST(BytesAndCommandResults, Base64AndEitherChunks) {
  EXPECT_EQ(json::write(ByteString{""}), R"("")");
  EXPECT_EQ(json::read<ByteString>(R"("")"), ByteString{""});
  EXPECT_EQ(json::write(ByteString{"hi\n"}), R"("aGkK")");
  EXPECT_EQ(json::write(ByteString{"ab"}), R"("YWI=")");
  EXPECT_EQ(json::read<ByteString>(R"("YWI=")"), ByteString{"ab"});
  // Missing padding is accepted: "YWI" reads the same as "YWI=".
  EXPECT_EQ(json::read<ByteString>(R"("YWI")"), ByteString{"ab"});
  // Rejected are padding in the middle, a lone character (6 bits, too few for a byte), surplus
  // padding, a line break inside the text, and a character outside the alphabet.
  for (const char* bad : {R"("YW=I")", R"("Y")", R"("YWI==")", R"("YW\nI=")", R"("YW*I")"})
    EXPECT_THROW(json::read<ByteString>(bad), json::TraceException) << bad;

  // The flag of each chunk becomes the leading 0 or 1, followed by the bytes in Base64. Order is
  // kept, and an empty chunk is written rather than dropped.
  CommandResult r{{"sh", "-c", "x"}, -1, {{false, {"out"}}, {true, {"err"}}, {false, {""}}}};
  std::string text = json::write(r);
  EXPECT_EQ(text, R"({"command":["sh","-c","x"],"exitCode":-1,"chunks":[[0,"b3V0"],[1,"ZXJy"],[0,""]]})");
  EXPECT_EQ(json::read<CommandResult>(text), r);
  // All the missing keys are reported in a single message.
  EXPECT_EQ(readFailure([] { json::read<CommandResult>(R"({"exitCode":0})"); }),
            "$ missing keys in dictionary: command, chunks at index 0");
}

TEST(RegexAndSeverity, Formats) {
  // Only the source text is written, so the icase option is lost on the round trip. A "(?i)"
  // prefix is part of the source and therefore survives.
  Regex optioned = Regex::compile("abc", std::regex::ECMAScript | std::regex::icase);
  EXPECT_TRUE(optioned.matches("ABC"));
  Regex back = json::read<Regex>(json::write(optioned));
  EXPECT_EQ(back.source, "abc");
  EXPECT_FALSE(back.matches("ABC"));
  Regex inlined = json::read<Regex>(R"("(?i)abc")");
  EXPECT_TRUE(inlined.matches("ABC"));
  EXPECT_EQ(json::write(inlined), R"("(?i)abc")");

  using daemon::internal::Severity;
  EXPECT_EQ(json::write(std::vector<Severity>{Severity::Info, Severity::Warn, Severity::Error}),
            R"(["info","warn","error"])");
  EXPECT_EQ(json::read<Severity>(R"("warn")"), Severity::Warn);
  // Names are matched by exact case, so the upper-case form is refused.
  EXPECT_EQ(readFailure([] { json::read<Severity>(R"("WARN")"); }), "$ invalid severity: WARN at index 0");
}

TEST(PathTokensReader, TheLastTokenJoinedOntoTheWorkspaceRoot) {
  using Reader = JsonFormatters::PathTokensReader;
  EXPECT_EQ(Reader::shortName(), "path");
  EXPECT_FALSE(Reader::allowEmpty());
  // Of several tokens the last one counts, so "rel" is ignored. An absolute token needs no
  // workspace root, which is why this check can stand outside the callback.
  EXPECT_EQ(std::get<Path>(Reader::read({"rel", "/abs/x"})), "/abs/x");
  Path root = "/r";
  BuildCtx::workspaceRoot0().withValue(root, [] {
    // The joined path is normalized: "/r/./a/../b" becomes "/r/b". A "~" is an ordinary folder
    // name here and is not expanded to a home folder.
    EXPECT_EQ(std::get<Path>(Reader::read({"./a/../b"})), "/r/b");
    EXPECT_EQ(std::get<Path>(Reader::read({"~/x"})), "/r/~/x");
    // One step up from "/r" reaches "/", which is allowed; a second step would leave the file
    // system root and throws.
    EXPECT_EQ(std::get<Path>(Reader::read({".."})), "/");
    EXPECT_THROW(Reader::read({"../.."}), lang::IllegalArgumentException);
  });
}

}  // namespace
}  // namespace zelk::api
