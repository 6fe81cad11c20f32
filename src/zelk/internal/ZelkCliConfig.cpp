#include "zelk/internal/ZelkCliConfig.hpp"

#include <functional>

#include "platform/System.hpp"
#include "zelk/api/JsonFormatters.hpp"
#include "zelk/util/BuildInfo.hpp"

namespace zelk::internal {

namespace {

using Value = OptionParser::Value;
using Reader = OptionParser::Reader;

// One row of the option table: the option and the record field it fills.
struct Field {
  OptionParser::Option option;
  std::function<void(ZelkCliConfig&, Value&&)> assign;
  std::function<Value(const ZelkCliConfig&)> get;

  Field& named(std::string name) {
    option.name = std::move(name);
    return *this;
  }
  Field& letter(char shortName) {
    option.shortName = shortName;
    return *this;
  }
  Field& hidden() {
    option.hidden = true;
    return *this;
  }
  Field& absentFrom(std::function<Value()> value) {
    option.defaultValue = std::move(value);
    return *this;
  }
  Field& absent(Value value) {
    return absentFrom([value = std::move(value)] { return value; });
  }
};

template <class M>
Field field(M ZelkCliConfig::*member, const char* name, Reader reader, std::string help) {
  OptionParser::Option option;
  option.field = name;
  option.help = std::move(help);
  option.reader = std::move(reader);
  return {std::move(option),
          [member](ZelkCliConfig& config, Value&& value) { config.*member = std::get<M>(std::move(value)); },
          [member](const ZelkCliConfig& config) { return Value(config.*member); }};
}

#define ZELK_FIELD(m) &ZelkCliConfig::m, #m

// Help texts of several lines, in the layout their options have always had.
std::string lines(std::initializer_list<const char*> parts, size_t indent) {
  std::string text;
  for (const char* part : parts) text += (text.empty() ? "" : "\n" + std::string(indent, ' ')) + part;
  return text;
}
std::string block(std::initializer_list<const char*> parts) {
  std::string text;
  for (const char* part : parts) text += "\n        " + std::string(part);
  return text + "\n      ";
}

const Value kNone = std::optional<std::string>();
const Value kNoBoolean = std::optional<bool>();

const std::vector<Field>& table() {
  static const std::vector<Field> fields = {
      field(ZELK_FIELD(noDaemon), Reader::flag(), "Run without a long-lived background daemon.").absent(false),
      field(ZELK_FIELD(showVersion), Reader::flag(), "Show zelk version information and exit.")
          .named("version").letter('v').absent(false),
      field(ZELK_FIELD(ringBell), Reader::flag(),
            "Ring the bell once if the run completes successfully, twice if it fails.")
          .named("bell").letter('b').hidden().absent(false),
      field(ZELK_FIELD(ticker), Reader::optionalBoolean(),
            lines({"Enable or disable the ticker log, which provides information on running",
                   "tasks and where each log line came from"},
                  11))
          .absent(kNoBoolean),
      field(ZELK_FIELD(debugLog), Reader::flag(), "Show debug output on STDOUT")
          .named("debug").letter('d').hidden().absent(false),
      field(ZELK_FIELD(keepGoing), Reader::flag(), "Continue build, even after build failures.")
          .letter('k').absent(false),
      field(ZELK_FIELD(extraSystemProperties), Reader::keyValues(), "Define (or overwrite) a system property.")
          .named("define").letter('D').absent(Value(std::map<std::string, std::string>())),
      field(ZELK_FIELD(threadCountRaw), Reader::optionalText(),
            lines({"The number of parallel threads. It can be an integer e.g. `5`",
                   "meaning 5 threads, an expression e.g. `0.5C` meaning",
                   "half as many threads as available cores, or `C-2`",
                   "meaning 2 threads less than the number of cores. `1` disables",
                   "parallelism and `0` (the default) uses 1 thread per core."},
                  11))
          .named("jobs").letter('j').absent(kNone),
      field(ZELK_FIELD(imports), Reader::repeatedText(), "Additional ivy dependencies to load into zelk, e.g. plugins.")
          .named("import").absent(Value(std::vector<std::string>())),
      field(ZELK_FIELD(interactive), Reader::flag(),
            "Alias for now `--no-daemon`. No longer needed for interactive commands since Zelk 1.1.0")
          .letter('i').hidden().absent(false),
      field(ZELK_FIELD(help), Reader::flag(), "Print this help message and exit."),
      field(ZELK_FIELD(helpAdvanced), Reader::flag(),
            "Print a internal or advanced command flags not intended for common usage"),
      field(ZELK_FIELD(watch), Reader::flag(), "Watch and re-run the given tasks when their inputs change.")
          .letter('w').absent(false),
      field(ZELK_FIELD(watchViaFsNotify), Reader::boolean(),
            "Use filesystem based file watching instead of polling based one (defaults to true).")
          .named("notify-watch").hidden().absent(true),
      field(ZELK_FIELD(leftoverArgs), Reader::leftover(), "The name or a query of the tasks(s) you want to build.")
          .named("task").absent(Value(std::vector<std::string>())),
      field(ZELK_FIELD(color), Reader::optionalBoolean(),
            lines({"Toggle colored output; by default enabled only if the console is interactive",
                   "or FORCE_COLOR environment variable is set, and NO_COLOR is not set"},
                  9))
          .absent(kNoBoolean),
      field(ZELK_FIELD(metaLevel), Reader::optionalInt(),
            lines({"Select a meta-level to run the given tasks. Level 0 is the main project in `build.zelk`,",
                   "level 1 the first meta-build in `zelk-build/build.zelk`, etc.",
                   "If negative, -1 means the deepest meta-build (bootstrap build), -2 the second deepest "
                   "meta-build, etc."},
                  11))
          .letter('L').absent(Value(std::optional<int32_t>())),
      field(ZELK_FIELD(allowPositional), Reader::flag(),
            "Allows command args to be passed positionally without `--arg` by default")
          .hidden().absent(false),
      field(ZELK_FIELD(bsp), Reader::flag(),
            "Enable BSP server mode. Typically used by a BSP client when starting the Zelk BSP server.")
          .hidden(),
      field(ZELK_FIELD(bspInstall), Reader::flag(), "Create zelk-bsp.json with Zelk details under .bsp/").hidden(),
      field(ZELK_FIELD(bspWatch), Reader::boolean(),
            "Automatically reload the build when its sources change when running the BSP server (defaults to "
            "true).")
          .hidden().absent(true),
      field(ZELK_FIELD(noBuildLock), Reader::flag(),
            "Evaluate tasks / commands without acquiring an exclusive lock on the Zelk output directory")
          .hidden().absent(false),
      field(ZELK_FIELD(noWaitForBuildLock), Reader::flag(),
            "Do not wait for an exclusive lock on the Zelk output directory to evaluate tasks / commands.")
          .hidden().absent(false),
      field(ZELK_FIELD(offline), Reader::flag(),
            block({"Try to work offline.",
                   "This tells modules that support it to work offline and avoid any access to the internet.",
                   "This is on a best effort basis.",
                   "There are currently no guarantees that modules don't attempt to fetch remote sources."}))
          .hidden().absent(false),
      field(ZELK_FIELD(noFilesystemChecker), Reader::flag(),
            block({"Globally disables the checks that prevent you from reading and writing to disallowed",
                   "files or folders during evaluation. Useful as an escape hatch in case you desperately",
                   "need to do something unusual and you are willing to take the risk"}))
          .hidden().absent(false),
      field(ZELK_FIELD(useFileLocks), Reader::flag(),
            block({"Use traditional file-based locking instead of PID-based locking for the Zelk daemon.",
                   "This removes the chance of race conditions when claiming the lock after a crash, but",
                   "may have issues on some filesystems that do not support lock (e.g. docker mounts on mac)"}))
          .hidden().absent(false),
      field(ZELK_FIELD(tabComplete), Reader::flag(), "Runs Zelk in tab-completion mode").hidden().absent(false),
      field(ZELK_FIELD(home), Reader::path(&api::JsonFormatters::PathTokensReader::read),
            "Unsupported, but kept for compatibility")
          .letter('h').hidden().absentFrom([] { return Value(std::filesystem::path(platform::userHome())); }),
      field(ZELK_FIELD(noServer), Reader::flag(), "Deprecated, use `--no-daemon` instead").hidden().absent(false),
      field(ZELK_FIELD(silent), Reader::flag(), "Unsupported, but kept for compatibility")
          .letter('s').hidden().absent(false),
      field(ZELK_FIELD(disableCallgraph), Reader::flag(), "Unsupported, but kept for compatibility")
          .named("disable-callgraph").hidden().absent(false),
      field(ZELK_FIELD(disablePrompt), Reader::flag(), "Unsupported, but kept for compatibility")
          .hidden().absent(false),
      field(ZELK_FIELD(enableTicker), Reader::optionalBoolean(), "Unsupported, but kept for compatibility")
          .hidden().absent(kNoBoolean),
      field(ZELK_FIELD(remoteCacheLocation), Reader::optionalText(),
            "Remote cache location: a Bazel-remote-protocol HTTP cache URL, or a `file:` URL / path to a local or "
            "shared folder.")
          .named("remote-cache-location").hidden().absent(kNone),
      field(ZELK_FIELD(remoteCacheSalt), Reader::optionalText(),
            "Extra string mixed into the remote cache key, e.g. to keep Mac and Linux builds from sharing entries.")
          .named("remote-cache-salt").hidden().absent(kNone),
      field(ZELK_FIELD(remoteCacheFilter), Reader::optionalText(),
            "Task-selector pattern (e.g. `__.compile`) limiting which tasks use the remote cache.")
          .named("remote-cache-filter").hidden().absent(kNone),
      field(ZELK_FIELD(disableTicker), Reader::flag(), "Deprecated, use `--ticker false` instead").hidden(),
      field(ZELK_FIELD(replayLogs), Reader::flag(), "Replay logs for cached tasks.").absent(false),
  };
  return fields;
}

#undef ZELK_FIELD

std::string textOf(const Value& value) {
  struct Text {
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(const std::optional<bool>& v) const {
      return v ? "Some(" + (*this)(*v) + ")" : "None";
    }
    std::string operator()(const std::optional<int32_t>& v) const {
      return v ? "Some(" + std::to_string(*v) + ")" : "None";
    }
    std::string operator()(const std::optional<std::string>& v) const { return v ? "Some(" + *v + ")" : "None"; }
    std::string operator()(const std::map<std::string, std::string>& m) const {
      std::string text;
      for (const auto& [k, v] : m) text += (text.empty() ? "" : ", ") + k + " -> " + v;
      return "Map(" + text + ")";
    }
    std::string operator()(const std::vector<std::string>& list) const {
      std::string text;
      for (const std::string& item : list) text += (text.empty() ? "" : ", ") + item;
      return "List(" + text + ")";
    }
    std::string operator()(const std::filesystem::path& path) const { return path.string(); }
  };
  return std::visit(Text{}, value);
}

}  // namespace

const OptionParser& ZelkCliConfig::parser() {
  static const OptionParser instance = [] {
    std::vector<OptionParser::Option> options;
    for (const Field& f : table()) options.push_back(f.option);
    return OptionParser(std::move(options), "Zelk Build Tool, version " + util::BuildInfo::zelkVersion().value_or(""),
                        "\nUsage: zelk [options] task [task-options] [+ task ...]\n");
  }();
  return instance;
}

ZelkCliConfig ZelkCliConfig::fromParsedArgs(std::vector<OptionParser::Value> values) {
  ZelkCliConfig config;
  const std::vector<Field>& fields = table();
  for (size_t i = 0; i < fields.size() && i < values.size(); ++i) fields[i].assign(config, std::move(values[i]));
  return config;
}

api::daemon::Result::Of<ZelkCliConfig> ZelkCliConfig::parse(const std::vector<std::string>& args) {
  auto parsed = parser().parse(args);
  std::variant<std::string, ZelkCliConfig> either;
  if (auto* values = std::get_if<std::vector<OptionParser::Value>>(&parsed))
    either = fromParsedArgs(std::move(*values));
  else
    either = std::get<std::string>(std::move(parsed));
  return api::daemon::Result::fromEither(std::move(either));
}

int32_t ZelkCliConfig::noDaemonEnabled() const {
  return static_cast<int32_t>(interactive) + static_cast<int32_t>(noDaemon) + static_cast<int32_t>(noServer);
}

std::string ZelkCliConfig::toString() const {
  std::string text;
  for (const Field& f : table()) text += (text.empty() ? "" : ",") + textOf(f.get(*this));
  return "ZelkCliConfig(" + text + ")";
}

}  // namespace zelk::internal

size_t std::hash<zelk::internal::ZelkCliConfig>::operator()(const zelk::internal::ZelkCliConfig& config) const
    noexcept {
  return std::hash<std::string>()(config.toString());
}
