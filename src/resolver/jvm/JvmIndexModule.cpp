/*
 * Finds the JVM index as a Maven module: the system and processor make up the module name, the
 * module is resolved and downloaded like any dependency, and the index is read out of its jar. The
 * jar's index for that one system is preferred to the full one.
 */
#include "resolver/jvm/JvmIndexModule.hpp"

#include "resolver/fetch/Fetch.hpp"
#include "resolver/jvm/Archive.hpp"
#include "resolver/jvm/JvmErrors.hpp"

namespace resolver::jvm {

JvmIndexModule jvmIndexModule(const std::string& os, const std::string& arch, const std::string& version) {
  return {"io.get-coursier.jvm.indices", "index-" + os + "-" + arch, version};
}

namespace {

// The index of one system and processor is a few hundred KB, the full one
// a few MB.
constexpr size_t kMaxIndexBytes = 8 << 20;

// Runs the parse inside the try, so that a malformed index is reported with the entry and the jar
// it came from.
template <class Read>
JvmIndex readFrom(const std::filesystem::path& jar, const std::string& entry, Read read) {
  try {
    return read();
  } catch (const MalformedJvmIndex& e) {
    throw MalformedJvmIndex(e.message().value_or("Malformed JVM index") + " (" + entry + " in " + jar.string() + ")");
  }
}

}  // namespace

JvmIndex readJvmIndexJar(const std::filesystem::path& jar, const std::string& os, const std::string& arch) {
  std::string shortEntry = "coursier/jvm/indices/v1/" + os + "-" + arch + ".json";
  // The full index is tried only when this entry is absent; one that is present but malformed
  // fails without a second attempt.
  if (auto text = readZipEntry(jar, shortEntry, kMaxIndexBytes))
    return readFrom(jar, shortEntry, [&] { return JvmIndex::fromShortJson(*text, os, arch); });
  if (auto text = readZipEntry(jar, "index.json", kMaxIndexBytes))
    return readFrom(jar, "index.json", [&] { return JvmIndex::fromFullJson(*text); });
  throw MalformedJvmIndex("No JVM index found in " + jar.string());
}

JvmIndex loadJvmIndex(FileCache& files, const std::vector<Repository>& repositories, const std::string& os,
                      const std::string& arch, const std::string& version) {
  JvmIndexModule module = jvmIndexModule(os, arch, version);
  maven::Dependency dependency{module.organization, module.name, module.version, "", "", {}};
  std::vector<std::filesystem::path> jars = fetchClassPath(files, repositories, {dependency});
  if (jars.empty())
    throw FetchError("No file found for " + module.organization + ":" + module.name + ":" + module.version);
  // Only the first jar of the class path is read, which is why an empty list must be refused
  // before this.
  return readJvmIndexJar(jars.front(), os, arch);
}

}  // namespace resolver::jvm
