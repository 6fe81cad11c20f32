/*
 * Sorts an error code into a typed file-system exception. The comparisons use portable std::errc
 * conditions, so system-specific codes that map to the same condition take the same branch.
 */
#include "base/lang/FileErrors.hpp"

#include <cerrno>

#include "base/lang/Throwable.hpp"

namespace zelk::lang {

void throwFileError(const std::filesystem::path& path, std::error_code error) {
  std::string message = path.string() + ": " + error.message();
  if (error == std::errc::no_such_file_or_directory) throw lang::NoSuchFileException(message);
  if (error == std::errc::file_exists) throw lang::FileAlreadyExistsException(message);
  if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
    throw lang::AccessDeniedException(message);
  if (error == std::errc::directory_not_empty) throw lang::DirectoryNotEmptyException(message);
  // Any other code keeps its path and reason.
  throw lang::FileSystemException(message);
}

}  // namespace zelk::lang
