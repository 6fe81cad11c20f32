/*
 * Builds small Maven repositories on disk from short "g:a:v" strings. The free functions return
 * POM fragments as plain text that nest into each other: coordinates become <dependency> elements,
 * these fill a list, and the list can be wrapped as management. The result is the body handed to
 * FixtureRepo, which puts <project> around it and stores it under the path that Maven's layout
 * gives the coordinates. Text goes in without XML escaping, so a test can write placeholders and
 * odd names exactly as it wants them read.
 */
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace resolver::maven::testing {

// Splits "g:a:v" (or "g:a") into its parts.
inline std::vector<std::string> parts(const std::string& coordinates) {
  // Empty parts are kept, so "g:a:" gives three parts with the last one empty. At the last part
  // `colon` is npos, and npos - start is still long enough for substr to take the whole rest.
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t colon = coordinates.find(':', start);
    out.push_back(coordinates.substr(start, colon - start));
    if (colon == std::string::npos) return out;
    start = colon + 1;
  }
}

// <dependency> for "g:a:v" (the version may be left out), with more XML inside.
inline std::string dep(const std::string& coordinates, const std::string& inner = "") {
  // Needs at least "g:a", as p[1] is read unchecked. Both "g:a" and "g:a:" leave <version> out,
  // for versions that management supplies.
  std::vector<std::string> p = parts(coordinates);
  std::string xml = "<dependency><groupId>" + p[0] + "</groupId><artifactId>" + p[1] + "</artifactId>";
  if (p.size() > 2 && !p[2].empty()) xml += "<version>" + p[2] + "</version>";
  return xml + inner + "</dependency>";
}

// An entry that starts with "<" is taken as finished XML, so results of dep() with a scope or
// exclusions can stand next to bare coordinates in one list.
inline std::string deps(const std::vector<std::string>& entries) {
  std::string xml = "<dependencies>";
  for (const std::string& e : entries) xml += e.starts_with("<") ? e : dep(e);
  return xml + "</dependencies>";
}

inline std::string managed(const std::vector<std::string>& entries) {
  return "<dependencyManagement>" + deps(entries) + "</dependencyManagement>";
}

// All three parts are required here, unlike in dep().
inline std::string parentOf(const std::string& coordinates) {
  std::vector<std::string> p = parts(coordinates);
  return "<parent><groupId>" + p[0] + "</groupId><artifactId>" + p[1] + "</artifactId><version>" + p[2] +
         "</version></parent>";
}

// A Maven-layout folder that the test fills, removed afterwards.
class FixtureRepo {
 public:
  FixtureRepo() {
    // mkdtemp overwrites the six X in place, so it needs a named, writable string rather than a
    // temporary.
    std::string pattern = (std::filesystem::temp_directory_path() / "maven-repo-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  ~FixtureRepo() { std::filesystem::remove_all(dir_); }
  // A copy would remove the same folder a second time, possibly while the other object still uses
  // it.
  FixtureRepo(const FixtureRepo&) = delete;
  FixtureRepo& operator=(const FixtureRepo&) = delete;

  // FolderSource cuts this same "file:" prefix off again to find the folder.
  std::string root() const { return "file:" + dir_.string(); }
  const std::filesystem::path& dir() const { return dir_; }

  // Writes the POM of "g:a:v" with `body` inside <project> after the
  // coordinates.
  void pom(const std::string& coordinates, const std::string& body = "") { writePom(coordinates, body, true); }
  // The same without groupId and version, which come from its parent.
  void childPom(const std::string& coordinates, const std::string& body) { writePom(coordinates, body, false); }

  // Creates the missing folders and replaces an existing file, so a test may rewrite a POM halfway
  // through. The temporary stream closes at the end of the statement, so the content is on disk on
  // return.
  void file(const std::string& relative, const std::string& content) {
    std::filesystem::path f = dir_ / relative;
    std::filesystem::create_directories(f.parent_path());
    std::ofstream(f, std::ios::binary) << content;
  }

  // Lists versions in the given order without writing POMs for them, so a test can list a version
  // that does not exist. An empty `release` leaves the element out.
  void metadata(const std::string& module, const std::vector<std::string>& versions, const std::string& release = "") {
    std::vector<std::string> p = parts(module);
    std::string xml = "<metadata><groupId>" + p[0] + "</groupId><artifactId>" + p[1] + "</artifactId><versioning>";
    if (!release.empty()) xml += "<release>" + release + "</release>";
    xml += "<versions>";
    for (const std::string& v : versions) xml += "<version>" + v + "</version>";
    file(directory(p[0], p[1]) + "/maven-metadata.xml", xml + "</versions></versioning></metadata>");
  }

  // Dots turn into slashes in the group alone: "org.x" and "my.lib" give "org/x/my.lib".
  static std::string directory(std::string group, const std::string& artifact) {
    for (char& c : group)
      if (c == '.') c = '/';
    return group + "/" + artifact;
  }

 private:
  // Without coordinates, p[2] still picks the folder and file name, so it has to equal the version
  // that the parent hands down.
  void writePom(const std::string& coordinates, const std::string& body, bool withCoordinates) {
    std::vector<std::string> p = parts(coordinates);
    std::string xml = "<?xml version=\"1.0\"?>\n<project xmlns=\"http://maven.apache.org/POM/4.0.0\">\n";
    if (withCoordinates) xml += "<groupId>" + p[0] + "</groupId>";
    xml += "<artifactId>" + p[1] + "</artifactId>";
    if (withCoordinates) xml += "<version>" + p[2] + "</version>";
    write(coordinates, p[1] + "-" + p[2] + ".pom", xml + "\n" + body + "\n</project>\n");
  }

  // For "org.x:lib:1" and "lib-1.pom" the file is org/x/lib/1/lib-1.pom.
  void write(const std::string& coordinates, const std::string& name, const std::string& content) {
    std::vector<std::string> p = parts(coordinates);
    file(directory(p[0], p[1]) + "/" + p[2] + "/" + name, content);
  }

  std::filesystem::path dir_;
};

}  // namespace resolver::maven::testing
