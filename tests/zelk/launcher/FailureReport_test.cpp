/*
 * Checks the exact text of a rendered failure: class name and message, one tab-indented line per
 * frame, then the cause in the same form.
 */
#include "zelk/launcher/FailureReport.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zelk::launcher {
namespace {

using lang::Thrown;

TEST(FailureReport, ShowsTheFailureItsFramesAndEachCauseOnLinesOfTheirOwn) {
  lang::IOException root("disk gone");
  // The second frame has no file name and a line of -1, and must show as "Unknown Source".
  root.setStackTrace({{"zelk.Io", "read", "Io.java", 12}, {"zelk.Io", "open", std::nullopt, -1}});
  lang::RuntimeException outer("could not load", Thrown::make(root));
  outer.setStackTrace({{"zelk.Main", "run", "Main.java", 3}});
  EXPECT_EQ(FailureReport::render(outer),
            "java.lang.RuntimeException: could not load\n"
            "\tat zelk.Main.run(Main.java:3)\n"
            "Caused by: java.io.IOException: disk gone\n"
            "\tat zelk.Io.read(Io.java:12)\n"
            "\tat zelk.Io.open(Unknown Source)\n");
}

TEST(FailureReport, NamesAForeignFailureByItsText) {
  // A standard C++ exception carries no Java class name, so it appears under ForeignException with
  // its what() text and no frames.
  Thrown failure = Thrown::of(std::make_exception_ptr(std::runtime_error("boom")));
  EXPECT_EQ(FailureReport::render(failure), "zelk.lang.ForeignException: boom\n");
}

}  // namespace
}  // namespace zelk::launcher
