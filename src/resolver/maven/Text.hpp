/*
 * Two inline string helpers: one strips surrounding blanks, the other lowers ASCII letters
 * whatever the locale.
 */
#pragma once

#include <string>

namespace resolver::maven {

inline std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  // Blank input must leave here, because substr throws when it starts at npos.
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

inline std::string lowerCase(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace resolver::maven
