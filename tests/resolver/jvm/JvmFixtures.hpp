/*
 * The pieces build on each other: testRuntime makes a runtime with jlink, packTree sends it
 * through ArchiveWriter, testRuntimeArchive keeps the result, and JvmTestRepository serves copies
 * of it beside damaged archives. The runtime and its archives stay in the build folder and are
 * shared by test runs, also parallel ones, so each is made under a random name and then renamed
 * into place. Everything else is written into folders the tests pass in.
 */
#pragma once

// Fixtures of the JVM provisioning tests: temporary folders, archives built
// entry by entry, a small real Java runtime, a loopback HTTP server and a
// downloading file source.

#include <archive.h>
#include <archive_entry.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/toolbox/Files.hpp"
#include "resolver/FileCache.hpp"
#include "support/TestHttpServer.hpp"

namespace resolver::jvm::testing {

namespace fs = std::filesystem;

// A file that cannot be read gives the same empty string as an empty file, so a missing input
// shows up only in what the caller does with it.
inline std::string readFile(const fs::path& p) { return zelk::toolbox::readWholeFile(p).value_or(""); }

inline void writeFile(const fs::path& p, const std::string& content) {
  fs::create_directories(p.parent_path());
  // The stream is a temporary that closes at the end of the statement, so the content is in the
  // file when the function returns.
  std::ofstream(p, std::ios::binary) << content;
}

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    // Two random numbers in the name keep tests running at the same time out of each other's
    // folders.
    path_ = fs::temp_directory_path() / ("zelk-jvm-test-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~TempDir() {
    // With an error code remove_all reports failure instead of throwing, which would end the
    // program if it happened in a destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& s) const { return path_ / s; }

 private:
  fs::path path_;
};

// One member of a test archive.
struct Entry {
  enum class Kind { File, Dir, Symlink, Hardlink, Fifo };
  Kind kind;
  std::string path;
  std::string data;  // the content, or the link target
  int mode = 0644;

  static Entry file(std::string p, std::string content, int mode = 0644) {
    return {Kind::File, std::move(p), std::move(content), mode};
  }
  static Entry dir(std::string p) { return {Kind::Dir, std::move(p), "", 0755}; }
  static Entry symlink(std::string p, std::string target) {
    return {Kind::Symlink, std::move(p), std::move(target), 0777};
  }
  static Entry hardlink(std::string p, std::string target) {
    return {Kind::Hardlink, std::move(p), std::move(target), 0644};
  }
  static Entry fifo(std::string p) { return {Kind::Fifo, std::move(p), "", 0644}; }
};

enum class Packing { TarGz, Zip };

// Writes an archive entry by entry and owns the libarchive handle. The file is complete only after
// the destructor has run, so a writer has to go out of scope before anyone reads, copies or
// renames its file.
class ArchiveWriter {
 public:
  ArchiveWriter(const fs::path& file, Packing packing) : a_(archive_write_new()) {
    // libarchive needs the format and the filter before the file is opened; zip compresses by
    // itself and takes no gzip filter.
    if (packing == Packing::TarGz) {
      archive_write_set_format_pax_restricted(a_);
      archive_write_add_filter_gzip(a_);
    } else {
      archive_write_set_format_zip(a_);
    }
    fs::create_directories(file.parent_path());
    if (archive_write_open_filename(a_, file.c_str()) != ARCHIVE_OK) throw std::runtime_error(archive_error_string(a_));
  }
  ~ArchiveWriter() {
    // Closing writes the end of the archive, such as the central directory of a zip, and must come
    // before the handle is freed.
    archive_write_close(a_);
    archive_write_free(a_);
  }

  // Names and link targets are written as given, without any check, which is what lets tests store
  // entries that point outside the destination.
  void add(const Entry& e) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.path.c_str());
    archive_entry_set_perm(entry, static_cast<mode_t>(e.mode));
    // One fixed time for all entries, so the archived times do not depend on when the archive was
    // made.
    archive_entry_set_mtime(entry, 1700000000, 0);
    switch (e.kind) {
      case Entry::Kind::File:
        archive_entry_set_filetype(entry, AE_IFREG);
        // A tar header holds the size and is written before the data, so the size has to be set
        // here.
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
        break;
      case Entry::Kind::Dir: archive_entry_set_filetype(entry, AE_IFDIR); break;
      case Entry::Kind::Symlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, e.data.c_str());
        break;
      case Entry::Kind::Hardlink:
        // A hard link is a regular file that names another entry; it gets no size and no data of
        // its own.
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_hardlink(entry, e.data.c_str());
        break;
      case Entry::Kind::Fifo: archive_entry_set_filetype(entry, AE_IFIFO); break;
    }
    if (archive_write_header(a_, entry) != ARCHIVE_OK) throw std::runtime_error(archive_error_string(a_));
    // Only files carry data; for links e.data is the target and has already gone into the header.
    if (e.kind == Entry::Kind::File && !e.data.empty()) archive_write_data(a_, e.data.data(), e.data.size());
    archive_entry_free(entry);
  }

 private:
  archive* a_;
};

inline void writeArchive(const fs::path& file, Packing packing, const std::vector<Entry>& entries) {
  // The writer is destroyed on return, so callers get a finished file.
  ArchiveWriter w(file, packing);
  for (const Entry& e : entries) w.add(e);
}

// Packs a folder tree (links kept as links) under the top folder `top`.
inline void packTree(const fs::path& tree, const std::string& top, const fs::path& file, Packing packing) {
  ArchiveWriter w(file, packing);
  w.add(Entry::dir(top + "/"));
  for (auto it = fs::recursive_directory_iterator(tree); it != fs::recursive_directory_iterator(); ++it) {
    // A file bin/java below the tree becomes jdk-test/bin/java when top is "jdk-test".
    std::string name = top + "/" + fs::relative(it->path(), tree).string();
    // symlink_status looks at the link itself. Following it would store a copy of the target in
    // place of the link.
    auto status = it->symlink_status();
    if (fs::is_symlink(status)) {
      w.add(Entry::symlink(name, fs::read_symlink(it->path()).string()));
    } else if (fs::is_directory(status)) {
      w.add(Entry::dir(name + "/"));
    } else {
      // Keeping the permission bits is what leaves bin/java executable after unpacking.
      w.add(Entry::file(name, readFile(it->path()), static_cast<int>(status.permissions() & fs::perms::mask)));
    }
  }
}

// A small real Java runtime (java.base only), made once with jlink from the
// system JDK and kept in the build folder.
inline fs::path testRuntime() {
  // A function-local static is initialized once per process, also when threads arrive together; if
  // the lambda throws, the next call tries again.
  static const fs::path runtime = [] {
    fs::path dir = fs::path(ZELK_TEST_BINARY_DIR) / "test-data" / "jvm-runtime";
    // The rename below puts the whole folder in place at once, so finding java here means the
    // runtime is finished.
    if (fs::exists(dir / "bin" / "java")) return dir;
    fs::path part = dir.string() + ".part-" + std::to_string(std::random_device{}());
    std::string jlink = "/usr/lib/jvm/java-17-openjdk-amd64/bin/jlink";
    std::string cmd = jlink + " --add-modules java.base --strip-debug --no-man-pages --no-header-files --output '" +
                      part.string() + "' > /dev/null 2>&1";
    // Only the parent is made, since jlink refuses an output folder that already exists.
    fs::create_directories(dir.parent_path());
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("jlink failed: " + cmd);
    std::error_code ec;
    fs::rename(part, dir, ec);  // a parallel test run may have won
    // A folder cannot be renamed onto one that has content, so the loser of a race drops its own
    // copy and uses the winner's.
    if (ec) fs::remove_all(part);
    return dir;
  }();
  return runtime;
}

// testRuntime() packed under the top folder "jdk-test", made once.
inline fs::path testRuntimeArchive(Packing packing) {
  fs::path file = fs::path(ZELK_TEST_BINARY_DIR) / "test-data" /
                  (packing == Packing::TarGz ? "jvm-runtime.tar.gz" : "jvm-runtime.zip");
  // The archive in the build folder is used as it is, so it must be deleted by hand when
  // testRuntime() or packTree changes.
  if (fs::exists(file)) return file;
  fs::path part = file.string() + ".part-" + std::to_string(std::random_device{}());
  packTree(testRuntime(), "jdk-test", part, packing);
  std::error_code ec;
  // packTree has closed its writer by now, so the final name only ever refers to a whole archive.
  fs::rename(part, file, ec);
  if (ec) fs::remove(part);
  return file;
}

// A shell command started with its output (and error) readable, and how it ended.
inline FILE* start(const std::string& cmd) { return popen((cmd + " 2>&1").c_str(), "r"); }
// Reads to the end of the output before waiting for the exit; a child with more output than the
// pipe holds would otherwise block and pclose would not return.
inline std::pair<int, std::string> finish(FILE* p) {
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = pclose(p);
  return {WEXITSTATUS(status), out};
}
inline std::pair<int, std::string> run(const std::string& cmd) { return finish(start(cmd)); }

// A file cache of its own in `location`, showing no progress.
inline resolver::FileCache testFileCache(const fs::path& location) {
  resolver::CacheSettings settings;
  settings.location = location;
  return resolver::FileCache(settings, std::make_shared<resolver::ProgressLogger>());
}

// A loopback server holding a Maven repository with the JVM-index module (at
// kIndexVersion and at the launcher's default index version) and the JVM
// archives its index points at: zulu 25.0.4 (tar.gz) and 21.0.8 (zip) hold
// testRuntime(); 25.0.2 is missing from the server, 20.0.1 is cut short,
// 19.0.1 holds an entry with "..", 18.0.1 a link pointing outside; 16.0.1
// names, with no protocol, a folder outside any cache laid out like an
// unpacked JVM.
class JvmTestRepository {
 public:
  static inline const std::string kIndexVersion = "0.0.4-1-test";

  explicit JvmTestRepository(const fs::path& www, std::vector<std::string> indexVersions = {kIndexVersion}) {
    // The server is a member, so it exists before this body runs, and its url() can be written
    // into the index below.
    server.serveDirectory(www, true);
    fs::create_directories(www / "dist");
    fs::copy_file(testRuntimeArchive(Packing::TarGz), www / "dist/zulu25.0.4-linux_x64.tar.gz");
    fs::copy_file(testRuntimeArchive(Packing::Zip), www / "dist/zulu21.0.8-linux_x64.zip");
    std::string runtime = readFile(testRuntimeArchive(Packing::TarGz));
    // Half of a real archive: it starts as valid gzip and breaks off in the middle of the stream.
    writeFile(www / "dist/truncated.tar.gz", runtime.substr(0, runtime.size() / 2));
    writeArchive(www / "dist/escaping.tar.gz", Packing::TarGz,
                 {Entry::dir("jdk/"), Entry::file("jdk/../../escaped", "x")});
    // From inside jdk the link climbs four levels, far above the folder being unpacked.
    writeArchive(www / "dist/linking.tar.gz", Packing::TarGz,
                 {Entry::dir("jdk/"), Entry::symlink("jdk/lib", "../../../../etc")});
    // This folder is never packed; it already looks like a JVM and would be usable if its path
    // were taken for an unpacked archive.
    writeFile(www / "planted/jdk/bin/java", "#!/bin/sh\n");
    std::string dist = server.url() + "/dist/";
    // Each value is an archive type, a plus sign and a URL. The server's address is spliced
    // between the raw string pieces because it is known only at run time.
    std::string index = R"({"zulu": {
        "25.0.2": "tgz+)" +
                        dist + R"(zulu25.0.2-missing.tar.gz",
        "25.0.4": "tgz+)" +
                        dist + R"(zulu25.0.4-linux_x64.tar.gz",
        "21.0.8": "zip+)" +
                        dist + R"(zulu21.0.8-linux_x64.zip",
        "20.0.1": "tgz+)" +
                        dist + R"(truncated.tar.gz",
        "19.0.1": "tgz+)" +
                        dist + R"(escaping.tar.gz",
        "18.0.1": "tgz+)" +
                        dist + R"(linking.tar.gz",
        "16.0.1": "tgz+:)" +
                        (www / "planted").string() + R"("}})";
    for (const std::string& version : indexVersions) {
      std::string base = "io/get-coursier/jvm/indices/index-linux-amd64/" + version + "/index-linux-amd64-" + version;
      // A jar is a zip, so the index module is written with the same writer as the JVM archives;
      // every index version gets the same content.
      writeArchive(www / "repo" / (base + ".jar"), Packing::Zip,
                   {Entry::file("coursier/jvm/indices/v1/linux-amd64.json", index)});
      writeFile(www / "repo" / (base + ".pom"),
                "<project><modelVersion>4.0.0</modelVersion><groupId>io.get-coursier.jvm.indices</groupId>"
                "<artifactId>index-linux-amd64</artifactId><version>" +
                    version + "</version></project>");
    }
    std::string listed;
    for (const std::string& version : indexVersions) listed += "<version>" + version + "</version>";
    // Lists the index versions, which a request such as latest.release needs to choose one.
    writeFile(www / "repo/io/get-coursier/jvm/indices/index-linux-amd64/maven-metadata.xml",
              "<metadata><groupId>io.get-coursier.jvm.indices</groupId><artifactId>index-linux-amd64</artifactId>"
              "<versioning><versions>" +
                  listed + "</versions></versioning></metadata>");
  }
  std::string repository() const { return server.url() + "/repo"; }

  // Public, because tests add routes of their own, which take the place of served files, and count
  // requests.
  zelk::test::TestHttpServer server;
};

}  // namespace resolver::jvm::testing
