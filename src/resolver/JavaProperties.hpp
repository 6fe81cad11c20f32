#pragma once

#include <map>
#include <string>

namespace resolver {

// Reads the text of a Java properties file: "key=value", "key: value" or
// "key value" lines, "#" and "!" comments, backslash continuations and escapes.
// A repeated key keeps its last value.
std::map<std::string, std::string> parseJavaProperties(const std::string& text);

}  // namespace resolver
