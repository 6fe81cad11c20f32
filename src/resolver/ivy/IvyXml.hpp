#pragma once

#include <string>

#include "resolver/ivy/model/Descriptor.hpp"

namespace resolver::ivy {

// Reads an ivy.xml: its <info>, <configurations>, <publications> and
// <dependencies> (with their artifacts and excludes, and the excludes that
// apply to all of them). `url` names the file in errors, which are
// maven::ResolutionError "Malformed ivy.xml <url>: ...".
Descriptor parseIvyXml(const std::string& text, const std::string& url);

// "a, b ,c" as {"a", "b", "c"}; empty pieces are left out.
std::vector<std::string> splitList(const std::string& text, char separator = ',');

}  // namespace resolver::ivy
