#include "zelk/client/ServerLaunchResult.hpp"

#include <gtest/gtest.h>

#include "zelk/client/Launched.hpp"

namespace zelk::client {
namespace {

TEST(ServerLaunchOutputs, DebugStringAndTextForm) {
  EXPECT_EQ(ServerLaunchOutputs{}.toString(), "ServerLaunchOutputs{No daemon stdout\n\nNo daemon stderr\n\n}");
  EXPECT_EQ((ServerLaunchOutputs{std::nullopt, "E"}).debugString(), "No daemon stdout\n\nDaemon stderr:\n\nE\n\n");
  EXPECT_EQ((ServerLaunchOutputs{"out\n", std::nullopt}).debugString(),
            "Daemon stdout:\n\nout\n\n\nNo daemon stderr\n\n");
}

TEST(ServerLaunchResult, TextForms) {
  using namespace ServerLaunchResult;
  EXPECT_EQ(toString(Success{OsProcess(48213)}), "Success(OsProcess(48213))");
  EXPECT_EQ(toString(AlreadyRunning{TestStub{}}), "AlreadyRunning(TestStub)");
  EXPECT_EQ(toString(ServerDied{OsProcess(7), {std::nullopt, "E"}}),
            "ServerDied(OsProcess(7),ServerLaunchOutputs{No daemon stdout\n\nDaemon stderr:\n\nE\n\n})");
}

TEST(Launched, TextFormAndCloseWithoutASocket) {
  Launched launched{std::nullopt, TestStub{}, 4242};
  EXPECT_EQ(launched.toString(), "Launched(None,TestStub,4242)");
  EXPECT_NO_THROW(launched.close());
}

}  // namespace
}  // namespace zelk::client
