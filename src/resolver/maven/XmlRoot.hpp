#pragma once

#include <string>

#include <pugixml.hpp>

namespace resolver::maven {

// Parses `text` into `doc` and returns its root element, which must be
// <rootName>; otherwise a ResolutionError "Malformed <what> <url>: ..." that
// says why and on which line.
pugi::xml_node parseRoot(pugi::xml_document& doc, const std::string& text, const std::string& url, const char* rootName,
                         const char* what);

}  // namespace resolver::maven
