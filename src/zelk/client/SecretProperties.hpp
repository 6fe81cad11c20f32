#pragma once

#include <string>

namespace zelk::client {

// Properties that may hold a password (a proxy's, say) are kept off command
// lines and out of the launcher log.
struct SecretProperties {
  // True when the property's name says it holds a password or a secret.
  static bool isSecretName(const std::string& name);
  // A JVM option as the log shows it: a "-Dname=value" of a secret property
  // with its value replaced by "****"; any other option unchanged.
  static std::string maskedOption(const std::string& option);
};

}  // namespace zelk::client
