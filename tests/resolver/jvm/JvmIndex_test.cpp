/*
 * Covers the steps that turn a JVM id into an archive URL without touching the network. parseJvmId
 * splits an id into a name and a version constraint, JvmIndex reads the index text in its short or
 * full form, and lookup returns the matching entries from lowest to highest or an error text. The
 * last test checks how host names map to the names the index uses.
 */
#include "resolver/jvm/JvmIndex.hpp"

#include <gtest/gtest.h>

#include "resolver/jvm/JvmErrors.hpp"
#include "resolver/jvm/JvmId.hpp"
#include "resolver/jvm/JvmPlatform.hpp"

namespace resolver::jvm {
namespace {

// The short form has no platform level, so the tests pass it in. The data has traps: 250.1 beside
// 25.x, newer versions listed before older ones, and descriptors that are malformed.
const char* kShortIndex = R"({
  "foo": {"18.1": "tgz+https://x/foo-18.1.tgz", "19.1.2": "tgz+https://x/foo-19.1.2.tgz",
          "19.1.3": "tgz+https://x/foo-19.1.3.tgz", "19.1.4": "zip+https://x/foo-19.1.4.zip",
          "20.1": "tgz+https://x/foo-20.1.tgz"},
  "openfoo": {"1.19-1": "tgz+https://x/o1", "1.19-2": "tgz+https://x/o2", "1.20": "tgz+https://x/o3"},
  "zulu": {"25.0.4": "tgz+https://cdn/zulu25.0.4.tar.gz", "25.0.2": "tgz+https://cdn/zulu25.0.2.tar.gz",
           "21.0.8": "tgz+https://cdn/zulu21.tar.gz", "250.1": "tgz+https://cdn/zulu250.tar.gz"},
  "broken": {"1": "no-separator", "2": "rar+https://x/b.rar"}
})";

// Keeps the order of the entries, so comparisons with it also check the sorting.
std::vector<std::string> versionsOf(const IndexMatches& m) {
  std::vector<std::string> v;
  for (const auto& e : m.entries) v.push_back(e.version);
  return v;
}

TEST(JvmIndexTest, LookupMatchesVersionsAsTheResolverDoes) {
  JvmIndex index = JvmIndex::fromShortJson(kShortIndex, "linux", "amd64");
  using V = std::vector<std::string>;
  struct Case {
    std::string name, version;
    V expected;
    std::string error;
  };
  // A plain version matches whole components: 25 finds 25.0.2 and 25.0.4 but not 250.1. It also
  // matches behind a leading "1.", so 19 finds 1.19-1 and 1.19-2. Ranges follow Maven, where
  // [19,20.1) leaves out 20.1, and latest.release keeps all versions for the caller to choose
  // from. The broken descriptors load without complaint and are reported only when a lookup
  // reaches them.
  std::vector<Case> cases = {
      {"foo", "19.1", {"19.1.2", "19.1.3", "19.1.4"}, ""},
      {"foo", "19.1.3", {"19.1.3"}, ""},
      {"foo", "19.1+", {"19.1.2", "19.1.3", "19.1.4"}, ""},
      {"foo", "19.+", {"19.1.2", "19.1.3", "19.1.4"}, ""},
      {"foo", "[19,20.1)", {"19.1.2", "19.1.3", "19.1.4"}, ""},
      {"foo", "[1,)", {"18.1", "19.1.2", "19.1.3", "19.1.4", "20.1"}, ""},
      {"foo", "latest.release", {"18.1", "19.1.2", "19.1.3", "19.1.4", "20.1"}, ""},
      {"openfoo", "19", {"1.19-1", "1.19-2"}, ""},
      {"openfoo", "1.20", {"1.20"}, ""},
      {"openfoo", "[1,)", {"1.19-1", "1.19-2", "1.20"}, ""},
      {"zulu", "25", {"25.0.2", "25.0.4"}, ""},
      {"foo", "21", {}, "No foo version matching '21' found"},
      {"foo", "[1,2", {}, "Invalid version constraint '[1,2'"},
      {"bar", "1", {}, "JVM bar not found"},
      {"broken", "1", {}, "Malformed url descriptor 'no-separator'"},
      {"broken", "2", {}, "Unrecognized archive type 'rar'"},
  };
  for (const Case& c : cases) {
    IndexMatches m = index.lookup(c.name, c.version, "linux", "amd64");
    // Entries and error are compared for every row, so a lookup that fails must also return no
    // entries.
    EXPECT_EQ(versionsOf(m), c.expected) << c.name << ":" << c.version;
    EXPECT_EQ(m.error, c.error) << c.name << ":" << c.version;
  }
  // The operating system is checked before the architecture, and the message names only as much as
  // was needed to rule the request out.
  EXPECT_EQ(index.lookup("foo", "19", "darwin", "amd64").error, "No JVM found for OS darwin");
  EXPECT_EQ(index.lookup("foo", "19", "linux", "arm64").error, "No JVM found for OS linux and CPU architecture arm64");

  // The descriptor is split at the plus sign into type and URL. back() is the highest match
  // although the index lists 25.0.4 first.
  IndexMatches zulu = index.lookup("zulu", "25", "linux", "amd64");
  EXPECT_EQ(zulu.entries.back(),
            (JvmIndexEntry{"linux", "amd64", "zulu", "25.0.4", "tgz", "https://cdn/zulu25.0.4.tar.gz"}));
}

TEST(JvmIndexTest, FullIndexNamesCarryTheJdkPrefix) {
  // The full form nests operating system, architecture, name and version, and its names carry
  // "jdk@", which lookup adds by itself.
  JvmIndex index = JvmIndex::fromFullJson(R"({"linux": {"amd64": {
      "jdk@temurin": {"1.21.0.4": "tgz+https://t/21.0.4.tgz", "1.21.0.12": "tgz+https://t/21.0.12.tgz",
                      "1.8.0-302": "tgz+https://t/8.tgz"}}},
    "darwin": {"arm64": {"jdk@zulu": {"25.0.4": "zip+https://z/25.zip"}}}})");
  IndexMatches temurin = index.lookup("temurin", "21", "linux", "amd64");
  EXPECT_EQ(versionsOf(temurin), (std::vector<std::string>{"1.21.0.4", "1.21.0.12"}));
  EXPECT_EQ(versionsOf(index.lookup("temurin", "1.8", "linux", "amd64")), (std::vector<std::string>{"1.8.0-302"}));
  EXPECT_EQ(versionsOf(index.lookup("temurin", "latest.release", "linux", "amd64")).back(), "1.21.0.12");
  EXPECT_EQ(versionsOf(index.lookup("temurin", "[1,)", "linux", "amd64")).size(), 3u);
  EXPECT_EQ(index.lookup("zulu", "25", "darwin", "arm64").entries.at(0).archiveType, "zip");
  // Asking with the prefix finds nothing, since lookup takes the bare name.
  EXPECT_EQ(index.lookup("jdk@zulu", "25", "darwin", "arm64").error, "JVM jdk@zulu not found");
}

TEST(JvmIndexTest, MalformedIndexIsAClearError) {
  // Among these are an array in place of the top object, an array in place of the versions, a
  // number in place of a descriptor, and a text that breaks off. Only the common start of the
  // message is compared, as the rest depends on the case.
  for (const char* text : {"", "[1]", R"({"foo": [1]})", R"({"foo": {"1": 2}})", "{\"foo\": {"}) {
    try {
      JvmIndex::fromShortJson(text, "linux", "amd64");
      ADD_FAILURE() << "accepted " << text;
    } catch (const MalformedJvmIndex& e) {
      EXPECT_TRUE(e.message()->starts_with("Malformed JVM index: ")) << *e.message();
    }
  }
}

// The index is read without a document tree, and what it may hold is
// bounded: past the bound it fails at once, naming the bound.
TEST(JvmIndexTest, TheEntriesOfAnIndexAreBounded) {
  std::string many = "{\"zulu\": {";
  // The loop runs up to and including the limit, which gives one entry more than allowed. The keys
  // are distinct numbers, so none can replace another and lower the count.
  for (size_t i = 0; i <= kMaxJvmIndexEntries; ++i) many += (i ? ",\"" : "\"") + std::to_string(i) + "\":\"\"";
  many += "}}";
  try {
    JvmIndex::fromShortJson(many, "linux", "amd64");
    FAIL() << "expected a failure";
  } catch (const MalformedJvmIndex& e) {
    EXPECT_EQ(*e.message(), "Malformed JVM index: more than " + std::to_string(kMaxJvmIndexEntries) +
                                " entries (a real index has some tens of thousands)");
  }
  // The shape is told by where it breaks.
  try {
    // The error gives the path of keys down to the wrong value, here the number under version 25.
    JvmIndex::fromFullJson(R"({"linux": {"amd64": {"jdk@zulu": {"25": 1}}}})");
    FAIL() << "expected a failure";
  } catch (const MalformedJvmIndex& e) {
    EXPECT_EQ(*e.message(), "Malformed JVM index: expected a string at /linux/amd64/jdk@zulu/25");
  }
}

TEST(JvmIdTest, IdsNameADistributionAndAVersion) {
  struct Case {
    const char* id;
    JvmRequest expected;
  };
  // The name ends at the first separator, so "graalvm-community:a:b" keeps "a:b" as its version. A
  // bare number is a version of the default distribution and gets a plus, 21 becoming 21+, while a
  // bare name accepts any version through [1,). A URL fills only the third field.
  for (const Case& c : {Case{"zulu:25", {"zulu", "25", {}}},
                        {"zulu@25", {"zulu", "25", {}}},
                        {"temurin:21.0.4", {"temurin", "21.0.4", {}}},
                        {"graalvm-community:a:b", {"graalvm-community", "a:b", {}}},
                        {"21", {"temurin", "21+", {}}},
                        {"21+", {"temurin", "21+", {}}},
                        {"zulu", {"zulu", "[1,)", {}}},
                        {"zulu:", {"zulu", "", {}}},
                        {"https://x/jdk.tar.gz", {"", "", "https://x/jdk.tar.gz"}}}) {
    EXPECT_EQ(parseJvmId(c.id, "temurin"), c.expected) << c.id;
  }
  EXPECT_THROW(parseJvmId("", "temurin"), JvmException);
  // A leading dash is refused, so a mistyped option is not taken for a distribution name.
  EXPECT_THROW(parseJvmId("-x", "temurin"), JvmException);

  // The default depends on operating system and architecture together; these rows show three
  // different results.
  EXPECT_EQ(defaultJdkName("darwin", "arm64"), "zulu");
  EXPECT_EQ(defaultJdkName("windows", "arm64"), "liberica");
  EXPECT_EQ(defaultJdkName("linux", "amd64"), "temurin");
}

TEST(JvmPlatformTest, HostNamesOfTheIndex) {
  EXPECT_EQ(indexOsName("Linux", false), "linux");
  // The flag picks the musl variant, which the index lists as an operating system of its own.
  EXPECT_EQ(indexOsName("Linux", true), "linux-musl");
  EXPECT_EQ(indexOsName("Mac OS X", false), "darwin");
  EXPECT_EQ(indexOsName("Windows 11", false), "windows");
  // An unknown host is an error here instead of a name that would later find nothing in the index.
  EXPECT_THROW(indexOsName("SunOS", false), JvmException);
  EXPECT_EQ(indexArchName("amd64"), "amd64");
  // Different spellings of one architecture, such as x86_64 and amd64, end in the single name the
  // index uses.
  EXPECT_EQ(indexArchName("x86_64"), "amd64");
  EXPECT_EQ(indexArchName("aarch64"), "arm64");
  EXPECT_EQ(indexArchName("arm"), "arm");
  EXPECT_THROW(indexArchName("ppc64le"), JvmException);
  EXPECT_EQ(currentOs(), "linux");  // the machines the tests run on
}

}  // namespace
}  // namespace resolver::jvm
