/*
 * Unpacks JVM archives to disk and reads single entries out of zips, through libarchive. Unpacking
 * streams each entry from a reader to a disk writer: placeEntry checks the name and link targets
 * and rewrites them under the destination, then copyData moves the content against a byte bound
 * shared by the whole archive. Once everything is written, the links on disk are resolved as a
 * second check. Failures leave as exceptions: ArchiveException for unreadable input,
 * UnsafeArchiveException for refused content, UnpackWriteException for a system error while
 * writing. Entries already written stay in the destination when one is thrown.
 */
#include "resolver/jvm/Archive.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>
#include <system_error>
#include <vector>

#include "resolver/jvm/JvmErrors.hpp"

namespace resolver::jvm {

namespace fs = std::filesystem;

namespace {

// Frees the handle on every way out, exceptions included; readers and writers need different free
// functions.
struct ReadCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteCloser {
  void operator()(archive* a) const { archive_write_free(a); }
};
using Reader = std::unique_ptr<archive, ReadCloser>;
using Writer = std::unique_ptr<archive, WriteCloser>;

std::string errorOf(archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "unknown error";
}

// Just the formats and filters enabled here are recognised, so a file of another kind fails even
// if libarchive could read it. Plain tar needs no filter of its own.
Reader openArchive(const fs::path& file, ArchiveFormat format) {
  Reader in(archive_read_new());
  if (format == ArchiveFormat::Tar) {
    archive_read_support_format_tar(in.get());
    archive_read_support_filter_gzip(in.get());
    archive_read_support_filter_bzip2(in.get());
    archive_read_support_filter_xz(in.get());
    archive_read_support_filter_zstd(in.get());
  } else {
    // The seekable reader goes by the central directory at the end of the zip, so it needs a real
    // file rather than a stream.
    archive_read_support_format_zip_seekable(in.get());
  }
  if (archive_read_open_filename(in.get(), file.c_str(), 1 << 16) != ARCHIVE_OK)
    throw ArchiveException("Cannot read archive " + file.string() + ": " + errorOf(in.get()));
  return in;
}

std::string entryName(archive_entry* entry) {
  // The UTF-8 form is null when the name cannot be converted; the raw bytes are used then.
  const char* name = archive_entry_pathname_utf8(entry);
  if (!name) name = archive_entry_pathname(entry);
  return name ? name : "";
}

// The segments of a path inside the archive, without "." and empty ones.
// Absent when the path is absolute or climbs with "..".
std::optional<std::vector<std::string>> insideSegments(const std::string& path) {
  // Backslash and drive forms such as "C:" count as absolute too, whatever the platform.
  if (path.starts_with("/") || path.starts_with("\\") || (path.size() >= 2 && path[1] == ':')) return std::nullopt;
  std::vector<std::string> segments;
  size_t start = 0;
  // "./jdk//bin/" gives {"jdk", "bin"}, and "./" gives an empty list, which means the root itself.
  // Any ".." is refused, even in "a/../b", which would end up inside.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string segment = path.substr(start, end - start);
    if (segment == "..") return std::nullopt;
    if (!segment.empty() && segment != ".") segments.push_back(segment);
    start = end + 1;
  }
  return segments;
}

fs::path joined(const fs::path& root, const std::vector<std::string>& segments) {
  fs::path p = root;
  for (const std::string& s : segments) p /= s;
  return p;
}

// Whether a link at `linkSegments` with the relative target `target` stays
// inside the root, reading the target segment by segment.
bool linkStaysInside(const std::vector<std::string>& linkSegments, const std::string& target) {
  if (target.empty() || target.starts_with("/") || target.starts_with("\\") || (target.size() >= 2 && target[1] == ':'))
    return false;
  // A relative target starts from the folder that holds the link, so the link's own name is
  // dropped. linkSegments must not be empty; placeEntry returns earlier for the root.
  std::vector<std::string> at(linkSegments.begin(), linkSegments.end() - 1);
  size_t start = 0;
  while (start <= target.size()) {
    size_t end = target.find('/', start);
    if (end == std::string::npos) end = target.size();
    std::string segment = target.substr(start, end - start);
    // For a link at jdk/lib/a, "../../x" climbs from {"jdk", "lib"} to the root and ends at {"x"},
    // which is accepted; a third ".." finds the list empty and is refused.
    if (segment == "..") {
      if (at.empty()) return false;
      at.pop_back();
    } else if (!segment.empty() && segment != ".") {
      at.push_back(segment);
    }
    start = end + 1;
  }
  return true;
}

[[noreturn]] void refuse(const fs::path& archive, const std::string& why) {
  throw UnsafeArchiveException("Refusing to unpack " + archive.string() + ": " + why);
}

// Points the entry at its place under the destination, after checking that
// it and what it links to stay there. False for the entry of the root itself.
bool placeEntry(archive_entry* entry, const fs::path& archive, const fs::path& destination) {
  std::string name = entryName(entry);
  std::optional<std::vector<std::string>> segments = insideSegments(name);
  if (!segments) refuse(archive, "entry '" + name + "' lies outside the destination");
  if (segments->empty()) return false;
  // A JVM holds files, folders and links; device nodes and pipes have no place in one.
  mode_t type = archive_entry_filetype(entry);
  // An entry with a hard link target passes whatever its file type says, and its target is checked
  // below.
  if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK && !archive_entry_hardlink(entry))
    refuse(archive, "entry '" + name + "' is neither a file, a folder nor a link");
  // The writer gets an absolute path, so the result does not depend on the working directory.
  archive_entry_set_pathname(entry, joined(destination, *segments).c_str());

  if (const char* symlink = archive_entry_symlink(entry)) {
    if (!linkStaysInside(*segments, symlink))
      refuse(archive, "link '" + name + "' points outside the destination (" + symlink + ")");
  }
  if (const char* hardlink = archive_entry_hardlink(entry)) {
    // Unlike a symbolic link, a hard link names its target from the archive's root, so it is
    // checked like an entry name and moved under the destination as well.
    std::optional<std::vector<std::string>> target = insideSegments(hardlink);
    if (!target || target->empty())
      refuse(archive, "link '" + name + "' points outside the destination (" + hardlink + ")");
    archive_entry_set_hardlink(entry, joined(destination, *target).c_str());
  }
  return true;
}

// A failure of the writing side: the system's reason when it gave one (a
// full disk), else a refusal of content that cannot be put in place safely
// (an entry through a link, say).
[[noreturn]] void writeFailed(const fs::path& file, archive* out) {
  int error = archive_errno(out);
  if (error > 0)
    throw UnpackWriteException("Cannot unpack " + file.string() + ": " + errorOf(out) + " (" +
                               std::error_code(error, std::generic_category()).message() + ")");
  refuse(file, errorOf(out));
}

// Copies the entry's content, counting it into `unpacked` against the bound.
void copyData(archive* in, archive* out, const fs::path& file, int64_t& unpacked, int64_t bound) {
  const void* buffer;
  size_t size;
  la_int64_t offset;
  for (;;) {
    int r = archive_read_data_block(in, &buffer, &size, &offset);
    if (r == ARCHIVE_EOF) return;
    if (r != ARCHIVE_OK) throw ArchiveException("Cannot unpack " + file.string() + ": " + errorOf(in));
    // Counts the bytes actually unpacked, not a size that the archive declares, and tests them
    // before the block is written.
    unpacked += static_cast<int64_t>(size);
    if (unpacked > bound) refuse(file, "it unpacks to more than " + std::to_string(bound) + " bytes");
    if (archive_write_data_block(out, buffer, size, offset) != ARCHIVE_OK) writeFailed(file, out);
  }
}

// Links checked one by one can still lead outside together (a link to "."
// beside a link through it to ".."): resolve every link now on disk.
void checkLinksOnDisk(const fs::path& archive, const fs::path& root) {
  fs::path base = fs::canonical(root);
  // The iterator does not follow links to folders by default, so the walk stays in the tree and
  // cannot circle through a link.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (!it->is_symlink()) continue;
    std::string name = it->path().lexically_relative(root).string();
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(it->path(), ec);
    if (ec) refuse(archive, "link '" + name + "' cannot be resolved (" + ec.message() + ")");
    // Compares whole path components, so with base /jvm/17 a link to /jvm/170 is outside, though
    // its text starts the same. The link is inside only if all of base was matched.
    auto [baseEnd, _] = std::mismatch(base.begin(), base.end(), resolved.begin(), resolved.end());
    if (baseEnd != base.end()) refuse(archive, "link '" + name + "' points outside the destination");
  }
}

bool endsWith(const std::string& s, const char* suffix) { return s.ends_with(suffix); }

}  // namespace

ArchiveFormat archiveFormatOf(const std::string& url, const std::string& indexType) {
  // The URL's ending decides before the index type: "jdk.tar.gz" is Tar even if the index says
  // "zip". Where the URL ends in something else, such as a query, the index type settles it.
  // Matching is case-sensitive.
  for (const char* s : {".tar", ".tar.gz", ".tgz", ".tar.bz2", ".tbz2", ".tar.xz", ".txz", ".tar.zst", ".tzst"})
    if (endsWith(url, s)) return ArchiveFormat::Tar;
  if (endsWith(url, ".zip") || endsWith(url, ".jar")) return ArchiveFormat::Zip;
  for (const char* t : {"tar", "tgz", "tbz2", "txz", "tzst"})
    if (indexType == t) return ArchiveFormat::Tar;
  if (indexType == "zip") return ArchiveFormat::Zip;
  throw ArchiveException("Unsupported archive kind of " + url + (indexType.empty() ? "" : " (" + indexType + ")"));
}

void unpackArchive(const fs::path& archive, ArchiveFormat format, const fs::path& destination,
                   const UnpackBounds& bounds) {
  // The destination must exist, or canonical throws. Resolving its own links first matters because
  // the secure symlink option below would otherwise refuse entries whose destination path runs
  // through one.
  fs::path root = fs::canonical(destination);
  Reader in = openArchive(archive, format);
  Writer out(archive_write_disk_new());
  archive_write_disk_set_options(
      out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
  archive_write_disk_set_standard_lookup(out.get());
  archive_entry* entry;
  int64_t entries = 0, unpacked = 0;
  for (;;) {
    int r = archive_read_next_header(in.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    // A warning still leaves a usable entry, so reading goes on; the writer's calls below accept
    // nothing less than ARCHIVE_OK.
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN)
      throw ArchiveException("Cannot unpack " + archive.string() + ": " + errorOf(in.get()));
    // Counted before placement, so entries for the root count towards the bound too. An archive
    // with exactly bounds.entries entries passes.
    if (++entries > bounds.entries)
      refuse(archive, "it holds more than " + std::to_string(bounds.entries) + " entries");
    // The destination already exists, so the root's entry is skipped; the next header call passes
    // over any content it has.
    if (!placeEntry(entry, archive, root)) continue;
    if (archive_write_header(out.get(), entry) != ARCHIVE_OK) writeFailed(archive, out.get());
    copyData(in.get(), out.get(), archive, unpacked, bounds.bytes);
    if (archive_write_finish_entry(out.get()) != ARCHIVE_OK) writeFailed(archive, out.get());
  }
  // Closing applies work the writer puts off, such as folder times, so its result is checked here;
  // the deleter would discard an error.
  if (archive_write_close(out.get()) != ARCHIVE_OK) writeFailed(archive, out.get());
  // Has to come last: a link's final target can depend on entries written after it.
  checkLinksOnDisk(archive, root);
}

std::optional<std::string> readZipEntry(const fs::path& zip, const std::string& name, size_t limit) {
  Reader in = openArchive(zip, ArchiveFormat::Zip);
  archive_entry* entry;
  for (;;) {
    int r = archive_read_next_header(in.get(), &entry);
    if (r == ARCHIVE_EOF) return std::nullopt;
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN)
      throw ArchiveException("Cannot read archive " + zip.string() + ": " + errorOf(in.get()));
    // The stored name must equal name exactly, so "./release" does not answer to "release". The
    // first match is returned.
    if (entryName(entry) != name) continue;
    std::string content;
    char buffer[1 << 16];
    la_ssize_t n;
    while ((n = archive_read_data(in.get(), buffer, sizeof buffer)) > 0) {
      // Tested before appending, so content never grows past limit; exactly limit bytes are
      // accepted.
      if (content.size() + static_cast<size_t>(n) > limit)
        throw ArchiveException(name + " in " + zip.string() + " inflates to more than " + std::to_string(limit) +
                               " bytes");
      content.append(buffer, static_cast<size_t>(n));
    }
    // The loop ends on 0 at the end of the entry and on a negative value for an error; without
    // this test a damaged entry would come back cut short.
    if (n < 0) throw ArchiveException("Cannot read " + name + " in " + zip.string() + ": " + errorOf(in.get()));
    return content;
  }
}

}  // namespace resolver::jvm
