#include "zelk/api/FormattedValues.hpp"

namespace zelk::api {

Regex Regex::compile(const std::string& source, std::regex::flag_type options) {
  std::string body = source;
  std::regex::flag_type flags = options;
  // std::regex has no inline flags: take a leading "(?flags)" group apart.
  if (body.starts_with("(?")) {
    size_t close = body.find(')');
    std::string inline_ = close == std::string::npos ? "" : body.substr(2, close - 2);
    bool known = !inline_.empty() && inline_.find_first_not_of("im") == std::string::npos;
    if (known) {
      if (inline_.find('i') != std::string::npos) flags |= std::regex::icase;
      if (inline_.find('m') != std::string::npos) flags |= std::regex::multiline;
      body = body.substr(close + 1);
    }
  }
  return Regex{source, std::regex(body, flags)};
}

}  // namespace zelk::api
