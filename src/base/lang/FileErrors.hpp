#pragma once

#include <filesystem>
#include <system_error>

namespace zelk::lang {

// Raises the file-system failure for `error` on `path`: NoSuchFileException,
// FileAlreadyExistsException, AccessDeniedException, DirectoryNotEmptyException
// or FileSystemException, with the path and the reason as message.
[[noreturn]] void throwFileError(const std::filesystem::path& path, std::error_code error);

}  // namespace zelk::lang
