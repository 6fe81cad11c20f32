/*
 * Turns repository texts into resolver repositories, or into one failure gathering the parser's
 * messages.
 */
#include "zelk/util/Jvm.hpp"

#include "resolver/RepositoryParser.hpp"

namespace zelk::util {

using api::daemon::Result;

Result::Of<std::vector<resolver::Repository>> Jvm::reposFromStrings(const std::vector<std::string>& repositories) {
  auto parsed = resolver::parseRepositories(repositories);
  if (auto* ok = std::get_if<std::vector<resolver::Repository>>(&parsed))
    return Result::Success<std::vector<resolver::Repository>>{std::move(*ok)};
  // Errors a and b give "Invalid repository string:\n  a\n  b\n", so the text ends in a line feed.
  std::string error = "Invalid repository string:\n";
  for (const auto& message : std::get<std::vector<std::string>>(parsed)) error += "  " + message + "\n";
  Result::Failure failure;
  failure.error = error;
  return failure;
}

}  // namespace zelk::util
