/*
 * Checks when a Maven profile switches on by itself, for conditions on the operating system and
 * the JDK. Each test pairs a PomActivation with an ActivationContext that describes an invented
 * host, so the results do not depend on the machine.
 */
#include "resolver/maven/Activation.hpp"

#include <gtest/gtest.h>

namespace resolver::maven {
namespace {

ActivationContext on(const std::string& osName, const std::string& pathSeparator, const std::string& arch = "amd64") {
  ActivationContext c;
  // No property is defined, and jdkVersion is left for the tests that need it.
  c.property = [](const std::string&) { return std::nullopt; };
  c.osName = osName;
  c.osArch = arch;
  c.osVersion = "6.1.0";
  c.pathSeparator = pathSeparator;
  return c;
}

PomActivation family(const std::string& f) {
  PomActivation a;
  // The fields are name, family, architecture and version, in that order.
  a.os = PomActivation::Os{"", f, "", ""};
  return a;
}

TEST(Activation, OsFamilies) {
  struct Case {
    std::string osName, separator, family;
    bool active;
  };
  // Families overlap: macOS is both mac and unix, Windows 11 is windows, winnt and dos, and
  // Windows 98 is win9x. A leading "!" negates, and an unknown family such as plan9 is inactive,
  // not an error.
  const std::vector<Case> cases = {
      {"Linux", ":", "unix", true},       {"Linux", ":", "windows", false},   {"Linux", ":", "!windows", true},
      {"Mac OS X", ":", "mac", true},     {"Mac OS X", ":", "unix", true},    {"Windows 11", ";", "windows", true},
      {"Windows 11", ";", "winnt", true}, {"Windows 11", ";", "unix", false}, {"Windows 11", ";", "dos", true},
      {"Windows 98", ";", "win9x", true}, {"Linux", ":", "MAC", false},       {"Linux", ":", "plan9", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(isActive(family(c.family), on(c.osName, c.separator)), c.active) << c.osName << " " << c.family;
}

TEST(Activation, OsNameArchAndVersionMustAllHold) {
  PomActivation a;
  // LINUX matches Linux, so case does not count.
  a.os = PomActivation::Os{"LINUX", "unix", "amd64", "6.1.0"};
  EXPECT_TRUE(isActive(a, on("Linux", ":")));
  EXPECT_FALSE(isActive(a, on("Linux", ":", "aarch64")));
  a.os->arch = "!aarch64";
  EXPECT_TRUE(isActive(a, on("Linux", ":")));
  // The context has no JDK version, so this condition fails and takes the matching system
  // conditions with it.
  a.jdk = "17";  // every condition counts
  EXPECT_FALSE(isActive(a, on("Linux", ":")));
}

TEST(Activation, JdkVersions) {
  struct Case {
    std::string wanted, jdk;
    bool active;
  };
  // A plain version is a prefix that ends at a component: 1.8 accepts 1.8.0_292 but not 1.80.
  // Brackets make a range, so [9,) accepts 17.0.15 and rejects 1.8.0_292.
  const std::vector<Case> cases = {
      {"1.8", "1.8.0_292", true}, {"1.8", "1.80", false},    {"17", "17.0.15", true},      {"17", "17", true},
      {"!1.8", "17.0.15", true},  {"[9,)", "17.0.15", true}, {"[9,)", "1.8.0_292", false}, {"(,11)", "17", false},
  };
  for (const Case& c : cases) {
    PomActivation a;
    a.jdk = c.wanted;
    ActivationContext context = on("Linux", ":");
    context.jdkVersion = c.jdk;
    EXPECT_EQ(isActive(a, context), c.active) << c.wanted << " on " << c.jdk;
  }
}

}  // namespace
}  // namespace resolver::maven
