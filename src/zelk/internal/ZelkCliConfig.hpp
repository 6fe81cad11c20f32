#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "zelk/api/daemon/Result.hpp"
#include "zelk/internal/OptionParser.hpp"

namespace zelk::internal {

// The launcher's command line, `zelk [options] task [task-options] [+ task ...]`:
// one field per named option and the leftover task arguments, in the order of
// the option table. The launcher itself acts only on bsp, bspInstall,
// useFileLocks and noDaemonEnabled(); the rest describe the command line.
struct ZelkCliConfig {
  bool noDaemon = false;
  bool showVersion = false;
  bool ringBell = false;
  std::optional<bool> ticker;
  bool debugLog = false;
  bool keepGoing = false;
  std::map<std::string, std::string> extraSystemProperties;
  std::optional<std::string> threadCountRaw;
  std::vector<std::string> imports;
  bool interactive = false;
  bool help = false;
  bool helpAdvanced = false;
  bool watch = false;
  bool watchViaFsNotify = true;
  std::vector<std::string> leftoverArgs;
  std::optional<bool> color;
  std::optional<int32_t> metaLevel;
  bool allowPositional = false;
  bool bsp = false;
  bool bspInstall = false;
  bool bspWatch = true;
  bool noBuildLock = false;
  bool noWaitForBuildLock = false;
  bool offline = false;
  bool noFilesystemChecker = false;
  bool useFileLocks = false;
  bool tabComplete = false;
  std::filesystem::path home;
  bool noServer = false;
  bool silent = false;
  bool disableCallgraph = false;
  bool disablePrompt = false;
  std::optional<bool> enableTicker;
  std::optional<std::string> remoteCacheLocation;
  std::optional<std::string> remoteCacheSalt;
  std::optional<std::string> remoteCacheFilter;
  bool disableTicker = false;
  bool replayLogs = false;

  bool operator==(const ZelkCliConfig&) const = default;

  // "ZelkCliConfig(" + the field texts separated by "," + ")".
  std::string toString() const;

  // How many of interactive, noDaemon and noServer are set (0 to 3).
  int32_t noDaemonEnabled() const;

  // The record, or a failure whose error is the parser's report. Never throws
  // for any argument list.
  static api::daemon::Result::Of<ZelkCliConfig> parse(const std::vector<std::string>& args);

  // The parser of the option table, built once on first use.
  static const OptionParser& parser();

  // Builds the record from the converted values, in field order.
  static ZelkCliConfig fromParsedArgs(std::vector<OptionParser::Value> values);
};

}  // namespace zelk::internal

template <>
struct std::hash<zelk::internal::ZelkCliConfig> {
  size_t operator()(const zelk::internal::ZelkCliConfig& config) const noexcept;
};
