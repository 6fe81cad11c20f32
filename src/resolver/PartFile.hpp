#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "resolver/Checksum.hpp"

namespace resolver {

// The hidden ".NAME.part" that a download of NAME is written to, hashed on the
// way, and beside it ".NAME.part.length": the total the server announced, as
// an 8-byte big-endian number, kept while the file is unfinished so that a
// later download can ask for the rest. Writes are unbuffered, so that one that
// fails (a full disk) fails at once and says why.
class PartFile {
 public:
  // For the cached file `local`.
  explicit PartFile(const std::filesystem::path& local);

  const std::filesystem::path& path() const { return path_; }

  struct Unfinished {
    int64_t size, total;
  };
  // What an earlier download left, when the rest can be asked for: a
  // non-empty part, shorter than the total recorded beside it.
  std::optional<Unfinished> unfinished() const;
  // How far the part is, as another process writes it: its size and the
  // recorded total (each 0 when there is none).
  Unfinished seen() const;

  // Starts writing, after the bytes already there (which are hashed first) or
  // from nothing, and records `total` (or forgets the total when unknown).
  bool open(bool append, std::optional<int64_t> total);
  bool write(const char* data, size_t size);
  bool close();
  // Removes the part and its recorded total.
  void remove();
  // Moves the finished part into place as `local` and forgets its total.
  void finish(const std::filesystem::path& local);

  // Why the file could not be written, once it could not.
  const std::optional<std::string>& failure() const { return failure_; }
  std::string sha1() { return sha_.hex(); }
  // The bytes written since open.
  int64_t written() const { return written_; }

 private:
  void failed();

  std::filesystem::path path_, lengthFile_;
  std::ofstream out_;
  std::optional<std::string> failure_;
  Sha1 sha_;
  int64_t written_ = 0;
};

// Whether a partial answer's Content-Range ("bytes 100-199/200") goes on at
// byte `from` of a file of `total` bytes.
bool continuesAt(const std::optional<std::string>& contentRange, int64_t from, int64_t total);

// The whole size that an answer announces: the total of its Content-Range
// for a partial one, else its Content-Length.
std::optional<int64_t> announcedTotal(long status, const std::optional<std::string>& contentLength,
                                      const std::optional<std::string>& contentRange);

}  // namespace resolver
