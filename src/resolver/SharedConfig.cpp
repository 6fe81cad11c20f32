/*
 * Locates a JSON configuration file and turns the parts the resolver uses into a SharedConfig.
 * Both readers load the whole text and pass it to one parser, which looks values up through small
 * helpers that treat a value of the wrong kind as absent. Credentials are the exception: a bad
 * entry is reported on the warning stream with its reason, and the entries around it are kept. No
 * state is held between calls.
 */
#include "resolver/SharedConfig.hpp"

#include <sstream>
#include <variant>

#include "base/json/Value.hpp"
#include "base/lang/Throwable.hpp"
#include "base/toolbox/Files.hpp"
#include "platform/SystemProperties.hpp"
#include "resolver/ResolverFolders.hpp"

namespace resolver {

namespace {

using zelk::json::Value;

// A JSON null counts as a missing key, and a value that is not an object has no members, so
// lookups can be chained without testing the kind first. The result is a pointer and not a copy,
// so the parsed document has to outlive its use.
const Value* member(const Value& object, const char* key) {
  if (object.kind != Value::Kind::Object) return nullptr;
  const Value* found = object.find(key);
  return found && !found->isNull() ? found : nullptr;
}

std::optional<std::string> text(const Value& object, const char* key) {
  const Value* found = member(object, key);
  if (found && found->kind == Value::Kind::String) return found->text;
  return std::nullopt;
}

// Accepts the null that member() returns for a missing key. Items that are not strings are skipped
// without a warning: ["a", 1, "b"] gives "a" and "b".
std::vector<std::string> texts(const Value* list) {
  std::vector<std::string> out;
  if (!list || list->kind != Value::Kind::Array) return out;
  for (const Value& item : list->items)
    if (item.kind == Value::Kind::String) out.push_back(item.text);
  return out;
}

// One credentials entry, or the reason it is left out.
std::variant<DirectCredentials, std::string> credentialsEntry(const Value& entry) {
  if (entry.kind != Value::Kind::Object) return std::string("not an object");
  // The kinds are checked before any value is read, because text() reports a value of the wrong
  // kind as absent: a numeric password would otherwise turn into no password. The messages carry
  // the key alone, so that no secret reaches the warnings.
  for (const char* key : {"host", "user", "password", "realm"}) {
    const Value* found = member(entry, key);
    if (found && found->kind != Value::Kind::String) return "\"" + std::string(key) + "\" is not a string";
  }
  for (const char* key : {"matchHost", "httpsOnly", "passOnRedirect"}) {
    const Value* found = member(entry, key);
    if (found && found->kind != Value::Kind::Boolean) return "\"" + std::string(key) + "\" is not true or false";
  }
  auto host = text(entry, "host");
  if (!host) return std::string("it names no \"host\"");
  // Reads `boolean` without looking at the kind, which relies on the loop above having refused
  // everything but booleans.
  auto flag = [&](const char* key, bool fallback) {
    const Value* found = member(entry, key);
    return found ? found->boolean : fallback;
  };
  DirectCredentials c;
  c.host = *host;
  // A missing user becomes empty text, while a missing password or realm stays unset and can still
  // be told from an empty one.
  c.authentication.user = text(entry, "user").value_or("");
  c.authentication.password = text(entry, "password");
  c.authentication.realm = text(entry, "realm");
  c.authentication.httpsOnly = flag("httpsOnly", false);
  c.authentication.passOnRedirect = flag("passOnRedirect", false);
  c.matchHost = flag("matchHost", true);
  return c;
}

std::vector<DirectCredentials> credentialsList(const Value* list, const std::filesystem::path& file,
                                               std::ostream& warnings) {
  std::vector<DirectCredentials> out;
  if (!list) return out;
  if (list->kind != Value::Kind::Array) {
    warnings << "Warning: ignoring repositories.credentials of " << file.string() << ": not a list" << std::endl;
    return out;
  }
  for (size_t i = 0; i < list->items.size(); ++i) {
    auto entry = credentialsEntry(list->items[i]);
    if (auto* c = std::get_if<DirectCredentials>(&entry))
      out.push_back(std::move(*c));
    else
      warnings << "Warning: ignoring entry " << i + 1 << " of repositories.credentials in " << file.string() << ": "
               << std::get<std::string>(entry) << std::endl;
  }
  return out;
}

std::optional<SharedConfig::Proxy> proxy(const Value* settings) {
  if (!settings) return std::nullopt;
  auto address = text(*settings, "address");
  // Without an address there is no proxy, even when a user or password is given.
  if (!address || address->empty()) return std::nullopt;
  return SharedConfig::Proxy{*address, text(*settings, "user"), text(*settings, "password")};
}

SharedConfig parseSharedConfig(const std::string& content, const std::filesystem::path& file, std::ostream& warnings) {
  Value config;
  try {
    config = zelk::json::parse(content);
  } catch (const zelk::lang::Throwable&) {
    return {};  // not JSON: nothing configured there
  }
  SharedConfig shared;
  if (const Value* repositories = member(config, "repositories")) {
    // Set only when the key holds a list, so "default": [] gives an empty list while a missing key
    // leaves the field unset.
    if (const Value* listed = member(*repositories, "default"); listed && listed->kind == Value::Kind::Array)
      shared.defaultRepositories = texts(listed);
    shared.credentials = credentialsList(member(*repositories, "credentials"), file, warnings);
    shared.mirrors = texts(member(*repositories, "mirrors"));
  }
  shared.httpProxy = proxy(member(config, "httpProxy"));
  return shared;
}

}  // namespace

std::filesystem::path sharedConfigFile(const platform::Environment& env) {
  // An explicit setting is taken as it stands and wins on every platform.
  if (auto configured = resolverSetting(env, "SCALA_CLI_CONFIG", "scala-cli.config")) return *configured;
  std::filesystem::path home = platform::SystemProperties::get("user.home", "/");
  // rfind with position 0 is a prefix test, so "Mac OS X" matches.
  if (platform::SystemProperties::get("os.name", "").rfind("Mac", 0) == 0)
    return home / "Library/Application Support/ScalaCli/secrets/config.json";
  // An empty XDG_DATA_HOME counts as unset; used as a folder, it would make the path relative to
  // the working directory.
  auto xdg = env.find("XDG_DATA_HOME");
  std::filesystem::path data =
      xdg != env.end() && !xdg->second.empty() ? std::filesystem::path(xdg->second) : home / ".local/share";
  return data / "scalacli/secrets/config.json";
}

SharedConfig readSharedConfig(const std::filesystem::path& file, std::ostream& warnings) {
  std::optional<std::string> content = zelk::toolbox::readWholeFile(file);
  return content ? parseSharedConfig(*content, file, warnings) : SharedConfig{};
}

SharedConfig readSharedConfig(const std::filesystem::path& file) {
  std::optional<std::string> content = zelk::toolbox::readWholeFile(file);
  if (!content) return {};
  std::ostringstream dropped;  // made only for a file that exists: a stream costs every command its set-up
  return parseSharedConfig(*content, file, dropped);
}

}  // namespace resolver
