#include "resolver/jvm/JvmIndexModule.hpp"

#include "resolver/FetchError.hpp"
#include "resolver/jvm/Archive.hpp"
#include "resolver/jvm/JvmErrors.hpp"

namespace resolver::jvm {

JvmIndexModule jvmIndexModule(const std::string& os, const std::string& arch, const std::string& version) {
  return {"io.get-coursier.jvm.indices", "index-" + os + "-" + arch, version};
}

JvmIndex readJvmIndexJar(const std::filesystem::path& jar, const std::string& os, const std::string& arch) {
  if (auto text = readZipEntry(jar, "coursier/jvm/indices/v1/" + os + "-" + arch + ".json"))
    return JvmIndex::fromShortJson(*text, os, arch);
  if (auto text = readZipEntry(jar, "index.json")) return JvmIndex::fromFullJson(*text);
  throw MalformedJvmIndex("No JVM index found in " + jar.string());
}

JvmIndex loadJvmIndex(FileSource& files, const std::vector<std::string>& repositoryRoots, const std::string& os,
                      const std::string& arch, const std::string& version) {
  JvmIndexModule module = jvmIndexModule(os, arch, version);
  std::string orgPath = module.organization;
  for (char& c : orgPath)
    if (c == '.') c = '/';
  std::string path = orgPath + "/" + module.name + "/" + version + "/" + module.name + "-" + version + ".jar";
  std::string tried;
  for (std::string root : repositoryRoots) {
    while (root.ends_with("/")) root.pop_back();
    std::string url = root + "/" + path;
    if (std::optional<std::filesystem::path> jar = files.fetch(url)) return readJvmIndexJar(*jar, os, arch);
    tried += "\n  not found: " + url;
  }
  throw FetchError("Error downloading " + module.organization + ":" + module.name + ":" + version + tried);
}

}  // namespace resolver::jvm
