#include "zelk/launcher/TerminalDimsProbe.hpp"

#include <gtest/gtest.h>

#include "base/lang/Throwable.hpp"

namespace zelk::launcher {
namespace {

using Dims = DaemonRpc::TerminalDimsResult;
using Size = std::optional<std::pair<int, int>>;

// A tput stand-in: answers from a table; queries with no entry fail as
// "tput failed" would. Counts its runs.
struct FakeTput {
  // With {30, nullopt} the quiet probe gets 30 and the later query fails, which is how a tput that
  // breaks midway is played.
  std::map<std::string, std::vector<std::optional<int>>> answers;  // one per run, the last repeats
  std::vector<std::string> runs;

  int operator()(const std::string& query, bool showErrors) {
    runs.push_back(query + (showErrors ? "" : " quiet"));
    // An unknown query gets an empty list here through operator[], and so ends in the throw below.
    auto& list = answers[query];
    std::optional<int> answer = list.empty() ? std::nullopt : list.front();
    if (list.size() > 1) list.erase(list.begin());
    if (!answer) throw lang::RuntimeException("tput failed");
    return *answer;
  }
};

TEST(TerminalDimsProbe, Sources) {
  struct Case {
    std::string what;
    bool console;
    Size native;
    std::map<std::string, std::vector<std::optional<int>>> tput;
    Dims dims;
    std::vector<std::string> runs;
  };
  std::vector<Case> cases = {
      {"no console", false, std::pair{120, 40}, {}, {}, {}},
      {"native size", true, std::pair{120, 40}, {}, {120, 40}, {}},
      {"native zero", true, std::pair{0, 0}, {}, {0, 0}, {}},
      {"no tput", true, std::nullopt, {}, {78, 24}, {"cols quiet"}},
      {"tput lines fails at the probe", true, std::nullopt, {{"cols", {100}}}, {78, 24}, {"cols quiet", "lines quiet"}},
      {"tput",
       true,
       std::nullopt,
       {{"cols", {100}}, {"lines", {30}}},
       {100, 30},
       {"cols quiet", "lines quiet", "cols", "lines"}},
      {"tput lines fails later",
       true,
       std::nullopt,
       {{"cols", {100}}, {"lines", {30, std::nullopt}}},
       {100, std::nullopt},
       {"cols quiet", "lines quiet", "cols", "lines"}},
  };
  for (const Case& c : cases) {
    FakeTput tput{c.tput, {}};
    bool asked = false;
    TerminalDimsProbe probe(
        [&] {
          asked = true;
          return c.native;
        },
        std::ref(tput));
    EXPECT_EQ(probe.dims(c.console), c.dims) << c.what;
    EXPECT_EQ(tput.runs, c.runs) << c.what;
    EXPECT_EQ(asked, c.console) << c.what;
  }
}

TEST(TerminalDimsProbe, TheTputProbeRunsOnce) {
  FakeTput tput{{{"cols", {100}}, {"lines", {30}}}, {}};
  TerminalDimsProbe probe([] { return Size{}; }, std::ref(tput));
  probe.dims(true);
  probe.dims(true);
  // The first call costs four runs and the second only two, because the result of the quiet probe
  // is kept in the probe object.
  EXPECT_EQ(tput.runs, (std::vector<std::string>{"cols quiet", "lines quiet", "cols", "lines", "cols", "lines"}));
}

TEST(TerminalDimsProbe, ExceptionsGiveUnknownOtherErrorsPass) {
  FakeTput tput{{{"cols", {100}}, {"lines", {30}}}, {}};
  TerminalDimsProbe failing([]() -> Size { throw lang::IOException("cannot write the library"); }, std::ref(tput));
  EXPECT_EQ(failing.dims(true), Dims{});
  EXPECT_TRUE(tput.runs.empty());  // the tput fallback is skipped too
  // An IOException above ends in unknown dimensions, while an UnsatisfiedLinkError has to reach
  // the caller.
  TerminalDimsProbe unloadable([]() -> Size { throw lang::UnsatisfiedLinkError("bad library"); }, std::ref(tput));
  EXPECT_THROW(unloadable.dims(true), lang::UnsatisfiedLinkError);
}

}  // namespace
}  // namespace zelk::launcher
