#include "zelk/client/DaemonConfig.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "zelk/api/TempFolder.hpp"

namespace zelk::client {
namespace {

using zelk::api::testing::TempFolder;

DaemonConfig sample() { return {"0.1.0", "/jvm/home", {"-Xss10m", "-Xmx2g"}, {}, "/w,..;"}; }

TEST(DaemonConfig, WrittenPrettyWithAnIndentOfTwoAndReadBack) {
  const std::string expected =
      "{\n"
      "  \"zelkVersion\": \"0.1.0\",\n"
      "  \"javaVersion\": \"/jvm/home\",\n"
      "  \"jvmOpts\": [\n"
      "    \"-Xss10m\",\n"
      "    \"-Xmx2g\"\n"
      "  ],\n"
      "  \"zelkRepositories\": [],\n"
      "  \"pathRelativizerBase\": \"/w,..;\"\n"
      "}";
  EXPECT_EQ(sample().toJsonText(), expected);
  TempFolder tmp;
  tmp.file("fp.json", "longer content that the write must replace entirely, leaving nothing behind");
  sample().writeTo(tmp / "fp.json");
  std::ifstream in(tmp / "fp.json");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expected);
  EXPECT_EQ(DaemonConfig::readFrom(tmp / "fp.json"), sample());
}

TEST(DaemonConfig, TextsStayUtf8AndAreEscapedAsJsonRequires) {
  DaemonConfig config{"é\"\\\n", "", {}, {"ü"}, ""};
  std::string text = config.toJsonText();
  EXPECT_NE(text.find("\"zelkVersion\": \"é\\\"\\\\\\n\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"ü\""), std::string::npos) << text;
  EXPECT_EQ(DaemonConfig::fromJsonText(text), config);
}

TEST(DaemonConfig, BytesThatAreNotUtf8AreComparedAsTheFileHoldsThem) {
  DaemonConfig current{"0.1.0", "/jvm/h\xffme", {"-Dx=\xc3"}, {"file:///r\x80"}, "/w\xfe,..;"};
  TempFolder tmp;
  current.writeTo(tmp / "fp.json");
  std::optional<DaemonConfig> stored = DaemonConfig::readFrom(tmp / "fp.json");
  ASSERT_TRUE(stored.has_value());
  EXPECT_NE(*stored, current) << "the file holds U+FFFD for each such byte";
  EXPECT_EQ(*stored, current.asStored());
  EXPECT_TRUE(stored->checkMismatchAgainst(current.asStored()).empty());
  EXPECT_EQ(sample().asStored(), sample());
}

TEST(DaemonConfig, AsStoredIsWhatTheFileGivesBackAtTheEdgesOfUtf8) {
  const std::string texts[] = {
      "\x7f",         "\xc2\x80",     "\xc1\xbf",          "\xe0\xa0\x80",     "\xe0\x9f\xbf",
      "\xed\x9f\xbf", "\xed\xa0\x80", "\xf0\x90\x80\x80",  "\xf4\x8f\xbf\xbf", "\xf4\x90\x80\x80",
      "a\xc3",        "\xef\xbf\xbd", std::string("\0", 1)};
  for (const std::string& text : texts) {
    DaemonConfig config{text, "/j", {text}, {text}, text};
    EXPECT_EQ(config.asStored(), DaemonConfig::fromJsonText(config.toJsonText())) << text;
  }
}

TEST(DaemonConfig, ReadingTakesAnyKeyOrderAndExtraKeysButNeedsAllFive) {
  TempFolder tmp;
  struct Case {
    std::string content;
    bool readable;
  };
  const Case cases[] = {
      {R"({"pathRelativizerBase":"","zelkRepositories":[],"jvmOpts":["-Xss10m","-Xmx2g"],"javaVersion":"/j","zelkVersion":"1","extra":{"a":1}})",
       true},
      {R"({"zelkVersion":"1","javaVersion":"/j","jvmOpts":[],"zelkRepositories":[]})", false},
      {R"({"zelkVersion":"1","javaVersion":"/j","jvmOpts":{},"zelkRepositories":[],"pathRelativizerBase":""})", false},
      {R"([1,2])", false},
      {R"({"zelkVersion":"1","javaVer)", false},
      {"", false},
  };
  for (const Case& c : cases) {
    tmp.file("fp.json", c.content);
    EXPECT_EQ(DaemonConfig::readFrom(tmp / "fp.json").has_value(), c.readable) << c.content;
  }
  EXPECT_EQ(DaemonConfig::readFrom(tmp / "missing.json"), std::nullopt);
}

TEST(DaemonConfig, MismatchesComeInFieldOrderWithOldBeforeNew) {
  DaemonConfig old = sample();
  EXPECT_TRUE(old.checkMismatchAgainst(sample()).empty());

  DaemonConfig base = sample();
  base.pathRelativizerBase = "/other";
  EXPECT_EQ(old.checkMismatchAgainst(base), std::vector<std::string>{"Path relativizer base changed"});

  DaemonConfig reordered = sample();
  reordered.jvmOpts = {"-Xmx2g", "-Xss10m"};
  EXPECT_EQ(old.checkMismatchAgainst(reordered),
            std::vector<std::string>{"JVM options changed (List(-Xss10m, -Xmx2g) -> List(-Xmx2g, -Xss10m))"});

  DaemonConfig all{"0.2.0", "", {}, {"https://repo"}, ""};
  EXPECT_EQ(old.checkMismatchAgainst(all), (std::vector<std::string>{
                                               "Zelk version changed (0.1.0 -> 0.2.0)",
                                               "Java version changed (/jvm/home -> )",
                                               "JVM options changed (List(-Xss10m, -Xmx2g) -> List())",
                                               "Zelk repositories changed (List() -> List(https://repo))",
                                               "Path relativizer base changed",
                                           }));
}

TEST(DaemonConfig, TextForm) {
  EXPECT_EQ(sample().toString(), "DaemonConfig(0.1.0,/jvm/home,List(-Xss10m, -Xmx2g),List(),/w,..;)");
}

TEST(DaemonConfig, LogTextsHideRepositoryPasswords) {
  DaemonConfig withSecret = sample();
  withSecret.zelkRepositories = {"https://user:s3cret@repo.example/maven", "central"};
  EXPECT_EQ(
      withSecret.toString(),
      "DaemonConfig(0.1.0,/jvm/home,List(-Xss10m, -Xmx2g),List(https://user:****@repo.example/maven, central),/w,..;)");
  EXPECT_EQ(sample().checkMismatchAgainst(withSecret),
            std::vector<std::string>{
                "Zelk repositories changed (List() -> List(https://user:****@repo.example/maven, central))"});
}

TEST(DaemonConfig, LogTextsHideTheValuesOfSecretJvmProperties) {
  DaemonConfig withSecret = sample();
  withSecret.jvmOpts = {"-Dhttps.proxyPassword=s3cret", "-DAPI_SECRET=x=y", "-Dhttps.proxyUser=me", "-Xmx2g"};
  const std::string shown = "List(-Dhttps.proxyPassword=****, -DAPI_SECRET=****, -Dhttps.proxyUser=me, -Xmx2g)";
  EXPECT_EQ(withSecret.toString(), "DaemonConfig(0.1.0,/jvm/home," + shown + ",List(),/w,..;)");
  EXPECT_EQ(sample().checkMismatchAgainst(withSecret),
            std::vector<std::string>{"JVM options changed (List(-Xss10m, -Xmx2g) -> " + shown + ")"});
  EXPECT_EQ(DaemonConfig::fromJsonText(withSecret.toJsonText()), withSecret) << "the file keeps the options whole";
}

}  // namespace
}  // namespace zelk::client
