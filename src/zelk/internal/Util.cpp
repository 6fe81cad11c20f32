/*
 * Reads build header text into a key map, prepares the environment for interpolation, and looks up
 * boolean header keys. Header text passes through the YAML reader into a JSON value and then into
 * the map. Problems on that way are thrown inside, turned into a failure result by parseYaml0, and
 * thrown again as a ZelkException by readHeaderMap. The header map and the environment are each
 * served through a last-value holder shared by the whole process, so callers get shared pointers
 * to constant maps.
 */
#include "zelk/internal/Util.hpp"

#include <cctype>
#include <optional>

#include "base/lang/LastValue.hpp"
#include "base/lang/NeverDestroyed.hpp"
#include "base/toolbox/Text.hpp"
#include "platform/Files.hpp"
#include "platform/System.hpp"
#include "zelk/api/BuildCtx.hpp"
#include "zelk/api/NonFatal.hpp"
#include "zelk/api/PathRef.hpp"
#include "zelk/api/PathTypes.hpp"
#include "zelk/api/daemon/ZelkException.hpp"
#include "zelk/constants/BuildInfo.hpp"
#include "zelk/constants/Util.hpp"
#include "zelk/internal/HeaderYaml.hpp"

namespace zelk::internal {

using api::daemon::Result;

namespace {

// A header value that the header-map reader rejects.
struct Rejection {
  std::string path;
  std::string message;
  // Position of the rejected value, handed on as the failure's index.
  size_t index;
};

std::string expectedGot(const char* expected, const json::Value& got) {
  return std::string("expected ") + expected + " got " + json::kindName(got.kind);
}

// An object, or an array of [key, value] pairs.
Util::HeaderMap toHeaderMap(const json::Value& root) {
  Util::HeaderMap header;
  if (root.kind == json::Value::Kind::Object) {
    // Assigning through operator[] lets a later duplicate key replace the earlier one; the pair
    // form below does the same.
    for (size_t i = 0; i < root.items.size(); ++i) header[root.keys[i]] = root.items[i];
    return header;
  }
  if (root.kind != json::Value::Kind::Array) throw Rejection{"$", expectedGot("map or sequence", root), root.index};
  for (size_t i = 0; i < root.items.size(); ++i) {
    const json::Value& pair = root.items[i];
    // Paths count from zero: when the second pair has a number as its key, the rejection names
    // "$[1][0]".
    std::string at = "$[" + std::to_string(i) + "]";
    if (pair.kind != json::Value::Kind::Array) throw Rejection{at, expectedGot("sequence", pair), pair.index};
    if (pair.items.size() != 2) throw Rejection{at, "expected sequence of two elements", pair.index};
    const json::Value& key = pair.items[0];
    if (key.kind != json::Value::Kind::String) throw Rejection{at + "[0]", expectedGot("string", key), key.index};
    header[key.text] = pair.items[1];
  }
  return header;
}

// Without a position the default index turns into -1 in the failure's int32_t field.
Result::Failure failure(std::string error, std::optional<std::filesystem::path> path = std::nullopt,
                        size_t index = static_cast<size_t>(-1)) {
  Result::Failure f;
  f.error = std::move(error);
  f.path = std::move(path);
  f.index = static_cast<int32_t>(index);
  return f;
}

json::Value emptyObject(size_t index) {
  json::Value object;
  object.kind = json::Value::Kind::Object;
  object.index = index;
  return object;
}

}  // namespace

Result::Of<Util::HeaderMap> Util::parseYaml0(const std::string& fileName, const std::string& text) {
  // Worked out before the try block, so an exception from finding the workspace root reaches the
  // caller instead of becoming a failure result.
  std::string headerFile = (api::BuildCtx::workspaceRoot() / fileName).string();
  try {
    std::optional<json::Value> document = HeaderYaml::readFirstDocument(text);
    // A text with no document and a document that is just null both count as a header without
    // keys, not as an error.
    if (!document) return Result::Success<HeaderMap>{toHeaderMap(emptyObject(0))};
    if (document->isNull()) return Result::Success<HeaderMap>{toHeaderMap(emptyObject(document->index))};
    return Result::Success<HeaderMap>{toHeaderMap(*document)};
  } catch (const YamlSyntaxException& e) {
    // With a position, file and index travel in their own fields and the error stays the bare
    // problem text; without one, the file name has to go into the text.
    if (e.position()) return failure(e.problemText(), headerFile, e.position()->index);
    return failure("Failed parsing build header in " + headerFile + ": " + e.toString());
  } catch (const Rejection& r) {
    return failure("Failed de-serializing config key " + r.path + ": " + r.message, headerFile, r.index);
  } catch (const std::bad_alloc&) {
    // Must stand before the catch-all, so that running out of memory is not reported as a bad
    // header.
    throw;
  } catch (...) {
    lang::Thrown raised = lang::Thrown::current();
    // YamlComposeException has no clause of its own, so one that arrives here is handled by this
    // general path; fatal exceptions are thrown on.
    if (!api::NonFatal::isNonFatal(raised)) throw;
    return failure(headerFile + " Failed de-serializing config key $ " + raised->message().value_or("null"));
  }
}

namespace {

using HeaderKey = std::string;
using EnvKey = std::pair<std::shared_ptr<const platform::Environment>, std::string>;
constinit lang::NeverDestroyed<lang::LastValue<HeaderKey, Util::HeaderMap>> keptHeader;
constinit lang::NeverDestroyed<lang::LastValue<EnvKey, Util::Env>> keptEnv;
constinit lang::LastValue<HeaderKey, Util::HeaderMap>& lastHeader = keptHeader.value;
constinit lang::LastValue<EnvKey, Util::Env>& lastEnv = keptEnv.value;

}  // namespace

std::shared_ptr<const Util::HeaderMap> Util::readHeaderMap(const std::string& text) {
  return lastHeader.get(text, [&] {
    // The name passed here is only a label for the file in messages; of a failure, just the error
    // text survives into the exception, not its path or index.
    Result::Of<HeaderMap> result = parseYaml0("build header", text);
    if (const auto* failure = std::get_if<Result::Failure>(&result))
      throw api::daemon::ZelkException("Failed parsing build header: " + failure->error);
    return std::get<Result::Success<HeaderMap>>(std::move(result)).value;
  });
}

std::shared_ptr<const Util::Env> Util::envForInterpolation(const std::filesystem::path& workDir) {
  std::shared_ptr<const platform::Environment> processEnv = platform::environmentSnapshot();
  std::filesystem::path absolute = api::PathRef::toAbsNioPath(workDir);
  // The pointer in the key compares by address, so a new snapshot object counts as a change even
  // if its contents are equal.
  return lastEnv.get({processEnv, absolute.string()}, [&] {
    Env env = *processEnv;
    // These assignments replace variables of the same name inherited from the process, PWD among
    // them.
    env["PWD"] = absolute.string();
    env["PWD_URI"] = api::Uri::ofPath(absolute).text;
    env["WORKSPACE"] = absolute.string();
    env["ZELK_VERSION"] = constants::BuildInfo::zelkVersion().value_or("");
    env["ZELK_BIN_PLATFORM"] = constants::BuildInfo::zelkBinPlatform().value_or("");
    return env;
  });
}

namespace {

// "true" and "false" in any letter case; null reads as no value.
std::optional<bool> readHeaderBoolean(const json::Value& in, json::ReadContext& ctx) {
  if (in.isNull()) return std::nullopt;
  // The code below relies on this call not returning for a non-string, and the function has no
  // return after the final fail.
  if (in.kind != json::Value::Kind::String) ctx.expected(in, "boolean");
  std::string lower = toolbox::asciiLower(in.text);
  if (lower == "true") return true;
  if (lower == "false") return false;
  ctx.fail(in, "expected boolean got string \"" + in.text + "\"");
}

}  // namespace

bool Util::readBooleanFromBuildHeader(const std::filesystem::path& workDir, const std::string& key,
                                      const std::vector<std::string>& fileNames) {
  // Keeps the derived writer and swaps in the reader above, which takes the words as text in any
  // letter case.
  static const api::JsonFormat<std::optional<bool>> format{api::JsonFormat<std::optional<bool>>::derived().write,
                                                           &readHeaderBoolean};
  for (const std::string& name : fileNames) {
    std::filesystem::path file = workDir / name;
    if (!platform::existsFollowingLinks(file)) continue;
    std::string header = constants::Util::readBuildHeader(file, file.filename().string(), false);
    // The first existing file decides alone: if it lacks the key, the result is false and later
    // names are not tried.
    return parseBuildHeaderValue<std::optional<bool>>(header, key, std::nullopt, format).value_or(false);
  }
  return false;
}

}  // namespace zelk::internal
