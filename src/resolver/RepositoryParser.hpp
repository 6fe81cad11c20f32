#pragma once

#include <string>
#include <variant>
#include <vector>

#include "resolver/Repository.hpp"

namespace resolver {

// Parses one repository text: a short name ("central", "ivy2Local",
// "sonatype:releases", "jitpack", ...), "ivy:PATTERN[|METADATA_PATTERN]", or a
// URL (credentials in it become the repository's own). The error is a text
// such as "Error parsing URL foo (no protocol: foo)".
std::variant<Repository, std::string> parseRepository(const std::string& text);

// Parses every text; on any failure, every error in input order.
std::variant<std::vector<Repository>, std::vector<std::string>> parseRepositories(
    const std::vector<std::string>& texts);

// The repository text with the password of its user information hidden, for
// texts that reach the terminal or the launcher's log.
std::string maskedCredentials(const std::string& text);

}  // namespace resolver
