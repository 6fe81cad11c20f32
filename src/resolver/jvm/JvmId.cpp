/*
 * Splits a JVM id into a name and a version, or an archive URL, trying the forms from most to
 * least specific. The URL test must come first, because a URL also contains the ":" separator.
 */
#include "resolver/jvm/JvmId.hpp"

#include <cctype>

#include "resolver/jvm/JvmErrors.hpp"

namespace resolver::jvm {

JvmRequest parseJvmId(const std::string& id, const std::string& defaultName) {
  if (id.find("://") != std::string::npos) return {"", "", id};
  for (char separator : {'@', ':'})
    if (size_t at = id.find(separator); at != std::string::npos) return {id.substr(0, at), id.substr(at + 1), {}};
  // The cast matters because isdigit and isalpha are undefined for negative values; an empty id
  // becomes 0, matches neither and is reported as malformed.
  unsigned char first = id.empty() ? 0 : static_cast<unsigned char>(id.front());
  if (std::isdigit(first)) {
    // Both "17" and "17+" become "17+", so the plus is not doubled.
    std::string version = id.ends_with("+") ? id.substr(0, id.size() - 1) : id;
    return {defaultName, version + "+", {}};
  }
  if (std::isalpha(first)) return {id, "[1,)", {}};
  throw JvmException("Malformed JVM id '" + id + "'");
}

std::string defaultJdkName(const std::string& os, const std::string& arch) {
  if (os == "darwin" && arch == "arm64") return "zulu";
  if (os == "windows" && arch == "arm64") return "liberica";
  return "temurin";
}

}  // namespace resolver::jvm
