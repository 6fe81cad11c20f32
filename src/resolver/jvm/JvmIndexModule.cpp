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

JvmIndex loadJvmIndex(FileCache& files, const std::vector<Repository>& repositories, const std::string& os,
                      const std::string& arch, const std::string& version) {
  JvmIndexModule module = jvmIndexModule(os, arch, version);
  std::string orgPath = module.organization;
  for (char& c : orgPath)
    if (c == '.') c = '/';
  std::string path = orgPath + "/" + module.name + "/" + version + "/" + module.name + "-" + version + ".jar";
  std::string tried;
  for (const Repository& repository : repositories) {
    const auto* maven = std::get_if<MavenRepository>(&repository);
    if (!maven) continue;
    FileResult jar = files.file(Artifact{maven->root + "/" + path, false, maven->authentication, true});
    if (const auto* file = std::get_if<std::filesystem::path>(&jar)) return readJvmIndexJar(*file, os, arch);
    const ArtifactError& error = std::get<ArtifactError>(jar);
    if (!error.notFound()) throw FetchError(error.message);
    tried += "\n  " + error.message;
  }
  throw FetchError("Error downloading " + module.organization + ":" + module.name + ":" + version + tried);
}

}  // namespace resolver::jvm
