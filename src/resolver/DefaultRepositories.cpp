/*
 * Works out the repository list to use when none are named, trying each configured source in turn.
 * The text of the variable or property is trimmed, split by `items` and parsed by `fromItems`; the
 * shared configuration's list is already split and goes straight to `fromItems`. The first source
 * that parses is returned as it stands, not merged with a later one, while a source with a bad
 * item falls through to the next.
 */
#include "resolver/DefaultRepositories.hpp"

#include <algorithm>

#include "base/lang/Throwable.hpp"
#include "base/toolbox/Text.hpp"
#include "platform/SystemProperties.hpp"
#include "resolver/CacheSettings.hpp"
#include "resolver/RepositoryParser.hpp"
#include "resolver/SharedConfig.hpp"

namespace resolver {

namespace {

std::vector<Repository> builtIn() { return {ivy2Local(), central()}; }

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The items of a repository list: split at runs of blanks when it has any,
// else at "|"; empty items are dropped.
std::vector<std::string> items(const std::string& value) {
  // One blank anywhere changes the separator for the whole value: "a|b c" gives "a|b" and "c".
  // Callers trim first, since a trailing line end would otherwise turn "a|b" into a single item.
  bool spaced = std::any_of(value.begin(), value.end(), isBlank);
  auto separates = [spaced](char c) { return spaced ? isBlank(c) : c == '|'; };
  std::vector<std::string> result;
  std::string item;
  for (char c : value) {
    if (!separates(c)) {
      item += c;
      continue;
    }
    if (!item.empty()) result.push_back(std::move(item));
    // A moved-from string has unspecified content, so it is cleared before the next item is
    // collected.
    item.clear();
  }
  if (!item.empty()) result.push_back(std::move(item));
  return result;
}

// The repositories of one source, or none (with a warning) when it does not parse.
std::optional<std::vector<Repository>> fromItems(const std::vector<std::string>& texts, const std::string& source,
                                                 std::ostream& warnings) {
  std::vector<Repository> repositories;
  std::vector<std::string> errors;
  for (const std::string& item : texts) {
    // Expanded in place, so "default" can stand before, between or after other items.
    if (item == "default") {
      auto defaults = builtIn();
      repositories.insert(repositories.end(), defaults.begin(), defaults.end());
      continue;
    }
    auto parsed = parseRepository(item);
    if (auto* error = std::get_if<std::string>(&parsed))
      errors.push_back(*error);
    else
      repositories.push_back(std::get<Repository>(parsed));
  }
  // One bad item drops the whole source, including the items that parsed; the loop above runs to
  // its end so that the warning lists every error.
  if (errors.empty()) return repositories;
  warnings << "Ignoring " << source << ", error parsing repositories from it:\n";
  for (const auto& error : errors) warnings << "  " << error << "\n";
  warnings.flush();
  return std::nullopt;
}

std::optional<std::vector<Repository>> fromSource(const std::string& value, const std::string& source,
                                                  std::ostream& warnings) {
  return fromItems(items(value), source, warnings);
}

}  // namespace

std::vector<Repository> defaultRepositories(const platform::Environment& env, std::ostream& warnings) {
  // A blank value counts as unset and is passed over without a warning.
  if (auto it = env.find("COURSIER_REPOSITORIES");
      it != env.end() && !zelk::toolbox::trimAsciiSpace(it->second).empty()) {
    if (auto repositories = fromSource(std::string(zelk::toolbox::trimAsciiSpace(it->second)),
                                       "environment variable COURSIER_REPOSITORIES", warnings))
      return *repositories;
  }
  if (auto property = platform::SystemProperties::get("coursier.repositories");
      property && !zelk::toolbox::trimAsciiSpace(*property).empty()) {
    if (auto repositories = fromSource(std::string(zelk::toolbox::trimAsciiSpace(*property)),
                                       "Java property coursier.repositories", warnings))
      return *repositories;
  }
  // An absent or empty list leads on to the built-in one, also without a warning.
  if (auto listed = readSharedConfig(sharedConfigFile(env)).defaultRepositories; listed && !listed->empty()) {
    if (auto repositories =
            fromItems(*listed, "the repositories.default entry of " + sharedConfigFile(env).string(), warnings))
      return *repositories;
  }
  return builtIn();
}

}  // namespace resolver
