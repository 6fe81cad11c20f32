#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zelk::api {

// A relative path: a count of steps up, then names. Its text is one ".." per
// step up, then the names, joined by "/" (the empty relative path is "").
struct RelPath {
  std::vector<std::string> segments;
  int32_t ups = 0;

  // A name must be a single, non-empty segment other than "." and "..";
  // anything else fails with an IllegalArgumentException.
  static void checkSegment(const std::string& name);

  // Parses a relative text: "." dropped, ".." applied, leading ".." counted as
  // steps up. An absolute text fails.
  static RelPath parse(const std::filesystem::path& relative);

  RelPath operator/(const std::string& name) const;
  // `base` without one trailing name per step up, then the names; climbing
  // above the root fails.
  std::filesystem::path appendTo(const std::filesystem::path& base) const;
  std::string toString() const;

  bool operator==(const RelPath&) const = default;
};

// A relative path that never climbs up.
struct SubPath {
  std::vector<std::string> segments;

  // As RelPath::parse; a text that climbs up fails.
  static SubPath parse(const std::filesystem::path& relative);
  std::string toString() const;

  bool operator==(const SubPath&) const = default;
};

// A file object: a path text kept exactly as it was given.
struct File {
  std::string path;
  bool operator==(const File&) const = default;
};

// A URI text of the "file" scheme.
struct Uri {
  std::string text;

  // "file://" and the absolute, percent-encoded path; a folder that exists ends with "/".
  static Uri ofPath(const std::filesystem::path& absolute);
  // The local path the URI names. Fails with an IllegalArgumentException for
  // text that is not a URI, and with a FileSystemNotFoundException for a
  // scheme other than "file".
  std::filesystem::path toPath() const;

  bool operator==(const Uri&) const = default;
};

}  // namespace zelk::api
