/*
 * Gives tests a private folder tree and returns the full path of whatever a helper makes. The
 * helpers take names relative to the root and create missing parent folders first, so one call is
 * enough for a nested link or file.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace zelk::api::testing {

// A fresh folder under the system's temporary folder, spelled by its real path
// and removed with its contents at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp writes the chosen name over the X characters, so it needs a mutable buffer.
    std::string pattern = (std::filesystem::temp_directory_path() / "zelk-api-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    // The temporary folder may itself be reached through a link; without this, comparisons with
    // resolved paths would fail there.
    root_ = std::filesystem::canonical(pattern);
  }
  ~TempFolder() {
    std::error_code ignored;
    // The error_code form reports a failed removal without throwing, which a destructor must not
    // do.
    std::filesystem::remove_all(root_, ignored);
  }
  // A copy would remove the folder while the other object still uses it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path operator/(const std::string& relative) const { return root_ / relative; }

  std::filesystem::path mkdirs(const std::string& relative) const {
    std::filesystem::create_directories(root_ / relative);
    return root_ / relative;
  }
  std::filesystem::path link(const std::string& relative, const std::filesystem::path& target) const {
    std::filesystem::create_directories((root_ / relative).parent_path());
    // The target need not exist, so tests can make dangling links and loops.
    std::filesystem::create_symlink(target, root_ / relative);
    return root_ / relative;
  }
  std::filesystem::path file(const std::string& relative, const std::string& content = "") const {
    std::filesystem::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative) << content;
    return root_ / relative;
  }

 private:
  std::filesystem::path root_;
};

}  // namespace zelk::api::testing
