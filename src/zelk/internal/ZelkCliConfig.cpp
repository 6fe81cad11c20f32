/*
 * Defines the command line as one constant table whose rows pair an option's description with
 * functions that write and read one field of the config record. Parsing hands the descriptions to
 * OptionParser, which returns either an error text or a list of values, and the values are then
 * stored row by row. Matching is purely by position, so the option array, the value list and the
 * table must keep the same order. The printed form walks the same table, and the hash is taken
 * from that printed form, so a new row takes part in all of them.
 */
#include "zelk/internal/ZelkCliConfig.hpp"

#include <array>
#include <type_traits>

#include "platform/System.hpp"
#include "zelk/api/JsonFormatters.hpp"
#include "zelk/util/BuildInfo.hpp"

namespace zelk::internal {

namespace {

using Value = OptionParser::Value;
using Make = OptionParser::Make;
using Reader = OptionParser::Reader;

// One row of the option table: the option and the record field it fills.
struct Field {
  OptionParser::Option option;
  // Plain function pointers, not capturing closures, let rows with fields of different types share
  // one type and stay compile-time constants.
  void (*assign)(ZelkCliConfig&, Value&&);
  // Copies the field out, leaving the config untouched.
  Value (*get)(const ZelkCliConfig&);

  // Defined before its callers: clang evaluates them as constants only then.
  template <class Change>
  constexpr Field with(const Change& change) const {
    // The change is made on a copy, so every step of a chain yields a new row and the one it
    // started from stays as it was. This is what lets a row be written as one constant expression.
    Field copy = *this;
    change(copy.option);
    return copy;
  }

  // The reader determines which alternative of Value the parser produces, so it has to fit the
  // type of the row's field: optionalInt goes with a std::optional<int32_t> member, for instance.
  constexpr Field reads(Reader reader, std::string_view help) const {
    return with([&](OptionParser::Option& o) {
      o.reader = reader;
      o.help = help;
    });
  }
  // Sets the option's name apart from its field: the row for threadCountRaw keeps that text as its
  // field but gets the name "jobs". Rows that skip this step leave the name as Option initializes
  // it.
  constexpr Field named(std::string_view name) const {
    return with([&](OptionParser::Option& o) { o.name = name; });
  }
  constexpr Field letter(char shortName) const {
    return with([&](OptionParser::Option& o) { o.shortName = shortName; });
  }
  constexpr Field hidden() const {
    return with([](OptionParser::Option& o) { o.hidden = true; });
  }
  // Takes a maker instead of a finished value, because the table is constant while defaults such
  // as maps, vectors and the home directory have to be produced at run time. Rows without this
  // step, such as help and bsp, keep the defaultValue that Option starts with.
  constexpr Field absent(Make value) const {
    return with([&](OptionParser::Option& o) { o.defaultValue = value; });
  }
};

// The member access yields a reference type; stripping reference and const leaves the plain type
// that std::get needs to pick the alternative.
template <auto Member>
using MemberType = std::remove_cvref_t<decltype(std::declval<ZelkCliConfig&>().*Member)>;

template <auto Member>
void assignMember(ZelkCliConfig& config, Value&& value) {
  // std::get throws std::bad_variant_access when the value holds another alternative than the
  // member's type. Both the row's reader and its default maker therefore have to produce exactly
  // that type.
  config.*Member = std::get<MemberType<Member>>(std::move(value));
}

template <auto Member>
Value getMember(const ZelkCliConfig& config) {
  // The member's own type selects the alternative, so the value read here has the same alternative
  // that assignMember accepts.
  return Value(config.*Member);
}

// With the member pointer as a template argument, each field gets its own pair of functions, and
// their addresses can be stored in the row without any captured state.
template <auto Member>
constexpr Field field(std::string_view name) {
  OptionParser::Option option{};
  option.field = name;
  return {option, &assignMember<Member>, &getMember<Member>};
}

// Produces the member pointer and the field text from one token, so the two can't drift apart when
// a member is renamed.
#define ZELK_FIELD(m) field<&ZelkCliConfig::m>(#m)

Value falseValue() { return false; }
Value trueValue() { return true; }
// The empty defaults are typed: an empty optional boolean and an empty optional text are different
// alternatives of Value, and using one for the other would make assignMember throw.
Value noBoolean() { return std::optional<bool>(); }
Value noText() { return std::optional<std::string>(); }
Value noTexts() { return std::vector<std::string>(); }
// The home directory is looked up when the default is made, not when the program starts.
Value userHome() { return std::filesystem::path(platform::userHome()); }

// Row order is a contract: value i from the parser goes to row i, and toString prints in this
// order. The row for threadCountRaw is the eighth, so its text arrives as values[7] and is stored
// unparsed; an input like "0.5C" stays that text here. Moving a row is harmless to the assignment,
// since the option array is derived from this table, but it changes the printed form and with it
// the hash. A new row needs a member whose type is an alternative of Value, with a matching reader
// and default.
constexpr Field kFields[] = {
    ZELK_FIELD(noDaemon).reads(Reader::flag(), "Run without a long-lived background daemon.").absent(falseValue),
    ZELK_FIELD(showVersion)
        .reads(Reader::flag(), "Show zelk version information and exit.")
        .named("version")
        .letter('v')
        .absent(falseValue),
    ZELK_FIELD(ringBell)
        .reads(Reader::flag(), "Ring the bell once if the run completes successfully, twice if it fails.")
        .named("bell")
        .letter('b')
        .hidden()
        .absent(falseValue),
    ZELK_FIELD(ticker)
        .reads(Reader::optionalBoolean(),
               "Enable or disable the ticker log, which provides information on running tasks and where each log "
               "line came from")
        .absent(noBoolean),
    ZELK_FIELD(debugLog)
        .reads(Reader::flag(), "Show debug output on STDOUT")
        .named("debug")
        .letter('d')
        .hidden()
        .absent(falseValue),
    ZELK_FIELD(keepGoing)
        .reads(Reader::flag(), "Continue build, even after build failures.")
        .letter('k')
        .absent(falseValue),
    ZELK_FIELD(extraSystemProperties)
        .reads(Reader::keyValues(), "Define (or overwrite) a system property.")
        .named("define")
        .letter('D')
        .absent([] { return Value(std::map<std::string, std::string>()); }),
    ZELK_FIELD(threadCountRaw)
        .reads(Reader::optionalText(),
               "The number of parallel threads. It can be an integer e.g. `5` meaning 5 threads, an expression "
               "e.g. `0.5C` meaning half as many threads as available cores, or `C-2` meaning 2 threads less than "
               "the number of cores. `1` disables parallelism and `0` (the default) uses 1 thread per core.")
        .named("jobs")
        .letter('j')
        .absent(noText),
    ZELK_FIELD(imports)
        .reads(Reader::repeatedText(), "Additional ivy dependencies to load into zelk, e.g. plugins.")
        .named("import")
        .absent(noTexts),
    ZELK_FIELD(interactive)
        .reads(Reader::flag(),
               "Alias for now `--no-daemon`. No longer needed for interactive commands since Zelk 1.1.0")
        .letter('i')
        .hidden()
        .absent(falseValue),
    ZELK_FIELD(help).reads(Reader::flag(), "Print this help message and exit."),
    ZELK_FIELD(helpAdvanced)
        .reads(Reader::flag(), "Print a internal or advanced command flags not intended for common usage"),
    ZELK_FIELD(watch)
        .reads(Reader::flag(), "Watch and re-run the given tasks when their inputs change.")
        .letter('w')
        .absent(falseValue),
    ZELK_FIELD(watchViaFsNotify)
        .reads(Reader::boolean(), "Use filesystem based file watching instead of polling based one (defaults to true).")
        .named("notify-watch")
        .hidden()
        .absent(trueValue),
    ZELK_FIELD(leftoverArgs)
        .reads(Reader::leftover(), "The name or a query of the tasks(s) you want to build.")
        .named("task")
        .absent(noTexts),
    ZELK_FIELD(color)
        .reads(Reader::optionalBoolean(),
               "Toggle colored output; by default enabled only if the console is interactive or FORCE_COLOR "
               "environment variable is set, and NO_COLOR is not set")
        .absent(noBoolean),
    ZELK_FIELD(metaLevel)
        .reads(Reader::optionalInt(),
               "Select a meta-level to run the given tasks. Level 0 is the main project in `build.zelk`, level 1 "
               "the first meta-build in `zelk-build/build.zelk`, etc. If negative, -1 means the deepest meta-build "
               "(bootstrap build), -2 the second deepest meta-build, etc.")
        .letter('L')
        .absent([] { return Value(std::optional<int32_t>()); }),
    ZELK_FIELD(allowPositional)
        .reads(Reader::flag(), "Allows command args to be passed positionally without `--arg` by default")
        .hidden()
        .absent(falseValue),
    ZELK_FIELD(bsp)
        .reads(Reader::flag(),
               "Enable BSP server mode. Typically used by a BSP client when starting the Zelk BSP server.")
        .hidden(),
    ZELK_FIELD(bspInstall).reads(Reader::flag(), "Create zelk-bsp.json with Zelk details under .bsp/").hidden(),
    ZELK_FIELD(bspWatch)
        .reads(Reader::boolean(),
               "Automatically reload the build when its sources change when running the BSP server (defaults to "
               "true).")
        .hidden()
        .absent(trueValue),
    ZELK_FIELD(noBuildLock)
        .reads(Reader::flag(),
               "Evaluate tasks / commands without acquiring an exclusive lock on the Zelk output directory")
        .hidden()
        .absent(falseValue),
    ZELK_FIELD(noWaitForBuildLock)
        .reads(Reader::flag(),
               "Do not wait for an exclusive lock on the Zelk output directory to evaluate tasks / commands.")
        .hidden()
        .absent(falseValue),
    ZELK_FIELD(offline)
        .reads(Reader::flag(),
               "Try to work offline. This tells modules that support it to work offline and avoid any access to the "
               "internet. This is on a best effort basis. There are currently no guarantees that modules don't "
               "attempt to fetch remote sources.")
        .hidden()
        .absent(falseValue),
    ZELK_FIELD(noFilesystemChecker)
        .reads(Reader::flag(),
               "Globally disables the checks that prevent you from reading and writing to disallowed files or "
               "folders during evaluation. Useful as an escape hatch in case you desperately need to do something "
               "unusual and you are willing to take the risk")
        .hidden()
        .absent(falseValue),
    ZELK_FIELD(useFileLocks)
        .reads(Reader::flag(),
               "Use traditional file-based locking instead of PID-based locking for the Zelk daemon. This removes "
               "the chance of race conditions when claiming the lock after a crash, but may have issues on some "
               "filesystems that do not support lock (e.g. docker mounts on mac)")
        .hidden()
        .absent(falseValue),
    ZELK_FIELD(tabComplete).reads(Reader::flag(), "Runs Zelk in tab-completion mode").hidden().absent(falseValue),
    ZELK_FIELD(home)
        .reads(Reader::path<&api::JsonFormatters::PathTokensReader::read>(), "Unsupported, but kept for compatibility")
        .letter('h')
        .hidden()
        .absent(userHome),
    ZELK_FIELD(noServer).reads(Reader::flag(), "Deprecated, use `--no-daemon` instead").hidden().absent(falseValue),
    ZELK_FIELD(silent)
        .reads(Reader::flag(), "Unsupported, but kept for compatibility")
        .letter('s')
        .hidden()
        .absent(falseValue),
    ZELK_FIELD(disableCallgraph)
        .reads(Reader::flag(), "Unsupported, but kept for compatibility")
        .named("disable-callgraph")
        .hidden()
        .absent(falseValue),
    ZELK_FIELD(disablePrompt)
        .reads(Reader::flag(), "Unsupported, but kept for compatibility")
        .hidden()
        .absent(falseValue),
    ZELK_FIELD(enableTicker)
        .reads(Reader::optionalBoolean(), "Unsupported, but kept for compatibility")
        .hidden()
        .absent(noBoolean),
    ZELK_FIELD(remoteCacheLocation)
        .reads(Reader::optionalText(),
               "Remote cache location: a Bazel-remote-protocol HTTP cache URL, or a `file:` URL / path to a local "
               "or shared folder.")
        .named("remote-cache-location")
        .hidden()
        .absent(noText),
    ZELK_FIELD(remoteCacheSalt)
        .reads(Reader::optionalText(),
               "Extra string mixed into the remote cache key, e.g. to keep Mac and Linux builds from sharing "
               "entries.")
        .named("remote-cache-salt")
        .hidden()
        .absent(noText),
    ZELK_FIELD(remoteCacheFilter)
        .reads(Reader::optionalText(),
               "Task-selector pattern (e.g. `__.compile`) limiting which tasks use the remote cache.")
        .named("remote-cache-filter")
        .hidden()
        .absent(noText),
    ZELK_FIELD(disableTicker).reads(Reader::flag(), "Deprecated, use `--ticker false` instead").hidden(),
    ZELK_FIELD(replayLogs).reads(Reader::flag(), "Replay logs for cached tasks.").absent(falseValue),
};

// Copies just the option part of each row at compile time, since the parser has no use for the
// field functions. Size and order come from the table, which keeps index i the same in both. Being
// a namespace-scope constant, the array stays valid for as long as the parser built from it.
constexpr auto kOptions = [] {
  std::array<OptionParser::Option, std::size(kFields)> options{};
  for (size_t i = 0; i < options.size(); ++i) options[i] = kFields[i].option;
  return options;
}();

#undef ZELK_FIELD

// The printed forms are part of the hash input, so changing one changes the hashes too. A new
// alternative of Value needs an overload of its own here; a plain int, for example, would
// otherwise convert to bool and print as true or false.
std::string textOf(const Value& value) {
  struct Text {
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    // Reuses the overload for bool, so a set value of true prints as "Some(true)", which stays
    // distinct from "None" and from a plain "true".
    std::string operator()(const std::optional<bool>& v) const { return v ? "Some(" + (*this)(*v) + ")" : "None"; }
    std::string operator()(const std::optional<int32_t>& v) const {
      // A metaLevel of -1 prints as "Some(-1)".
      return v ? "Some(" + std::to_string(*v) + ")" : "None";
    }
    std::string operator()(const std::optional<std::string>& v) const { return v ? "Some(" + *v + ")" : "None"; }
    std::string operator()(const std::map<std::string, std::string>& m) const {
      std::string text;
      // The map iterates in key order, so the text doesn't depend on the order in which the
      // definitions were given: b=2 followed by a=1 prints as "Map(a -> 1, b -> 2)".
      for (const auto& [k, v] : m) text += (text.empty() ? "" : ", ") + k + " -> " + v;
      return "Map(" + text + ")";
    }
    std::string operator()(const std::vector<std::string>& list) const {
      std::string text;
      // Items keep their given order, so the same tasks in another order print differently:
      // "List(a, b)" against "List(b, a)".
      for (const std::string& item : list) text += (text.empty() ? "" : ", ") + item;
      return "List(" + text + ")";
    }
    std::string operator()(const std::filesystem::path& path) const { return path.string(); }
  };
  return std::visit(Text{}, value);
}

// Read from the build information only for a usage text that is shown.
std::string zelkUsageTitle() { return "Zelk Build Tool, version " + util::BuildInfo::zelkVersion().value_or(""); }

}  // namespace

const OptionParser& ZelkCliConfig::parser() {
  // Built on the first call and shared afterwards; initialization of a local static is
  // thread-safe. The title is passed as a function, so constructing the parser doesn't need the
  // version.
  static const OptionParser instance(kOptions, &zelkUsageTitle,
                                     "\nUsage: zelk [options] task [task-options] [+ task ...]\n");
  return instance;
}

ZelkCliConfig ZelkCliConfig::fromParsedArgs(std::vector<OptionParser::Value> values) {
  ZelkCliConfig config;
  // Stops at the shorter of the two lengths: with two values only noDaemon and showVersion are
  // assigned, and the other fields keep what the default constructor gave them. The list is taken
  // by value, so its strings and collections can be moved out.
  for (size_t i = 0; i < std::size(kFields) && i < values.size(); ++i) kFields[i].assign(config, std::move(values[i]));
  return config;
}

api::daemon::Result::Of<ZelkCliConfig> ZelkCliConfig::parse(const std::vector<std::string>& args) {
  auto parsed = parser().parse(args);
  // Starts as an empty error text and is overwritten by one of the two branches below: a value
  // list becomes a config, and otherwise the parser's error text is moved in. The text comes first
  // in the variant, the side that fromEither receives as the error.
  std::variant<std::string, ZelkCliConfig> either;
  if (auto* values = std::get_if<std::vector<OptionParser::Value>>(&parsed))
    either = fromParsedArgs(std::move(*values));
  else
    either = std::get<std::string>(std::move(parsed));
  return api::daemon::Result::fromEither(std::move(either));
}

// Counts the switches instead of answering yes or no, so the result runs from 0 to 3 and a caller
// can tell one switch from several: `-i` together with `--no-daemon` gives 2.
int32_t ZelkCliConfig::noDaemonEnabled() const {
  return static_cast<int32_t>(interactive) + static_cast<int32_t>(noDaemon) + static_cast<int32_t>(noServer);
}

std::string ZelkCliConfig::toString() const {
  std::string text;
  // The first row is a boolean and prints as "true" or "false", so the text is non-empty from then
  // on. Every later field thus gets its comma, even one that prints as nothing, such as an empty
  // path.
  for (const Field& f : kFields) text += (text.empty() ? "" : ",") + textOf(f.get(*this));
  return "ZelkCliConfig(" + text + ")";
}

}  // namespace zelk::internal

size_t std::hash<zelk::internal::ZelkCliConfig>::operator()(
    const zelk::internal::ZelkCliConfig& config) const noexcept {
  // Configs whose fields print alike hash alike. Each call builds the whole text again, so the
  // cost grows with the number and length of the fields.
  return std::hash<std::string>()(config.toString());
}
