#pragma once

#include <optional>
#include <string>

namespace resolver::jvm {

// What a JVM id asks for: a distribution and a version of the index, or an
// archive given directly by its URL.
struct JvmRequest {
  std::string name;
  std::string version;
  std::optional<std::string> archiveUrl;

  bool operator==(const JvmRequest&) const = default;
};

// "zulu:25" and "zulu@25" name a distribution and a version; "21" (a leading
// digit) is every 21.x of the default distribution; "zulu" alone is any of its
// versions; an id with "://" is an archive URL. Fails with a JvmException for
// an id of none of these forms.
JvmRequest parseJvmId(const std::string& id, const std::string& defaultName);

// The distribution a bare version asks for on a system and processor.
std::string defaultJdkName(const std::string& os, const std::string& arch);

}  // namespace resolver::jvm
