#pragma once

#include <string_view>

#include "base/toolbox/Text.hpp"

namespace zelk::toolbox {

// Whether an os.name value names Windows: it starts with "windows", in any case.
inline bool isWindowsName(std::string_view osName) { return asciiLower(osName).starts_with("windows"); }

}  // namespace zelk::toolbox
