#pragma once

#include <map>
#include <string>

namespace resolver::ivy {

// Fills an Ivy pattern: each "[token]" becomes its value, and an optional part
// "(...)" stays only when every token in it has a non-empty value. A token
// outside an optional part that has no value, or brackets that do not pair,
// is a maven::ResolutionError naming the pattern.
std::string substitute(const std::string& pattern, const std::map<std::string, std::string>& values);

// The folder URL a pattern starts with: its text up to the last "/" before the
// first token or optional part, without that "/" ("file:/h/.ivy2/local" for
// "file:/h/.ivy2/local/[organisation]/..."). Empty when there is none.
std::string patternRoot(const std::string& pattern);

}  // namespace resolver::ivy
