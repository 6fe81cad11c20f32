#pragma once

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "base/lang/StackFrame.hpp"
#include "zelk/api/FormattedValues.hpp"
#include "zelk/api/JsonFormat.hpp"
#include "zelk/api/PathTypes.hpp"
#include "zelk/api/daemon/Result.hpp"
#include "zelk/api/daemon/internal/Severity.hpp"

namespace zelk::api {

// The hand-written JSON formats of shared values. Unlike derived record
// formats they have no defaults: every key is written and every key is
// required. Paths go through the path serializer in force at each use. Each
// of these types' json::Codec is the format below (a platform path, which is
// the same C++ type as an absolute path, has nioPathRW only).
struct JsonFormatters {
  using Path = std::filesystem::path;

  static const JsonFormat<Path>& pathReadWrite();  // absolute path: its text
  static const JsonFormat<RelPath>& relPathRW();
  static const JsonFormat<Path>& nioPathRW();  // platform path: its "file" URI
  static const JsonFormat<Regex>& regexReadWrite();
  static const JsonFormat<ByteString>& bytesReadWrite();  // Base64
  static const JsonFormat<CommandResult>& crFormat();
  static const JsonFormat<lang::StackFrame>& stackTraceRW();

  struct Default {
    static const JsonFormat<SubPath>& subPathRW();
    static const JsonFormat<File>& fileRW();
    static const JsonFormat<daemon::internal::Severity>& severityRW();
    static const JsonFormat<daemon::Result::Failure::ExceptionInfo>& resultFailureExceptionInfoRw();
  };

  // The command-line reader of path options: the last token, parsed by the
  // serializer in force; a relative one is joined onto BuildCtx::workspaceRoot.
  struct PathTokensReader {
    static std::string shortName() { return "path"; }
    static bool allowEmpty() { return false; }
    static bool alwaysRepeatable() { return false; }
    static bool isConstant() { return false; }
    static bool isLeftover() { return false; }
    // An error text or the path; a path that climbs above the root raises the
    // path error instead.
    static std::variant<std::string, Path> read(const std::vector<std::string>& tokens);
  };
};

}  // namespace zelk::api

namespace zelk::json {

#define ZELK_CODEC_OF_FORMAT(Type, format)                                                 \
  template <>                                                                              \
  struct Codec<Type> {                                                                     \
    static void write(const Type& v, Json& out) { format().write(v, out); }                \
    static Type read(const Value& in, ReadContext& ctx) { return format().read(in, ctx); } \
  }

ZELK_CODEC_OF_FORMAT(std::filesystem::path, api::JsonFormatters::pathReadWrite);
ZELK_CODEC_OF_FORMAT(api::RelPath, api::JsonFormatters::relPathRW);
ZELK_CODEC_OF_FORMAT(api::Regex, api::JsonFormatters::regexReadWrite);
ZELK_CODEC_OF_FORMAT(api::ByteString, api::JsonFormatters::bytesReadWrite);
ZELK_CODEC_OF_FORMAT(api::CommandResult, api::JsonFormatters::crFormat);
ZELK_CODEC_OF_FORMAT(lang::StackFrame, api::JsonFormatters::stackTraceRW);
ZELK_CODEC_OF_FORMAT(api::SubPath, api::JsonFormatters::Default::subPathRW);
ZELK_CODEC_OF_FORMAT(api::File, api::JsonFormatters::Default::fileRW);
ZELK_CODEC_OF_FORMAT(api::daemon::internal::Severity, api::JsonFormatters::Default::severityRW);
ZELK_CODEC_OF_FORMAT(api::daemon::Result::Failure::ExceptionInfo,
                     api::JsonFormatters::Default::resultFailureExceptionInfoRw);

#undef ZELK_CODEC_OF_FORMAT

}  // namespace zelk::json
