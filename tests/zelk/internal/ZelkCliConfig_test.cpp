/*
 * Checks the command line from the argument list to the finished config: defaults, grouping of
 * tokens, conversion of values, failures, usage text and the value operations. The helpers parsed
 * and failure both call ZelkCliConfig::parse and unpack one side of its Result each. One rule runs
 * through the grouping cases: options are read up to the first token that is not one, and from
 * there on all tokens go to leftoverArgs unchanged.
 */
#include "zelk/internal/ZelkCliConfig.hpp"

#include <gtest/gtest.h>

#include "platform/System.hpp"
#include "zelk/api/BuildCtx.hpp"
#include "zelk/util/BuildInfo.hpp"

namespace zelk::internal {
namespace {

using api::daemon::Result;
using Args = std::vector<std::string>;

// A failed parse is recorded and a default config returned, so the calling test runs on and
// reports its own checks too.
ZelkCliConfig parsed(const Args& args) {
  Result::Of<ZelkCliConfig> result = ZelkCliConfig::parse(args);
  if (auto* failure = std::get_if<Result::Failure>(&result)) {
    ADD_FAILURE() << failure->error;
    return {};
  }
  return std::get<Result::Success<ZelkCliConfig>>(result).value;
}

std::string failure(const Args& args) {
  Result::Of<ZelkCliConfig> result = ZelkCliConfig::parse(args);
  if (auto* f = std::get_if<Result::Failure>(&result)) return f->error;
  // This marker makes an unexpected success show up as a readable mismatch.
  return "<success>";
}

TEST(ZelkCliConfig, NoArgumentsGiveTheDefaults) {
  ZelkCliConfig config = parsed({});
  ZelkCliConfig expected;
  // A default-constructed config does not have the user's home, which parse fills in, so it is set
  // by hand before the two are compared.
  expected.home = platform::userHome();
  EXPECT_EQ(config, expected);
  EXPECT_TRUE(config.watchViaFsNotify);
  EXPECT_TRUE(config.bspWatch);
  EXPECT_FALSE(config.ticker);
  EXPECT_EQ(config.noDaemonEnabled(), 0);
}

// The count is of different options, not of occurrences: -i, --no-daemon and --no-server together
// give 3, while --no-daemon given twice gives 1. After a task name the option belongs to the task
// and counts for nothing.
TEST(ZelkCliConfig, NoDaemonCount) {
  struct Case {
    Args args;
    int32_t count;
  } cases[] = {
      {{"-i"}, 1},
      {{"--interactive"}, 1},
      {{"--no-daemon"}, 1},
      {{"--noDaemon"}, 1},
      {{"--no-server"}, 1},
      {{"--noServer"}, 1},
      {{"-i", "--no-daemon", "--no-server"}, 3},
      {{"--no-daemon", "--no-daemon"}, 1},
      {{"task", "--no-daemon"}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(parsed(c.args).noDaemonEnabled(), c.count) << c.args[0];
}

// Each case checks one reading of the command line.
TEST(ZelkCliConfig, TokenGrouping) {
  // In a short token the letters are flags until one takes a value, and that one claims the rest:
  // -ij4 sets interactive and a thread count of 4, and -j=4 drops the equals sign. An option with
  // nothing left in its token takes the next one, whatever it looks like, so --jobs --bsp sets the
  // thread count to --bsp.
  struct Case {
    const char* what;
    Args args;
    // The lambdas take auto&, which becomes a reference to const ZelkCliConfig when they are
    // called through this type.
    std::function<bool(const ZelkCliConfig&)> holds;
  } cases[] = {
      {"task then option",
       {"task", "--no-daemon"},
       [](auto& c) {
         return !c.noDaemon && c.leftoverArgs == Args{"task", "--no-daemon"};
       }},
      {"option then task",
       {"--no-daemon", "task"},
       [](auto& c) { return c.noDaemon && c.leftoverArgs == Args{"task"}; }},
      {"combined flags", {"-ib"}, [](auto& c) { return c.interactive && c.ringBell && c.leftoverArgs.empty(); }},
      {"unknown letter applies nothing of the token",
       {"-iz", "--bsp"},
       [](auto& c) {
         // The unknown z spoils the whole token, so the i before it is not applied either, and
         // --bsp comes too late to be read as an option.
         return !c.interactive && !c.bsp && c.leftoverArgs == Args{"-iz", "--bsp"};
       }},
      {"-j4", {"-j4"}, [](auto& c) { return c.threadCountRaw == "4"; }},
      {"-j=4", {"-j=4"}, [](auto& c) { return c.threadCountRaw == "4"; }},
      {"-j 4", {"-j", "4"}, [](auto& c) { return c.threadCountRaw == "4"; }},
      {"--jobs 4", {"--jobs", "4"}, [](auto& c) { return c.threadCountRaw == "4"; }},
      {"--jobs=4", {"--jobs=4"}, [](auto& c) { return c.threadCountRaw == "4"; }},
      {"--jobs= empty", {"--jobs="}, [](auto& c) { return c.threadCountRaw == ""; }},
      {"flags then a value letter", {"-ij4"}, [](auto& c) { return c.interactive && c.threadCountRaw == "4"; }},
      {"value takes an option-like token",
       {"--jobs", "--bsp"},
       [](auto& c) { return c.threadCountRaw == "--bsp" && !c.bsp && c.leftoverArgs.empty(); }},
      {"flag with a value ends options",
       {"--bsp=true", "x"},
       [](auto& c) {
         // A flag accepts no value, so --bsp=true does not count as an option and is handed on as
         // written.
         return !c.bsp && c.leftoverArgs == Args{"--bsp=true", "x"};
       }},
      {"unknown long option ends options",
       {"--nope", "--bsp"},
       [](auto& c) {
         return !c.bsp && c.leftoverArgs == Args{"--nope", "--bsp"};
       }},
      {"-- is a task argument",
       {"--", "--bsp"},
       [](auto& c) {
         // The double dash is not used up as a separator; it stays at the head of the leftover
         // arguments.
         return !c.bsp && c.leftoverArgs == Args{"--", "--bsp"};
       }},
      {"- and dashes",
       {"-", "---"},
       [](auto& c) {
         return c.leftoverArgs == Args{"-", "---"};
       }},
      {"field-name spellings",
       {"--useFileLocks", "--bspInstall", "--noWaitForBuildLock"},
       [](auto& c) { return c.useFileLocks && c.bspInstall && c.noWaitForBuildLock; }},
      {"kebab spellings",
       {"--use-file-locks", "--bsp-install", "--no-wait-for-build-lock"},
       [](auto& c) { return c.useFileLocks && c.bspInstall && c.noWaitForBuildLock; }},
      {"explicit names only",
       {"--showVersion"},
       [](auto& c) { return !c.showVersion && c.leftoverArgs == Args{"--showVersion"}; }},
      {"no option for the leftover",
       {"--task", "x"},
       [](auto& c) {
         // The leftover arguments are a field of the config but can't be set by name, so --task is
         // an unknown option like --nope.
         return c.leftoverArgs == Args{"--task", "x"};
       }},
      {"help and version only set flags",
       {"--help", "--version", "-v"},
       [](auto& c) { return c.help && c.showVersion; }},
      {"meta level", {"--meta-level", "-1"}, [](auto& c) { return c.metaLevel == -1; }},
      {"meta level short", {"-L-1"}, [](auto& c) { return c.metaLevel == -1; }},
      {"meta level plus", {"-L", "+7"}, [](auto& c) { return c.metaLevel == 7; }},
      {"only the last value converts",
       {"--meta-level", "x", "--meta-level", "1"},
       [](auto& c) { return c.metaLevel == 1; }},
      {"ticker in capitals", {"--ticker", "TRUE"}, [](auto& c) { return c.ticker == true; }},
      {"notify watch", {"--notify-watch", "false"}, [](auto& c) { return !c.watchViaFsNotify; }},
      {"define",
       {"--define", "a=b=c", "-Dx=1", "-D", "x=2"},
       [](auto& c) {
         // The first equals sign splits key from value, so a=b=c gives the value b=c. A key
         // defined twice keeps the later value, here 2 for x.
         return c.extraSystemProperties == std::map<std::string, std::string>{{"a", "b=c"}, {"x", "2"}};
       }},
      {"imports in order",
       {"--import", "b", "--import=a"},
       [](auto& c) {
         // Imports keep the order of the command line; sorting them would put a first.
         return c.imports == Args{"b", "a"};
       }},
      {"remote cache",
       {"--remote-cache-location", "file:/c", "--remote-cache-salt=s"},
       [](auto& c) { return c.remoteCacheLocation == "file:/c" && c.remoteCacheSalt == "s" && !c.remoteCacheFilter; }},
      {"home relative",
       {"--home", "sub/dir"},
       [](auto& c) { return c.home == api::BuildCtx::workspaceRoot() / "sub/dir"; }},
      {"home absolute", {"-h", "/x/./y"}, [](auto& c) { return c.home == "/x/y"; }},
  };
  // The second call of parsed is in the streamed message, which is evaluated only when the check
  // fails.
  for (const Case& c : cases) EXPECT_TRUE(c.holds(parsed(c.args))) << c.what << ": " << parsed(c.args).toString();
}

TEST(ZelkCliConfig, FailuresNameTheProblemAndRenderUsage) {
  struct Case {
    // 2147483648 is one more than the largest 32-bit integer, so overflow is reported like text
    // that is no number. An empty value is not taken for false, and an option that ends the line
    // without its value is named as it was typed.
    Args args;
    std::string problem;
  } cases[] = {
      {{"--bsp", "--jobs"}, "Missing argument for option --jobs"},
      {{"-h"}, "Missing argument for option -h"},
      {{"-ij"}, "Missing argument for option -j"},
      {{"--meta-level", "x"}, "Invalid value for --meta-level: expected a 32-bit integer, got 'x'"},
      {{"--meta-level", "2147483648"}, "Invalid value for --meta-level: expected a 32-bit integer, got '2147483648'"},
      {{"--ticker", "yes"}, "Invalid value for --ticker: expected true or false, got 'yes'"},
      {{"--bsp-watch", ""}, "Invalid value for --bsp-watch: expected true or false, got ''"},
      {{"--define", "novalue"}, "Invalid value for --define: expected key=value, got 'novalue'"},
  };
  for (const Case& c : cases) {
    std::string error = failure(c.args);
    // Only the start is compared, since the version and usage text are part of the same message.
    EXPECT_EQ(error.substr(0, c.problem.size()), c.problem) << c.args[0];
    EXPECT_NE(error.find("Zelk Build Tool, version " + util::BuildInfo::zelkVersion().value()), std::string::npos);
    EXPECT_NE(error.find("Usage: zelk [options] task [task-options] [+ task ...]"), std::string::npos);
  }
}

TEST(ZelkCliConfig, HomeAboveTheRootFails) {
  std::string climb;
  // A path has no more components than characters, so climbing one step more often than the root
  // path has characters leads above the file system root wherever the workspace lies.
  for (size_t i = 0; i <= api::BuildCtx::workspaceRoot().string().size(); ++i) climb += "../";
  EXPECT_NE(failure({"--home", climb}), "<success>");
}

TEST(ZelkCliConfig, UsageLeavesHiddenOptionsOutAndSortsByName) {
  std::string usage = ZelkCliConfig::parser().usage();
  // The parser accepts this option, as the grouping cases show, but usage must not list it. The
  // search also rules out longer names that begin the same way, such as --bsp-install.
  EXPECT_EQ(usage.find("--bsp"), std::string::npos);
  EXPECT_EQ(usage.find("--use-file-locks"), std::string::npos);
  size_t color = usage.find("--color"), jobs = usage.find("--jobs"), watch = usage.find("--watch");
  ASSERT_NE(color, std::string::npos);
  EXPECT_LT(color, jobs);
  EXPECT_LT(jobs, watch);
  // The difference leaves out the newline, so a line of exactly 100 characters still passes.
  for (size_t start = 0, end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LE(end - start, 100u) << usage.substr(start, end - start);
}

TEST(ZelkCliConfig, ValueOperations) {
  // Both lines set the same options in different spellings, so equality and hash must depend on
  // the parsed values and not on the tokens.
  ZelkCliConfig a = parsed({"-i", "--jobs", "3", "-Dk=v", "task"});
  ZelkCliConfig b = parsed({"-i", "--jobs=3", "-D", "k=v", "task"});
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<ZelkCliConfig>()(a), std::hash<ZelkCliConfig>()(b));
  EXPECT_NE(a, parsed({"-i"}));
  std::string text = a.toString();
  EXPECT_EQ(text.substr(0, 45), "ZelkCliConfig(false,false,false,None,false,fa");
  EXPECT_NE(text.find(",Map(k -> v),Some(3),List(),true,"), std::string::npos);
  // The 37 commas separate 38 fields. The lists and the map hold at most one entry here and add no
  // comma of their own, so the count holds as long as the home path contains none; a new field in
  // the text form changes it.
  EXPECT_EQ(std::count(text.begin(), text.end(), ','), 37 + 0);
}

}  // namespace
}  // namespace zelk::internal
