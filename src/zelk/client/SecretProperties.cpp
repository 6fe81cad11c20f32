/*
 * Decides by name alone which properties are secret and masks their values in JVM options.
 */
#include "zelk/client/SecretProperties.hpp"

#include <algorithm>
#include <cctype>

#include "base/toolbox/Text.hpp"

namespace zelk::client {

bool SecretProperties::isSecretName(const std::string& name) {
  std::string lower = toolbox::asciiLower(name);
  return lower.find("password") != std::string::npos || lower.find("passwd") != std::string::npos ||
         lower.find("secret") != std::string::npos;
}

std::string SecretProperties::maskedOption(const std::string& option) {
  if (!option.starts_with("-D")) return option;
  size_t equals = option.find('=');
  // "-Dhttp.proxyPassword=abc" has its '=' at index 20, so the name is the 18 characters from
  // index 2 and the result is "-Dhttp.proxyPassword=****".
  if (equals == std::string::npos || !isSecretName(option.substr(2, equals - 2))) return option;
  return option.substr(0, equals + 1) + "****";
}

}  // namespace zelk::client
