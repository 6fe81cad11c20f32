/*
 * Decides whether a POM profile's activation holds in a given context. The property, system and
 * JDK conditions that are present must all hold, and an activation without conditions is inactive.
 * Each condition is checked by its own helper, and these share one rule for a leading "!", which
 * negates the comparison of the text after it.
 */
#include "resolver/maven/Activation.hpp"

#include "base/toolbox/Text.hpp"
#include "resolver/maven/VersionConstraint.hpp"

namespace resolver::maven {

using zelk::toolbox::asciiLower;

namespace {

// Applies a leading "!" of `expected` to the match of its remainder.
bool matches(const std::string& expected, const std::function<bool(const std::string&)>& test) {
  if (expected.starts_with("!")) return !test(expected.substr(1));
  return test(expected);
}

bool propertyHolds(const PomActivation::Property& p, const ActivationContext& context) {
  // A negated name asks that the property be unset, and the expected value is then not looked at.
  if (p.name.starts_with("!")) return !context.property(p.name.substr(1)).has_value();
  std::optional<std::string> value = context.property(p.name);
  if (p.value.empty()) return value.has_value();
  // An unset property equals no value, so an expected "!x" holds both when the property is unset
  // and when it has another value.
  return matches(p.value, [&](const std::string& v) { return value && *value == v; });
}

// Expects `family` in lower case. A family not listed here gives false, so its negation holds.
bool isFamily(const std::string& family, const ActivationContext& context) {
  std::string name = asciiLower(context.osName);
  bool windows = name.find("windows") != std::string::npos;
  bool mac = name.find("mac") != std::string::npos;
  if (family == "windows") return windows;
  if (family == "win9x")
    return windows && (name.find("95") != std::string::npos || name.find("98") != std::string::npos ||
                       name.find("me") != std::string::npos || name.find("ce") != std::string::npos);
  if (family == "winnt") return windows && !isFamily("win9x", context);
  if (family == "os/2") return name.find("os/2") != std::string::npos;
  if (family == "netware") return name.find("netware") != std::string::npos;
  if (family == "dos") return context.pathSeparator == ";" && !isFamily("netware", context);
  if (family == "mac") return mac;
  if (family == "tandem") return name.find("nonstop_kernel") != std::string::npos;
  // Mac names count as Unix only when they end in "x": "mac os x" is both "mac" and "unix".
  if (family == "unix")
    return context.pathSeparator == ":" && !isFamily("openvms", context) && (!mac || name.ends_with("x"));
  if (family == "z/os") return name.find("z/os") != std::string::npos || name.find("os/390") != std::string::npos;
  if (family == "os/400") return name.find("os/400") != std::string::npos;
  if (family == "openvms") return name.find("openvms") != std::string::npos;
  return false;
}

bool osHolds(const PomActivation::Os& os, const ActivationContext& context) {
  auto equalTo = [](const std::string& actual) {
    // The lower-cased value is captured by copy, as the lambda is used after equalTo has returned.
    return [actual = asciiLower(actual)](const std::string& v) { return asciiLower(v) == actual; };
  };
  if (!os.name.empty() && !matches(os.name, equalTo(context.osName))) return false;
  if (!os.arch.empty() && !matches(os.arch, equalTo(context.osArch))) return false;
  if (!os.version.empty() && !matches(os.version, equalTo(context.osVersion))) return false;
  if (!os.family.empty() && !matches(os.family, [&](const std::string& f) { return isFamily(asciiLower(f), context); }))
    return false;
  return true;
}

bool jdkHolds(const std::string& jdk, const ActivationContext& context) {
  // Without a known JDK version even a negated condition such as "!1.8" does not hold.
  if (!context.jdkVersion) return false;
  const std::string& actual = *context.jdkVersion;
  return matches(jdk, [&](const std::string& wanted) {
    if (wanted.starts_with("[") || wanted.starts_with("(")) {
      std::optional<VersionConstraint> range = VersionConstraint::parse(wanted);
      // The "!" is already stripped here, so "![1.8,9)" holds for versions outside the range. Text
      // that does not parse as a range matches no version.
      return range && range->interval.contains(Version(actual));
    }
    // "1.8" matches 1.8 and 1.8.0_292, not 1.80
    return actual == wanted ||
           (actual.starts_with(wanted) && !(actual[wanted.size()] >= '0' && actual[wanted.size()] <= '9'));
  });
}

}  // namespace

bool isActive(const PomActivation& activation, const ActivationContext& context) {
  // Tells an activation whose conditions all held from one that gave none.
  bool any = false;
  if (activation.property) {
    any = true;
    if (!propertyHolds(*activation.property, context)) return false;
  }
  if (activation.os) {
    any = true;
    if (!osHolds(*activation.os, context)) return false;
  }
  if (activation.jdk) {
    any = true;
    if (!jdkHolds(*activation.jdk, context)) return false;
  }
  if (activation.file) return false;
  return any;
}

}  // namespace resolver::maven
