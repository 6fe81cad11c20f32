#include "zelk/api/JsonFormatters.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "zelk/api/Base64.hpp"
#include "zelk/api/BuildCtx.hpp"
#include "zelk/api/PathSerializer.hpp"
#include "zelk/api/Paths.hpp"

namespace zelk::api {

using json::Json;
using json::ReadContext;
using json::Value;
using Kind = Value::Kind;
using Path = JsonFormatters::Path;

namespace {

const std::string& stringOf(const Value& in, ReadContext& ctx) {
  if (in.kind != Kind::String) ctx.expected(in, "string");
  return in.text;
}

// The object's first member of each name; fails naming every missing one.
std::vector<const Value*> membersOf(const Value& in, ReadContext& ctx, std::initializer_list<const char*> names) {
  if (in.kind != Kind::Object) ctx.expected(in, "dictionary");
  std::vector<const Value*> members;
  std::string missing;
  for (const char* name : names) {
    members.push_back(in.find(name));
    if (!members.back()) missing += (missing.empty() ? "" : ", ") + std::string(name);
  }
  if (!missing.empty()) ctx.fail(in, "missing keys in dictionary: " + missing);
  return members;
}

// Runs a path-library step of a reader; its failure becomes the reader's.
template <class F>
auto pathStep(const Value& in, ReadContext& ctx, F&& step) {
  try {
    return step();
  } catch (const json::AbortException&) {
    throw;
  } catch (const lang::Throwable& failure) {
    ctx.fail(in, failure.message().value_or(failure.toString()));
  }
}

Path absolutePathOf(const Path& platformPath) {
  if (!platformPath.is_absolute())
    throw lang::IllegalArgumentException(platformPath.string() + " is not an absolute path");
  return Paths::normalize(platformPath);
}

template <class T>
JsonFormat<T> stringFormat(std::function<std::string(const T&)> toText, std::function<T(const std::string&)> fromText) {
  return {[toText](const T& v, Json& out) { out = toText(v); },
          [fromText](const Value& in, ReadContext& ctx) {
            const std::string& text = stringOf(in, ctx);
            return pathStep(in, ctx, [&] { return fromText(text); });
          }};
}

int32_t lineNumberOf(const Value& in, ReadContext& ctx) {
  if (in.kind != Kind::Number) ctx.expected(in, "number");
  double d = std::strtod(in.text.c_str(), nullptr);
  if (std::isnan(d)) return 0;
  if (d >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (d <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(std::trunc(d));
}

}  // namespace

const JsonFormat<Path>& JsonFormatters::pathReadWrite() {
  static const JsonFormat<Path> format{
      [](const Path& path, Json& out) { out = PathSerializer::inForce().serializeString(path); },
      [](const Value& in, ReadContext& ctx) {
        const std::string& text = stringOf(in, ctx);
        return pathStep(in, ctx, [&] { return absolutePathOf(PathSerializer::inForce().deserialize(text)); });
      }};
  return format;
}

const JsonFormat<RelPath>& JsonFormatters::relPathRW() {
  static const JsonFormat<RelPath> format = stringFormat<RelPath>(
      [](const RelPath& p) { return p.toString(); },
      [](const std::string& text) { return RelPath::parse(PathSerializer::inForce().deserialize(text)); });
  return format;
}

const JsonFormat<Path>& JsonFormatters::nioPathRW() {
  static const JsonFormat<Path> format = stringFormat<Path>(
      [](const Path& p) { return Uri::ofPath(Paths::normalizeAtRoot(std::filesystem::absolute(p))).text; },
      [](const std::string& text) { return PathSerializer::inForce().deserialize(Uri{text}); });
  return format;
}

const JsonFormat<Regex>& JsonFormatters::regexReadWrite() {
  static const JsonFormat<Regex> format{[](const Regex& r, Json& out) { out = r.source; },
                                        [](const Value& in, ReadContext& ctx) {
                                          const std::string& text = stringOf(in, ctx);
                                          try {
                                            return Regex::compile(text);
                                          } catch (const std::regex_error& e) {
                                            ctx.fail(in, std::string("invalid pattern: ") + e.what());
                                          }
                                        }};
  return format;
}

const JsonFormat<ByteString>& JsonFormatters::bytesReadWrite() {
  static const JsonFormat<ByteString> format{[](const ByteString& b, Json& out) { out = base64Encode(b.bytes); },
                                             [](const Value& in, ReadContext& ctx) {
                                               std::optional<std::string> bytes = base64Decode(stringOf(in, ctx));
                                               if (!bytes) ctx.fail(in, "invalid Base64 text");
                                               return ByteString{std::move(*bytes)};
                                             }};
  return format;
}

const JsonFormat<CommandResult>& JsonFormatters::crFormat() {
  using Chunk = json::Either<ByteString, ByteString>;  // 0: standard output, 1: standard error
  static const JsonFormat<CommandResult> format{
      [](const CommandResult& r, Json& out) {
        std::vector<Chunk> chunks;
        for (const auto& c : r.chunks) chunks.push_back(c.isErr ? Chunk::right(c.bytes) : Chunk::left(c.bytes));
        out = Json::object();
        out["command"] = json::toJson(r.command);
        out["exitCode"] = r.exitCode;
        out["chunks"] = json::toJson(chunks);
      },
      [](const Value& in, ReadContext& ctx) {
        auto members = membersOf(in, ctx, {"command", "exitCode", "chunks"});
        CommandResult result;
        {
          auto scope = ctx.key("command");
          result.command = json::readFrom<std::vector<std::string>>(*members[0], ctx);
        }
        {
          auto scope = ctx.key("exitCode");
          result.exitCode = json::readFrom<int32_t>(*members[1], ctx);
        }
        auto scope = ctx.key("chunks");
        for (const Chunk& c : json::readFrom<std::vector<Chunk>>(*members[2], ctx))
          result.chunks.push_back({c.isRight(), c.isRight() ? c.rightValue() : c.leftValue()});
        return result;
      }};
  return format;
}

const JsonFormat<lang::StackFrame>& JsonFormatters::stackTraceRW() {
  static const JsonFormat<lang::StackFrame> format{
      [](const lang::StackFrame& f, Json& out) {
        out = Json::object();
        out["declaringClass"] = f.declaringClass;
        out["methodName"] = f.methodName;
        out["fileName"] = f.fileName ? Json::array({*f.fileName}) : Json::array();
        out["lineNumber"] = f.lineNumber;
      },
      [](const Value& in, ReadContext& ctx) {
        auto members = membersOf(in, ctx, {"declaringClass", "methodName", "fileName", "lineNumber"});
        lang::StackFrame frame;
        {
          auto scope = ctx.key("declaringClass");
          frame.declaringClass = stringOf(*members[0], ctx);
        }
        {
          auto scope = ctx.key("methodName");
          frame.methodName = stringOf(*members[1], ctx);
        }
        {
          auto scope = ctx.key("fileName");
          const Value& fileName = *members[2];
          if (fileName.kind != Kind::Array) ctx.expected(fileName, "sequence");
          if (!fileName.items.empty()) {
            auto first = ctx.position(0);
            frame.fileName = stringOf(fileName.items[0], ctx);
          }
        }
        auto scope = ctx.key("lineNumber");
        frame.lineNumber = lineNumberOf(*members[3], ctx);
        return frame;
      }};
  return format;
}

const JsonFormat<SubPath>& JsonFormatters::Default::subPathRW() {
  static const JsonFormat<SubPath> format = stringFormat<SubPath>(
      [](const SubPath& p) { return p.toString(); },
      [](const std::string& text) { return SubPath::parse(PathSerializer::inForce().deserialize(text)); });
  return format;
}

const JsonFormat<File>& JsonFormatters::Default::fileRW() {
  static const JsonFormat<File> format =
      stringFormat<File>([](const File& f) { return f.path; }, [](const std::string& text) { return File{text}; });
  return format;
}

const JsonFormat<daemon::internal::Severity>& JsonFormatters::Default::severityRW() {
  using daemon::internal::Severity;
  static const JsonFormat<Severity> format{
      [](const Severity& s, Json& out) { out = s == Severity::Info   ? "info"
                                               : s == Severity::Warn ? "warn"
                                                                     : "error"; },
      [](const Value& in, ReadContext& ctx) {
        const std::string& text = stringOf(in, ctx);
        if (text == "info") return Severity::Info;
        if (text == "warn") return Severity::Warn;
        if (text == "error") return Severity::Error;
        ctx.fail(in, "invalid severity: " + text);
      }};
  return format;
}

const JsonFormat<daemon::Result::Failure::ExceptionInfo>& JsonFormatters::Default::resultFailureExceptionInfoRw() {
  using Info = daemon::Result::Failure::ExceptionInfo;
  static const JsonFormat<Info> format{
      [](const Info& info, Json& out) {
        out = Json::object();
        out["clsName"] = info.clsName;
        out["msg"] = info.msg ? Json(*info.msg) : Json(nullptr);
        out["stack"] = json::toJson(info.stack);
      },
      [](const Value& in, ReadContext& ctx) {
        auto members = membersOf(in, ctx, {"clsName", "msg", "stack"});
        Info info;
        {
          // A null class name reads as absent, which this record holds as the empty text.
          auto scope = ctx.key("clsName");
          info.clsName = json::readFrom<std::optional<std::string>>(*members[0], ctx).value_or("");
        }
        {
          auto scope = ctx.key("msg");
          info.msg = json::readFrom<std::optional<std::string>>(*members[1], ctx);
        }
        auto scope = ctx.key("stack");
        info.stack = json::readFrom<lang::StackTrace>(*members[2], ctx);
        return info;
      }};
  return format;
}

std::variant<std::string, Path> JsonFormatters::PathTokensReader::read(const std::vector<std::string>& tokens) {
  if (tokens.empty()) return std::string("expected a value");
  Path parsed = PathSerializer::inForce().deserialize(tokens.back());
  if (parsed.is_absolute()) return Paths::normalize(std::move(parsed));
  return Paths::resolve(BuildCtx::workspaceRoot(), parsed);
}

}  // namespace zelk::api
