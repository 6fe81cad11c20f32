#pragma once

#include <string>
#include <string_view>
#include <vector>

// Small text helpers over ASCII. The trims differ in the blanks they strip;
// each name says its set, and callers pick the one their format defines.
namespace zelk::toolbox {

// The text with 'A' to 'Z' turned into 'a' to 'z'; every other byte stays.
std::string asciiLower(std::string_view text);

// Strips " \t\n\v\f\r" at both ends.
std::string_view trimAsciiSpace(std::string_view text);

// Strips the white space of XML, " \t\r\n", at both ends.
std::string_view trimXmlSpace(std::string_view text);

// Strips spaces and tabs at both ends.
std::string_view trimSpaceAndTab(std::string_view text);

// Strips every character up to and including U+0020 (controls and the space)
// at both ends, as the engine's runtime trims its strings.
std::string_view trimControlAndSpace(std::string_view text);

// Every piece between separators: n separators give n + 1 pieces, empty ones
// included.
std::vector<std::string_view> splitAt(std::string_view text, char separator);

// The pieces between separators, without the empty ones at the end.
std::vector<std::string_view> splitDroppingTrailingEmpties(std::string_view text, char separator);

// The pieces between separators, each trimmed by `trim`; pieces that trim to
// nothing are dropped.
std::vector<std::string> splitTrimmedDroppingEmpties(std::string_view text, char separator,
                                                     std::string_view (*trim)(std::string_view));

}  // namespace zelk::toolbox
