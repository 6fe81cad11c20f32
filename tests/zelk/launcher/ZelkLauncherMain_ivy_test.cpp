// End-to-end: an engine build published into the user's local Ivy
// repository (as a developer publishes one locally) is what the launcher runs,
// with its dependencies from a Maven repository.
#include <gmock/gmock.h>

#include "zelk/constants/BuildInfo.hpp"
#include "zelk/launcher/LauncherRun.hpp"

namespace zelk::launcher {
namespace {

using testing::Workspace;
using testing::ZelkRun;
namespace fs = std::filesystem;

// Creates the missing parent folders first, since an ofstream does not make them. The temporary
// stream closes at the end of its statement, so the text is on disk when the function returns.
void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

TEST(ZelkLauncherMainEndToEnd, RunsAnEnginePublishedToTheLocalIvyRepository) {
  Workspace ws;
  std::string version = constants::BuildInfo::zelkVersion().value();
  // Ivy's local layout is organisation, module, revision, then `jars` and `ivys` folders; a file
  // placed elsewhere would not be found as this module.
  fs::path published = ws.home() / ".ivy2/local/com.vundrel/zelk-runner-daemon_3" / version;
  fs::path engine = published / "jars/zelk-runner-daemon_3.jar";
  fs::create_directories(engine.parent_path());
  fs::copy_file(testing::engineJar(version), engine);
  // `default` reaches `helper` through `runtime` and `compile`. `testonly` hangs on `test`, which
  // no other configuration extends, and it is published nowhere, so a resolver that followed it
  // would have nothing to find.
  write(published / "ivys/ivy.xml",
        "<ivy-module version=\"2.0\">\n"
        "  <info organisation=\"com.vundrel\" module=\"zelk-runner-daemon_3\" revision=\"" +
            version +
            "\"/>\n"
            "  <configurations><conf name=\"compile\"/><conf name=\"runtime\" extends=\"compile\"/>"
            "<conf name=\"default\" extends=\"runtime\"/><conf name=\"test\" extends=\"runtime\"/></configurations>\n"
            "  <publications><artifact name=\"zelk-runner-daemon_3\" type=\"jar\" ext=\"jar\" "
            "conf=\"compile\"/></publications>\n"
            "  <dependencies>\n"
            "    <dependency org=\"org.fix\" name=\"helper\" rev=\"1.0\" conf=\"compile->default(compile)\"/>\n"
            "    <dependency org=\"org.fix\" name=\"testonly\" rev=\"1.0\" conf=\"test->default\"/>\n"
            "  </dependencies>\n"
            "</ivy-module>\n");
  fs::path maven = ws.home() / "maven";
  fs::path helper = maven / "org/fix/helper/1.0/helper-1.0.jar";
  write(helper.parent_path() / "helper-1.0.pom",
        "<project><groupId>org.fix</groupId><artifactId>helper</artifactId><version>1.0</version>"
        "<packaging>jar</packaging></project>");
  // The helper's content does not matter, only its place on the class path, so a copy of the
  // engine jar will do.
  fs::copy_file(testing::engineJar(version), helper);

  // The bar separates two repositories. The engine is only in the Ivy one and the helper only in
  // the Maven one, so the run needs both.
  ZelkRun run = ws.run({"--no-daemon", "hello", "prop:java.class.path"},
                       {{"COURSIER_REPOSITORIES", "ivy2Local|file:" + maven.string()}});
  ASSERT_EQ(run.code, 0) << run.err;
  // The whole class path is compared: engine first, then helper, and any further entry fails the
  // test.
  EXPECT_EQ(run.first("prop"), "java.class.path=" + engine.string() + ":" + helper.string());
  EXPECT_THAT(run.out, ::testing::HasSubstr("Hello from the zelk engine"));
}

}  // namespace
}  // namespace zelk::launcher
