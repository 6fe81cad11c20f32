/*
 * Turns the text given for a repository into a MavenRepository, an IvyRepository or an error text.
 * parseRepository tries the readings in a fixed order: short name, "ivy:" pattern, URL, folder
 * path. The order matters, because urlError would find no protocol in "central" and an unknown one
 * in "ivy:". Errors about URLs and paths are put through maskedCredentials first, as the text may
 * hold a password.
 */
#include "resolver/RepositoryParser.hpp"

#include <cctype>
#include <filesystem>
#include <set>

#include "base/toolbox/Text.hpp"
#include "platform/SystemProperties.hpp"
#include "resolver/Url.hpp"

namespace resolver {

namespace {

using platform::SystemProperties;

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Checks a URL the way the JVM's URL class does; the error is its message.
std::optional<std::string> urlError(const std::string& url) {
  size_t colon = url.find(':');
  // What stands before the first colon is a scheme only if it starts with a letter and goes on
  // with letters, digits, "+", "-" or ".". So "foo/bar:baz" has no protocol, while
  // "localhost:8080/x" has the unknown protocol "localhost".
  bool hasScheme = colon != std::string::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(url[0]));
  for (size_t i = 0; hasScheme && i < colon; ++i) {
    char c = url[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') hasScheme = false;
  }
  if (!hasScheme) return "no protocol: " + url;
  static const std::set<std::string> known = {"file", "ftp", "http", "https", "jar", "jmod", "jrt", "mailto"};
  std::string scheme = zelk::toolbox::asciiLower(url.substr(0, colon));
  if (!known.count(scheme)) return "unknown protocol: " + scheme;
  return std::nullopt;
}

std::string masked(const std::string& text) { return maskedCredentials(text); }

// The reason is masked as well, because for a missing protocol it repeats the whole URL.
std::string parseError(const std::string& url, const std::string& reason) {
  return "Error parsing URL " + masked(url) + " (" + masked(reason) + ")";
}

std::string stripTrailingSlash(std::string root) {
  while (!root.empty() && root.back() == '/') root.pop_back();
  return root;
}

// A URL's credentials move into the repository's authentication.
MavenRepository mavenFromUrl(const std::string& url) {
  // The root must not keep the user information, since describe returns it for messages.
  MavenRepository repository{stripTrailingSlash(withoutUserInfo(url)), std::nullopt};
  auto parts = splitUrl(url);
  if (parts && !parts->userInfo.empty()) {
    Authentication auth;
    size_t colon = parts->userInfo.find(':');
    // The first colon ends the user, so a password may contain more of them. Without a colon the
    // whole text is the user and the password stays unset, while "me:" sets an empty password.
    auth.user = parts->userInfo.substr(0, colon);
    if (colon != std::string::npos) auth.password = parts->userInfo.substr(colon + 1);
    // Credentials that are not optional go out with the first request instead of waiting for a
    // refusal.
    auth.optional = false;
    auth.httpsOnly = parts->scheme != "http";
    repository.authentication = auth;
  }
  return repository;
}

// "${name}" and "${name-default}" are system properties.
std::variant<std::string, std::string> substituteProperties(const std::string& pattern) {
  std::string out;
  std::vector<std::string> missing;
  size_t last = 0;
  // The search goes on behind the closing brace in the pattern, not in the output, so a "${"
  // inside a property's value is not expanded again.
  for (size_t open = pattern.find("${"); open != std::string::npos; open = pattern.find("${", last)) {
    size_t close = pattern.find('}', open + 2);
    // A "${" that is never closed stays in the text as it is.
    if (close == std::string::npos) break;
    out.append(pattern, last, open - last);
    std::string name = pattern.substr(open + 2, close - open - 2);
    std::optional<std::string> fallback;
    // The first dash ends the name: "${repo.dir-/opt/my-repo}" asks for "repo.dir" and falls back
    // to "/opt/my-repo". An empty default, as in "${x-}", still counts as one, so the property is
    // not reported as missing.
    if (size_t dash = name.find('-'); dash != std::string::npos) {
      fallback = name.substr(dash + 1);
      name = name.substr(0, dash);
    }
    auto value = SystemProperties::get(name);
    if (!value) value = fallback;
    // The loop goes on after a missing property so that one error can list them all.
    if (!value) missing.push_back(name);
    out += value.value_or("");
    last = close + 1;
  }
  out.append(pattern, last);
  if (!missing.empty()) {
    std::string names;
    for (const auto& m : missing) names += (names.empty() ? "" : ", ") + m;
    // Both alternatives are strings, so the result has to be built by index, and callers have to
    // test index() to tell an error from a pattern.
    return std::variant<std::string, std::string>(std::in_place_index<1>, "Property(ies) not found: " + names);
  }
  return std::variant<std::string, std::string>(std::in_place_index<0>, out);
}

std::string replacedAll(std::string text, const std::string& from, const std::string& to) {
  // Going on behind the inserted text keeps the loop finite even if the replacement contains the
  // text searched for.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The part of a pattern before its first variable or optional part.
std::string constantPrefix(const std::string& pattern) { return pattern.substr(0, pattern.find_first_of("[(")); }

std::variant<Repository, std::string> parseIvy(const std::string& ivyText) {
  size_t bar = ivyText.find('|');
  // Only the first bar separates the two patterns. Without one, substr takes the whole text and
  // metadataPattern stays unset.
  std::vector<std::string> patterns = {ivyText.substr(0, bar)};
  if (bar != std::string::npos) patterns.push_back(ivyText.substr(bar + 1));
  for (auto& p : patterns) {
    auto substituted = substituteProperties(p);
    if (substituted.index() == 1) return std::get<1>(substituted);
    // Properties are substituted first, so a property's value may itself contain
    // "[defaultPattern]".
    p = replacedAll(std::get<0>(substituted), "[defaultPattern]", kIvyDefaultPattern);
    if (auto error = urlError(constantPrefix(p))) return parseError(constantPrefix(p), *error);
  }
  IvyRepository repository;
  repository.pattern = patterns[0];
  if (patterns.size() > 1) repository.metadataPattern = patterns[1];
  return Repository(repository);
}

// The base has to end with a slash, because the default pattern starts directly with
// "[organisation]".
IvyRepository ivyUnder(const std::string& base) {
  IvyRepository repository;
  repository.pattern = base + kIvyDefaultPattern;
  return repository;
}

// Names are matched exactly, including case. No match is not an error: parseRepository then tries
// the other readings.
std::optional<Repository> named(const std::string& text) {
  if (text == "ivy2local" || text == "ivy2Local") return ivy2Local();
  if (text == "ivy2cache" || text == "ivy2Cache") return ivy2Cache();
  if (text == "m2Local" || text == "m2local") return m2Local();
  if (text == "central") return central();
  auto maven = [](std::string root) { return Repository(MavenRepository{std::move(root), std::nullopt}); };
  auto suffix = [&](const std::string& prefix) { return text.substr(prefix.size()); };
  if (startsWith(text, "central:")) return maven("https://central.sonatype.com/repository/" + suffix("central:"));
  if (startsWith(text, "sonatype:"))
    return maven("https://oss.sonatype.org/content/repositories/" + suffix("sonatype:"));
  if (startsWith(text, "sonatype-s01:"))
    return maven("https://s01.oss.sonatype.org/content/repositories/" + suffix("sonatype-s01:"));
  if (startsWith(text, "bintray:")) {
    std::string id = suffix("bintray:");
    // An id without a slash gets the "maven" repository: "bintray:foo" ends in "foo/maven", while
    // "bintray:foo/bar" keeps "foo/bar".
    return maven("https://dl.bintray.com/" + id + (text.find('/') == std::string::npos ? "/maven" : ""));
  }
  if (startsWith(text, "bintray-ivy:")) return ivyUnder("https://dl.bintray.com/" + suffix("bintray-ivy:") + "/");
  // This test must stay ahead of the plain "typesafe:" one, which matches these texts too:
  // "typesafe:ivy-releases" has the Ivy layout, "typesafe:releases" the Maven layout.
  if (startsWith(text, "typesafe:ivy-"))
    return ivyUnder("https://repo.typesafe.com/typesafe/ivy-" + suffix("typesafe:ivy-") + "/");
  if (startsWith(text, "typesafe:")) return maven("https://repo.typesafe.com/typesafe/" + suffix("typesafe:"));
  if (startsWith(text, "sbt-maven:")) return maven("https://repo.scala-sbt.org/scalasbt/maven-" + suffix("sbt-maven:"));
  if (startsWith(text, "sbt-plugin:"))
    return ivyUnder("https://repo.scala-sbt.org/scalasbt/sbt-plugin-" + suffix("sbt-plugin:") + "/");
  if (text == "scala-integration" || text == "scala-nightlies")
    return maven("https://scala-ci.typesafe.com/artifactory/scala-integration");
  if (text == "jitpack") return maven("https://jitpack.io");
  if (text == "clojars") return maven("https://repo.clojars.org");
  if (text == "jcenter") return maven("https://jcenter.bintray.com");
  if (text == "google") return maven("https://maven.google.com");
  if (text == "gcs") return maven("https://maven-central.storage-download.googleapis.com/maven2");
  if (text == "gcs-eu") return maven("https://maven-central-eu.storage-download.googleapis.com/maven2");
  if (text == "gcs-asia") return maven("https://maven-central-asia.storage-download.googleapis.com/maven2");
  if (startsWith(text, "apache:"))
    return maven("https://repository.apache.org/content/repositories/" + suffix("apache:"));
  return std::nullopt;
}

}  // namespace

std::variant<Repository, std::string> parseRepository(const std::string& text) {
  if (auto repository = named(text)) return *repository;
  if (startsWith(text, "ivy:")) return parseIvy(text.substr(4));
  auto error = urlError(text);
  if (!error) return Repository(mavenFromUrl(text));
  // A path to a folder (or to nothing yet) stands for that folder's file: URL.
  if (text.find('/') != std::string::npos && error->rfind("no protocol", 0) == 0) {
    // Only text without a protocol is taken as a path; one with an unknown protocol, such as
    // "foo:/bar", stays an error. With an error_code, status does not throw on a path it cannot
    // examine.
    std::error_code ec;
    auto status = std::filesystem::status(text, ec);
    bool exists = std::filesystem::exists(status);
    if (exists && !std::filesystem::is_directory(status))
      return parseError(text, *error) + ", and " + masked(text) + " not a directory";
    // Normalizing resolves "." and ".." in the text alone, without following links. With /work as
    // the current directory, "./repo/" becomes "file:/work/repo".
    std::string absolute = std::filesystem::absolute(text).lexically_normal().string();
    return Repository(MavenRepository{stripTrailingSlash("file:" + absolute), std::nullopt});
  }
  return parseError(text, *error);
}

std::variant<std::vector<Repository>, std::vector<std::string>> parseRepositories(
    const std::vector<std::string>& texts) {
  std::vector<Repository> repositories;
  std::vector<std::string> errors;
  for (const auto& text : texts) {
    auto parsed = parseRepository(text);
    if (auto* error = std::get_if<std::string>(&parsed))
      errors.push_back(*error);
    else
      repositories.push_back(std::get<Repository>(parsed));
  }
  // A single error discards the repositories that did parse, so a caller does not go on with a
  // partial list.
  if (!errors.empty()) return errors;
  return repositories;
}

std::string maskedCredentials(const std::string& text) {
  // "[scheme//]user:password@" at the start: the password is masked.
  auto masked = [&text](size_t userStart) -> std::optional<std::string> {
    // The user name ends at the first of these characters, and only a colon there can introduce a
    // password, so "host/a:b@c" is left alone.
    size_t colon = text.find_first_of("/:@", userStart);
    if (colon == std::string::npos || text[colon] != ':') return std::nullopt;
    // The password must be non-empty and run up to an "@". "//me:pw@host" becomes
    // "//me:****@host", while "host:8080/x" meets the slash first and is not changed.
    size_t at = text.find_first_of("/@", colon + 1);
    if (at == std::string::npos || text[at] != '@' || at == colon + 1) return std::nullopt;
    return text.substr(0, colon + 1) + "****" + text.substr(at);
  };
  size_t slash = text.find_first_of("/@");
  if (slash != std::string::npos && text[slash] == '/' && text.compare(slash, 2, "//") == 0)
    if (auto result = masked(slash + 2)) return *result;
  // Text without a "//", such as "me:pw@host", is tried from its start, and is returned unchanged
  // if no password is found there either.
  return masked(0).value_or(text);
}

}  // namespace resolver
