#include "zelk/client/DaemonConfig.hpp"

#include <algorithm>

#include "base/json/Record.hpp"
#include "base/lang/Throwable.hpp"
#include "base/lang/Utf8.hpp"
#include "platform/Files.hpp"
#include "resolver/RepositoryParser.hpp"
#include "zelk/api/NonFatal.hpp"
#include "zelk/client/SecretProperties.hpp"

namespace zelk::client {

std::string listText(const std::vector<std::string>& items) {
  std::string text = "List(";
  for (size_t i = 0; i < items.size(); ++i) text += (i ? ", " : "") + items[i];
  return text + ")";
}

// Repositories as the log shows them: without the passwords they may carry.
std::string repositoriesText(const std::vector<std::string>& repositories) {
  std::vector<std::string> shown;
  for (const std::string& r : repositories) shown.push_back(resolver::maskedCredentials(r));
  return listText(shown);
}

// JVM options as the log shows them: without the values of secret properties.
std::string jvmOptsText(const std::vector<std::string>& options) {
  std::vector<std::string> shown;
  for (const std::string& option : options) shown.push_back(SecretProperties::maskedOption(option));
  return listText(shown);
}

// This config is the "before" side and `other` the "after" side, as in "Java version changed (17
// -> 21)". An empty list means that the two agree.
std::vector<std::string> DaemonConfig::checkMismatchAgainst(const DaemonConfig& other) const {
  std::vector<std::string> mismatches;
  auto changed = [&](const char* what, const std::string& before, const std::string& after) {
    mismatches.push_back(std::string(what) + " changed (" + before + " -> " + after + ")");
  };
  if (zelkVersion != other.zelkVersion) changed("Zelk version", zelkVersion, other.zelkVersion);
  if (javaVersion != other.javaVersion) changed("Java version", javaVersion, other.javaVersion);
  if (jvmOpts != other.jvmOpts) changed("JVM options", jvmOptsText(jvmOpts), jvmOptsText(other.jvmOpts));
  // The unmasked lists are compared, so a new password alone is a mismatch, even though both
  // masked texts may then look the same.
  if (zelkRepositories != other.zelkRepositories)
    changed("Zelk repositories", repositoriesText(zelkRepositories), repositoriesText(other.zelkRepositories));
  if (pathRelativizerBase != other.pathRelativizerBase) mismatches.push_back("Path relativizer base changed");
  return mismatches;
}

std::string DaemonConfig::toString() const {
  return "DaemonConfig(" + zelkVersion + "," + javaVersion + "," + jvmOptsText(jvmOpts) + "," +
         repositoriesText(zelkRepositories) + "," + pathRelativizerBase + ")";
}

// Takes the fields themselves, not the masked texts of toString, since a config read back must
// compare equal to the one written.
std::string DaemonConfig::toJsonText() const { return json::write(*this, 2); }

DaemonConfig DaemonConfig::fromJsonText(const std::string& text) { return json::read<DaemonConfig>(text); }

DaemonConfig DaemonConfig::asStored() const {
  // Valid UTF-8 comes back from the file as it was written.
  auto valid = [](const std::string& text) { return lang::isValidUtf8(text); };
  if (valid(zelkVersion) && valid(javaVersion) && std::all_of(jvmOpts.begin(), jvmOpts.end(), valid) &&
      std::all_of(zelkRepositories.begin(), zelkRepositories.end(), valid) && valid(pathRelativizerBase))
    return *this;
  return fromJsonText(toJsonText());
}

void DaemonConfig::writeTo(const std::filesystem::path& file) const { platform::writeFile(file, toJsonText()); }

std::optional<DaemonConfig> DaemonConfig::readFrom(const std::filesystem::path& file) {
  // Opening, reading and parsing all run inside Try, so a missing file and malformed JSON end
  // alike in an empty result. The IOException thrown here serves only to leave the block.
  auto outcome = api::NonFatal::Try([&] {
    platform::Descriptor in = platform::openForReading(file);
    if (!in) throw lang::IOException(file.string() + " (cannot be read)");
    return fromJsonText(platform::readToEnd(in.get()));
  });
  if (auto* config = std::get_if<DaemonConfig>(&outcome)) return *config;
  return std::nullopt;
}

}  // namespace zelk::client
