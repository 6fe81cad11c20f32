/*
 * Turns an argument list into one typed value per entry of the option table. Control runs from
 * parse through group, which gathers raw strings per option and stops at the first token it can't
 * take, to convert, which hands each option's strings to its reader. The two stages share only
 * Grouped, whose slots match the table by index. Failures in either stage travel as a
 * UsageProblem, which parse turns into a report followed by the usage text.
 */
#include "zelk/internal/OptionParser.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "base/lang/Throwable.hpp"
#include "base/toolbox/Numbers.hpp"
#include "base/toolbox/Text.hpp"

namespace zelk::internal {

namespace {

using Value = OptionParser::Value;
using Reader = OptionParser::Reader;

// The help column gets this width minus the name column, which kMaxNameColumn caps at 40, so at
// least 60 characters remain and the unsigned subtraction can't wrap round.
constexpr size_t kUsageWidth = 100;
constexpr size_t kMaxNameColumn = 40;

// A problem with the command line, reported with the usage text.
ZELK_FAILURE_TYPE(UsageProblem, lang::IllegalArgumentException, "zelk.internal.UsageProblem");

// Letter case is ignored, so "TRUE" passes, but "1" and "yes" are rejected. The message quotes the
// text as it was given, not the lowered copy.
bool readBoolean(const std::string& text) {
  std::string lower = toolbox::asciiLower(text);
  if (lower == "true") return true;
  if (lower == "false") return false;
  throw UsageProblem("expected true or false, got '" + text + "'");
}

int32_t readInt(const std::string& text) {
  if (auto value = toolbox::parseInt32(text)) return *value;
  throw UsageProblem("expected a 32-bit integer, got '" + text + "'");
}

// The words of a help text on lines of at most `width` characters.
std::vector<std::string> wrap(const std::string& text, size_t width) {
  std::vector<std::string> lines;
  std::string line, word;
  auto flushWord = [&] {
    if (word.empty()) return;
    // The 1 counts the joining space: at width 10, a line of 4 and a word of 5 still fit. A word
    // longer than the width is never split, as an empty line skips this test.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    word.clear();
  };
  for (char c : text) {
    // Line breaks count as blanks too, and a run of blanks acts as one because flushWord ignores
    // an empty word.
    if (std::isspace(static_cast<unsigned char>(c)))
      flushWord();
    else
      word += c;
  }
  // The last word has no blank after it to flush it. Empty or blank text leaves `lines` empty,
  // which usage() has to handle.
  flushWord();
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The argument after the option `token` at args[i], its value.
std::string valueAfter(const std::vector<std::string>& args, size_t i, const std::string& token) {
  // The next argument is taken whatever it looks like, so one that starts with dashes also becomes
  // the value.
  if (i + 1 >= args.size()) throw UsageProblem("Missing argument for option " + token);
  return args[i + 1];
}

}  // namespace

// Each maker yields the same variant alternative as the converter its reader pairs it with, so the
// alternative held doesn't depend on whether the option was given. A default from the table is
// passed on without such a check.
Value Reader::makeFalse() { return false; }
Value Reader::makeNoBoolean() { return std::optional<bool>(); }
Value Reader::makeNoInt() { return std::optional<int32_t>(); }
Value Reader::makeNoText() { return std::optional<std::string>(); }
Value Reader::makeNoPairs() { return std::map<std::string, std::string>(); }
Value Reader::makeNoTexts() { return std::vector<std::string>(); }
Value Reader::makeNoPath() { return std::filesystem::path(); }

// Only the number of occurrences counts: group stores an empty string for each, so giving a flag
// twice is still true.
Value Reader::convertFlag(const std::vector<std::string>& values, Make) { return !values.empty(); }

// The readers of one value convert the last one given.
Value Reader::convertBoolean(const std::vector<std::string>& values, Make absent) {
  return values.empty() ? absent() : Value(readBoolean(values.back()));
}

Value Reader::convertOptionalBoolean(const std::vector<std::string>& values, Make absent) {
  // The inner optional selects the variant alternative; a bare bool would land in the plain bool
  // one that convertBoolean uses.
  return values.empty() ? absent() : Value(std::optional<bool>(readBoolean(values.back())));
}

Value Reader::convertOptionalInt(const std::vector<std::string>& values, Make absent) {
  // Earlier occurrences are dropped unread: the values "x" then "3" give 3, with no error for "x".
  return values.empty() ? absent() : Value(std::optional<int32_t>(readInt(values.back())));
}

Value Reader::convertOptionalText(const std::vector<std::string>& values, Make absent) {
  return values.empty() ? absent() : Value(std::optional<std::string>(values.back()));
}

Value Reader::convertKeyValues(const std::vector<std::string>& values, Make absent) {
  if (values.empty()) return absent();
  std::map<std::string, std::string> pairs;
  for (const std::string& value : values) {
    // The first "=" splits, so "a=b=c" gives key "a" and value "b=c". An empty key or value is
    // accepted.
    size_t eq = value.find('=');
    if (eq == std::string::npos) throw UsageProblem("expected key=value, got '" + value + "'");
    pairs[value.substr(0, eq)] = value.substr(eq + 1);
  }
  return pairs;
}

Value Reader::convertRepeatedText(const std::vector<std::string>& values, Make absent) {
  return values.empty() ? absent() : Value(values);
}

Value Reader::convertLeftover(const std::vector<std::string>& values, Make) { return values; }

// Turns an error text into an exception, so that a rejected path reaches convert the same way as
// other bad values and gets the option's name added.
Value Reader::pathOrThrow(std::variant<std::string, std::filesystem::path> result) {
  if (auto* error = std::get_if<std::string>(&result)) throw UsageProblem(*error);
  return std::get<std::filesystem::path>(std::move(result));
}

// The values of every option's occurrences, and the leftover arguments.
struct OptionParser::Grouped {
  // Slot k belongs to options_[k]. group sizes this to the table before the first add.
  std::vector<std::vector<std::string>> values;
  std::vector<std::string> leftover;

  void add(std::span<const Option> options, const Option* option, std::string value) {
    // The index comes from pointer distance, so `option` must point into the same span, as the
    // results of longOption and shortOption do.
    values[static_cast<size_t>(option - options.data())].push_back(std::move(value));
  }
};

OptionParser::OptionParser(std::span<const Option> options, std::string (*displayName)(), std::string usageDoc)
    : options_(options), displayName_(displayName), usageDoc_(std::move(usageDoc)) {}

namespace {

// "noWaitForBuildLock" -> "no-wait-for-build-lock".
std::string kebab(std::string_view field) {
  std::string result;
  for (char c : field) {
    if (c >= 'A' && c <= 'Z') {
      result += '-';
      result += static_cast<char>(c - 'A' + 'a');
    } else {
      result += c;
    }
  }
  return result;
}

// Whether `name` is `field` in kebab case ("noDaemon" as "no-daemon").
bool isKebabOf(std::string_view name, std::string_view field) {
  // Walks `name` in step with `field` instead of building the kebab string. It must agree with
  // kebab, which makes the name shown to the user.
  size_t at = 0;
  for (char c : field) {
    bool upper = c >= 'A' && c <= 'Z';
    if (upper && (at == name.size() || name[at++] != '-')) return false;
    char expected = upper ? static_cast<char>(c - 'A' + 'a') : c;
    if (at == name.size() || name[at++] != expected) return false;
  }
  // Rejects a name with characters left over: "no-daemons" matches all of "noDaemon" but stops at
  // 9 of 10.
  return at == name.size();
}

}  // namespace

// An option is known by its name, or, without one, by its field and the
// field in kebab case; the leftover arguments have no long name.
const OptionParser::Option* OptionParser::longOption(std::string_view name) const {
  for (const Option& option : options_) {
    if (option.reader.arity == Reader::Arity::Leftover) continue;
    bool known = option.name.empty() ? name == option.field || isKebabOf(name, option.field) : name == option.name;
    if (known) return &option;
  }
  return nullptr;
}

const OptionParser::Option* OptionParser::shortOption(char letter) const {
  // The test against 0 keeps a NUL character inside a token from matching an option that has no
  // short letter.
  for (const Option& option : options_)
    if (option.shortName != 0 && option.shortName == letter && option.reader.arity != Reader::Arity::Leftover)
      return &option;
  return nullptr;
}

std::string OptionParser::displayName(const Option& option) const {
  std::string_view name = option.name.empty() ? option.field : option.name;
  if (option.reader.arity == Reader::Arity::Leftover) return std::string(name);
  return "--" + (option.name.empty() ? kebab(option.field) : std::string(option.name));
}

OptionParser::Grouped OptionParser::group(const std::vector<std::string>& args) const {
  Grouped grouped;
  grouped.values.resize(options_.size());
  size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& token = args[i];
    // A lone "-", an empty string and plain words also go to takeLongOption, which refuses them
    // and so ends the loop. After a success `i` is on the last argument used, and the loop's ++i
    // steps past it.
    bool taken = token.size() >= 2 && token[0] == '-' && token[1] != '-' ? takeShortLetters(args, i, grouped)
                                                                         : takeLongOption(args, i, grouped);
    if (!taken) break;
  }
  // The token that stopped the loop is included, even when it is "--".
  grouped.leftover.assign(args.begin() + static_cast<std::ptrdiff_t>(std::min(i, args.size())), args.end());
  return grouped;
}

// Short letters, applied only when every letter of the token is known.
bool OptionParser::takeShortLetters(const std::vector<std::string>& args, size_t& i, Grouped& grouped) const {
  const std::string& token = args[i];
  // Matches are held back until the whole token is accepted. If "k" is a flag and "x" is unknown,
  // "-kx" records nothing for "k" and becomes a leftover whole.
  std::vector<std::pair<const Option*, std::string>> taken;
  size_t last = i;
  for (size_t j = 1; j < token.size(); ++j) {
    const Option* option = shortOption(token[j]);
    if (!option) return false;
    if (option->reader.arity == Reader::Arity::None) {
      taken.emplace_back(option, "");
      continue;
    }
    // The rest of the token is the value, not more letters: with "j" taking a value, "-j4" and
    // "-j=4" both give "4", and "-j=" gives an empty value rather than the next argument.
    if (j + 1 < token.size()) {
      std::string value = token.substr(j + 1);
      if (value.starts_with('=')) value.erase(0, 1);
      taken.emplace_back(option, std::move(value));
    } else {
      taken.emplace_back(option, valueAfter(args, i, std::string("-") + token[j]));
      last = i + 1;
    }
    break;
  }
  for (auto& [option, value] : taken) grouped.add(options_, option, std::move(value));
  i = last;
  return true;
}

bool OptionParser::takeLongOption(const std::vector<std::string>& args, size_t& i, Grouped& grouped) const {
  const std::string& token = args[i];
  if (!token.starts_with("--") || token.find_first_not_of('-') == std::string::npos) return false;
  if (size_t eq = token.find('='); eq != std::string::npos) {
    const Option* option = longOption(std::string_view(token).substr(2, eq - 2));
    // A flag written with "=", like an unknown name, is not taken here, so option reading ends at
    // this token without an error.
    if (!option || option->reader.arity != Reader::Arity::One) return false;
    grouped.add(options_, option, token.substr(eq + 1));
    return true;
  }
  const Option* option = longOption(std::string_view(token).substr(2));
  if (!option) return false;
  if (option->reader.arity == Reader::Arity::None) {
    grouped.add(options_, option, "");
    return true;
  }
  grouped.add(options_, option, valueAfter(args, i, token));
  ++i;
  return true;
}

std::vector<Value> OptionParser::convert(Grouped grouped) const {
  std::vector<Value> values;
  values.reserve(options_.size());
  for (size_t k = 0; k < options_.size(); ++k) {
    const Option& option = options_[k];
    const std::vector<std::string>& given =
        option.reader.arity == Reader::Arity::Leftover ? grouped.leftover : grouped.values[k];
    // The table's default wins over the reader's own absent value.
    Make absent = option.defaultValue ? option.defaultValue : option.reader.none;
    // A reader knows only the text, so the option's name is added here, as in "Invalid value for
    // --jobs: expected a 32-bit integer, got 'x'". The first bad option in table order is the one
    // reported.
    try {
      values.push_back(option.reader.convert(given, absent));
    } catch (const lang::Throwable& e) {
      throw UsageProblem("Invalid value for " + displayName(option) + ": " + e.message().value_or(e.toString()));
    } catch (const std::bad_alloc&) {
      // Must come before the std::exception handler, which would otherwise report exhausted memory
      // as an invalid value.
      throw;
    } catch (const std::exception& e) {
      throw UsageProblem("Invalid value for " + displayName(option) + ": " + e.what());
    }
  }
  return values;
}

std::variant<std::string, std::vector<Value>> OptionParser::parse(const std::vector<std::string>& args) const {
  try {
    return convert(group(args));
  } catch (const UsageProblem& problem) {
    // The dereference relies on each UsageProblem being thrown with a text.
    return *problem.message() + "\n\n" + usage();
  }
}

std::string OptionParser::usage() const {
  struct Row {
    std::string name;
    std::string left;
    std::string help;
  };
  std::vector<Row> rows;
  for (const Option& option : options_) {
    if (option.hidden) continue;
    std::string left = "  ";
    // Three blanks replace a missing short letter, so the long names line up.
    left += option.shortName ? std::string("-") + option.shortName + " " : "   ";
    left += displayName(option);
    if (!option.reader.valueName.empty()) left += " " + std::string(option.reader.valueName);
    rows.push_back({displayName(option), std::move(left), std::string(option.help)});
  }
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.name < b.name; });

  size_t column = 0;
  for (const Row& row : rows) column = std::max(column, row.left.size() + 2);
  // One long name can't push all help texts to the right; rows too wide for the cap are split
  // below.
  column = std::min(column, kMaxNameColumn);
  std::string text = displayName_() + "\n" + usageDoc_ + "\n";
  for (const Row& row : rows) {
    std::vector<std::string> lines = wrap(row.help, kUsageWidth - column);
    std::string first = row.left;
    // With the column at 40, a left part of 38 shares its line with the help, while one of 39 gets
    // its own line and the help starts below it.
    if (first.size() + 2 > column) {
      text += first + "\n";
      first.clear();
    }
    first.resize(column, ' ');
    // An option without help still needs one line, or lines[0] would be out of range.
    if (lines.empty()) lines.emplace_back();
    text += first + lines[0] + "\n";
    for (size_t l = 1; l < lines.size(); ++l) text += std::string(column, ' ') + lines[l] + "\n";
  }
  return text;
}

}  // namespace zelk::internal
