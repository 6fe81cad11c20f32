/*
 * Finds the JVM index of one system and processor by resolving a Maven module, downloading its jar
 * and parsing the JSON inside. The system and processor strings must be the index's own names,
 * since they form both the module name and the path of the jar entry.
 */
#include "resolver/jvm/JvmIndexModule.hpp"

#include "resolver/fetch/Fetch.hpp"
#include "resolver/jvm/Archive.hpp"
#include "resolver/jvm/JvmErrors.hpp"

namespace resolver::jvm {

JvmIndexModule jvmIndexModule(const std::string& os, const std::string& arch, const std::string& version) {
  return {"io.get-coursier.jvm.indices", "index-" + os + "-" + arch, version};
}

JvmIndex readJvmIndexJar(const std::filesystem::path& jar, const std::string& os, const std::string& arch) {
  // The index of the one system is preferred. If that entry exists but is malformed, its exception
  // goes to the caller and index.json is not tried.
  if (auto text = readZipEntry(jar, "coursier/jvm/indices/v1/" + os + "-" + arch + ".json"))
    return JvmIndex::fromShortJson(*text, os, arch);
  if (auto text = readZipEntry(jar, "index.json")) return JvmIndex::fromFullJson(*text);
  throw MalformedJvmIndex("No JVM index found in " + jar.string());
}

JvmIndex loadJvmIndex(FileCache& files, const std::vector<Repository>& repositories, const std::string& os,
                      const std::string& arch, const std::string& version) {
  JvmIndexModule module = jvmIndexModule(os, arch, version);
  maven::Dependency dependency{module.organization, module.name, module.version, "", "", {}};
  std::vector<std::filesystem::path> jars = fetchClassPath(files, repositories, {dependency});
  // This check must come before front(), which needs a non-empty list.
  if (jars.empty())
    throw FetchError("No file found for " + module.organization + ":" + module.name + ":" + module.version);
  return readJvmIndexJar(jars.front(), os, arch);
}

}  // namespace resolver::jvm
