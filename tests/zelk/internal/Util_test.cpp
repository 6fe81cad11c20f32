/*
 * Checks the build header helpers and the environment used for interpolation. The helpers report
 * trouble in three ways: parseYaml0 returns a Failure, an unreadable header makes
 * parseBuildHeaderValue throw a ZelkException, and a readable value of the wrong shape ends in a
 * TraceException that carries a path. The tests of readBooleanFromBuildHeader work on real files
 * in a temporary folder, because the choice among the file names is part of what they check.
 */
#include "zelk/internal/Util.hpp"

#include <gtest/gtest.h>

#include "base/json/Codec.hpp"
#include "platform/System.hpp"
#include "zelk/api/BuildCtx.hpp"
#include "zelk/api/OneOrMore.hpp"
#include "zelk/api/TempFolder.hpp"
#include "zelk/api/daemon/ZelkException.hpp"
#include "zelk/constants/BuildInfo.hpp"

namespace zelk::internal {
namespace {

using api::daemon::Result;
using api::testing::TempFolder;

// The name handed to parseYaml0 is reported as a path under the workspace root, so the expected
// path is put together the same way.
const std::string kHeaderFile = (api::BuildCtx::workspaceRoot() / "build header").string();

// An ASSERT needs a function returning void, so a wrong result is recorded with EXPECT and an
// empty Failure is returned; the caller's loop then goes on to its next case.
Result::Failure parseFailure(const std::string& text) {
  Result::Of<Util::HeaderMap> result = Util::parseYaml0("build header", text);
  EXPECT_TRUE(std::holds_alternative<Result::Failure>(result)) << text;
  if (auto* failure = std::get_if<Result::Failure>(&result)) return *failure;
  return {};
}

TEST(ParseYaml, HeaderMapOfAMapping) {
  auto result = Util::parseYaml0("build header", "a: 1\nb: [x]\na: 2\n");
  // If parsing had failed, std::get would throw and fail the test. The map is a reference into
  // result, which has to outlive it.
  const Util::HeaderMap& header = std::get<Result::Success<Util::HeaderMap>>(result).value;
  ASSERT_EQ(header.size(), 2u);
  EXPECT_EQ(header.at("a").text, "2");  // the later of two equal keys
  EXPECT_EQ(header.at("b").kind, json::Value::Kind::Array);
}

TEST(ParseYaml, NoDocumentOrNullIsTheEmptyMap) {
  // The texts cover both having no document and having a null one, which HeaderYaml keeps apart
  // and which come out the same here.
  for (std::string text : {"", "# comments only\n   \n", "null", "---\n"}) {
    auto result = Util::parseYaml0("build header", text);
    ASSERT_TRUE(std::holds_alternative<Result::Success<Util::HeaderMap>>(result)) << text;
    EXPECT_TRUE(std::get<Result::Success<Util::HeaderMap>>(result).value.empty()) << text;
  }
}

// A sequence of two-element sequences is taken as key and value pairs, so "- [a, x]" reads like
// "a: x". The next test shows that an element of another kind or length is refused.
TEST(ParseYaml, PairsReadAsAMap) {
  auto result = Util::parseYaml0("build header", "- [a, x]\n- [b, [y]]\n");
  const Util::HeaderMap& header = std::get<Result::Success<Util::HeaderMap>>(result).value;
  EXPECT_EQ(header.at("a").text, "x");
  EXPECT_EQ(header.at("b").items.at(0).text, "y");
}

TEST(ParseYaml, FailuresOfEachKind) {
  struct Case {
    std::string text;
    std::string error;
    // True where the failure carries a path and an index. The recursive alias has its place in the
    // message alone, so its path is empty and its index is -1.
    bool located;
  } cases[] = {
      {"hello", "Failed de-serializing config key $: expected map or sequence got string", true},
      {"- x", "Failed de-serializing config key $[0]: expected sequence got string", true},
      {"- [a]", "Failed de-serializing config key $[0]: expected sequence of two elements", true},
      {"- [~a, b]", "<none>", false},
      {"- [null, b]", "Failed de-serializing config key $[0][0]: expected string got null", true},
      {"a: b: c", "mapping values are not allowed in this context at line 1, column 5", true},
      {"a: &x [*x]",
       kHeaderFile + " Failed de-serializing config key $ Recursive alias *x at line 1, column 8: "
                     "it names a node that contains it",
       false},
  };
  for (const Case& c : cases) {
    Result::Of<Util::HeaderMap> result = Util::parseYaml0("build header", c.text);
    // The key ~a is ordinary text, so this row must succeed. A null key is no string and fails at
    // $[0][0], the first element of the first pair.
    if (c.error == "<none>") {
      EXPECT_TRUE(std::holds_alternative<Result::Success<Util::HeaderMap>>(result)) << c.text;
      continue;
    }
    Result::Failure failure = parseFailure(c.text);
    EXPECT_EQ(failure.error, c.error) << c.text;
    EXPECT_EQ(failure.path.has_value(), c.located) << c.text;
    if (c.located) {
      EXPECT_EQ(failure.path->string(), kHeaderFile);
      EXPECT_GE(failure.index, 0);
    } else {
      EXPECT_EQ(failure.index, -1);
    }
  }
}

template <class T>
T valueOf(const std::string& header, const std::string& key, T defaultValue) {
  // T selects the format, so the same helper can decode a value as one string or as a list.
  return Util::parseBuildHeaderValue<T>(header, key, defaultValue, api::JsonFormat<T>::derived());
}

std::string zelkError(const std::string& header) {
  try {
    valueOf<std::string>(header, "a", "");
  } catch (const api::daemon::ZelkException& e) {
    return *e.message();
  }
  return "<none>";
}

TEST(ParseBuildHeaderValue, DecodesOneKeyOrGivesTheDefault) {
  EXPECT_EQ(valueOf<std::string>("zelk-jvm-opts: -Xmx1g", "zelk-jvm-opts", "d"), "-Xmx1g");
  EXPECT_EQ(valueOf<std::string>("other: x", "zelk-jvm-opts", "d"), "d");
  EXPECT_EQ(valueOf<std::string>("", "zelk-jvm-opts", "d"), "d");
  EXPECT_EQ(valueOf<std::string>("a: 42", "a", ""), "42");
  using Strings = api::OneOrMore<std::string>;
  // A lone value decodes as a list of one, so both spellings give the caller a list.
  EXPECT_EQ(valueOf<Strings>("a: x", "a", {}).value, std::vector<std::string>{"x"});
  EXPECT_EQ(valueOf<Strings>("a: [x, y]", "a", {}).value, (std::vector<std::string>{"x", "y"}));
}

TEST(ParseBuildHeaderValue, UnreadableHeaderIsAUserError) {
  EXPECT_EQ(zelkError("hello"),
            "Failed parsing build header: Failed de-serializing config key $: expected map or sequence got string");
  // The details after this prefix are not compared; it is enough that the message goes on to
  // mention a line.
  EXPECT_EQ(zelkError("a: [1, 2").substr(0, 28), "Failed parsing build header:");
  EXPECT_NE(zelkError("a: [1, 2").find("line"), std::string::npos);
}

TEST(ParseBuildHeaderValue, RejectedValueNamesItsPath) {
  try {
    // The first element is a string and passes, the second is a mapping and fails. The path starts
    // at the value of the key, not at the header, so it is $[1] with no mention of a.
    valueOf<api::OneOrMore<std::string>>("a: [x, {b: c}]", "a", {});
    ADD_FAILURE();
  } catch (const json::TraceException& e) {
    EXPECT_EQ(e.message(), "$[1]");
    EXPECT_TRUE(e.cause());
  }
}

// The names are tried in order and the first file that exists settles the answer, even if it lacks
// the key. In the last row build.zelk would fail to read, which shows that it is left alone. The
// letter case of the value and quotes around it don't matter, and a missing or null value is
// false.
TEST(ReadBooleanFromBuildHeader, ReadsTheFirstExistingFile) {
  const std::vector<std::string> names{"build.zelk.yaml", "build.zelk"};
  const std::string key = "zelk-separate-bsp-output-dir";
  struct Case {
    // No value means that the file is not created, which differs from an empty file.
    std::optional<std::string> yaml;
    std::optional<std::string> zelk;
    bool value;
  } cases[] = {
      {std::nullopt, std::nullopt, false},
      {std::nullopt, "//| zelk-separate-bsp-output-dir: true\n", true},
      {std::nullopt, "//| zelk-separate-bsp-output-dir: TRUE\n", true},
      {std::nullopt, "//| zelk-separate-bsp-output-dir: 'True'\n", true},
      {std::nullopt, "//| zelk-separate-bsp-output-dir: false\n", false},
      {std::nullopt, "//| zelk-separate-bsp-output-dir:\n", false},
      {std::nullopt, "//| zelk-separate-bsp-output-dir: null\n", false},
      {std::nullopt, "//| other: true\n", false},
      {std::nullopt, "", false},
      {"other: 1\n", "//| zelk-separate-bsp-output-dir: true\n", false},
      {"zelk-separate-bsp-output-dir: true\n", "//|broken\n", true},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    if (c.yaml) dir.file("build.zelk.yaml", *c.yaml);
    if (c.zelk) dir.file("build.zelk", *c.zelk);
    EXPECT_EQ(Util::readBooleanFromBuildHeader(dir.root(), key, names), c.value)
        << c.yaml.value_or("-") << " / " << c.zelk.value_or("-");
  }
}

TEST(ReadBooleanFromBuildHeader, OtherValuesFail) {
  const std::vector<std::string> names{"build.zelk"};
  // The word yes is not taken for true, and a list holding one boolean is not unwrapped.
  for (std::string value : {"yes", "[true]", "{a: b}"}) {
    TempFolder dir;
    dir.file("build.zelk", "//| flag: " + value + "\n");
    try {
      Util::readBooleanFromBuildHeader(dir.root(), "flag", names);
      ADD_FAILURE() << value;
    } catch (const json::TraceException& e) {
      // The rejected value is itself the root of the path, hence a bare $.
      EXPECT_EQ(e.message(), "$");
      ASSERT_TRUE(e.cause());
      if (value == "yes") {
        EXPECT_NE(e.cause()->message()->find("\"yes\""), std::string::npos);
      }
      if (value == "[true]") {
        // Position 0 means that the message begins with this text.
        EXPECT_EQ(e.cause()->message()->find("expected boolean got sequence"), 0u);
      }
    }
  }
}

TEST(ReadBooleanFromBuildHeader, DanglingLinkCountsAsMissing) {
  TempFolder dir;
  // The link itself exists but its target does not, so the search must move on to build.zelk.
  dir.link("build.zelk.yaml", dir / "nowhere");
  dir.file("build.zelk", "//| flag: true\n");
  EXPECT_TRUE(Util::readBooleanFromBuildHeader(dir.root(), "flag", {"build.zelk.yaml", "build.zelk"}));
}

TEST(EnvForInterpolation, AddsTheWorkspaceAndBuildVariables) {
  TempFolder dir;
  // The blank in the name makes the path and the URI differ: PWD keeps it, while PWD_URI has %20
  // in its place and ends with a slash.
  auto workspace = dir.mkdirs("my ws");
  Util::Env env = *Util::envForInterpolation(workspace);
  EXPECT_EQ(env.at("PWD"), workspace.string());
  EXPECT_EQ(env.at("WORKSPACE"), workspace.string());
  EXPECT_EQ(env.at("PWD_URI"), "file://" + dir.root().string() + "/my%20ws/");
  EXPECT_EQ(env.at("ZELK_VERSION"), constants::BuildInfo::zelkVersion().value());
  EXPECT_EQ(env.at("ZELK_BIN_PLATFORM"), "1");
  platform::Environment process = platform::environment();
  // The process environment is carried over into the result. PATH serves as the sample and is
  // compared if the process has it.
  if (auto path = process.find("PATH"); path != process.end()) {
    EXPECT_EQ(env.at("PATH"), path->second);
  }
}

}  // namespace
}  // namespace zelk::internal
