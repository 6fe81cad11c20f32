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

constexpr size_t kUsageWidth = 100;
constexpr size_t kMaxNameColumn = 40;

// A problem with the command line, reported with the usage text.
ZELK_FAILURE_TYPE(UsageProblem, lang::IllegalArgumentException, "zelk.internal.UsageProblem");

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

// Converts the last of the values, or gives the absent value.
Reader single(std::string valueName, Value none, std::function<Value(const std::string&)> read) {
  return {Reader::Arity::One, std::move(valueName), std::move(none),
          [read = std::move(read)](const std::vector<std::string>& values, const std::function<Value()>& absent) {
            return values.empty() ? absent() : read(values.back());
          }};
}

// The words of a help text on lines of at most `width` characters.
std::vector<std::string> wrap(const std::string& text, size_t width) {
  std::vector<std::string> lines;
  std::string line, word;
  auto flushWord = [&] {
    if (word.empty()) return;
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    word.clear();
  };
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c)))
      flushWord();
    else
      word += c;
  }
  flushWord();
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The argument after the option `token` at args[i], its value.
std::string valueAfter(const std::vector<std::string>& args, size_t i, const std::string& token) {
  if (i + 1 >= args.size()) throw UsageProblem("Missing argument for option " + token);
  return args[i + 1];
}

}  // namespace

Reader Reader::flag() {
  return {Arity::None, "", Value(false), [](const std::vector<std::string>& values, const std::function<Value()>&) {
            return Value(!values.empty());
          }};
}

Reader Reader::boolean() {
  return single("<bool>", Value(false), [](const std::string& v) { return Value(readBoolean(v)); });
}

Reader Reader::optionalBoolean() {
  return single("<bool>", Value(std::optional<bool>()),
                [](const std::string& v) { return Value(std::optional<bool>(readBoolean(v))); });
}

Reader Reader::optionalInt() {
  return single("<int>", Value(std::optional<int32_t>()),
                [](const std::string& v) { return Value(std::optional<int32_t>(readInt(v))); });
}

Reader Reader::optionalText() {
  return single("<str>", Value(std::optional<std::string>()),
                [](const std::string& v) { return Value(std::optional<std::string>(v)); });
}

Reader Reader::keyValues() {
  return {Arity::One, "<k=v>", Value(std::map<std::string, std::string>()), [](const std::vector<std::string>& values, const std::function<Value()>& absent) {
            if (values.empty()) return absent();
            std::map<std::string, std::string> pairs;
            for (const std::string& value : values) {
              size_t eq = value.find('=');
              if (eq == std::string::npos) throw UsageProblem("expected key=value, got '" + value + "'");
              pairs[value.substr(0, eq)] = value.substr(eq + 1);
            }
            return Value(std::move(pairs));
          }};
}

Reader Reader::repeatedText() {
  return {Arity::One, "<str>", Value(std::vector<std::string>()), [](const std::vector<std::string>& values, const std::function<Value()>& absent) {
            return values.empty() ? absent() : Value(values);
          }};
}

Reader Reader::leftover() {
  return {Arity::Leftover, "<str>...", Value(std::vector<std::string>()), [](const std::vector<std::string>& values, const std::function<Value()>&) {
            return Value(values);
          }};
}

Reader Reader::path(
    std::function<std::variant<std::string, std::filesystem::path>(const std::vector<std::string>&)> read) {
  return {Arity::One, "<path>", Value(std::filesystem::path()),
          [read = std::move(read)](const std::vector<std::string>& values, const std::function<Value()>& absent) {
            if (values.empty()) return absent();
            auto result = read(values);
            if (auto* error = std::get_if<std::string>(&result)) throw UsageProblem(*error);
            return Value(std::get<std::filesystem::path>(std::move(result)));
          }};
}

// The values of every option's occurrences, and the leftover arguments.
struct OptionParser::Grouped {
  std::vector<std::vector<std::string>> values;
  std::vector<std::string> leftover;

  void add(const std::vector<Option>& options, const Option* option, std::string value) {
    values[static_cast<size_t>(option - options.data())].push_back(std::move(value));
  }
};

OptionParser::OptionParser(std::vector<Option> options, std::string displayName, std::string usageDoc)
    : options_(std::move(options)), displayName_(std::move(displayName)), usageDoc_(std::move(usageDoc)) {
  for (size_t i = 0; i < options_.size(); ++i) {
    const Option& option = options_[i];
    if (option.reader.arity == Reader::Arity::Leftover) continue;
    if (option.name) {
      longNames_.emplace(*option.name, i);
    } else {
      longNames_.emplace(option.field, i);
      longNames_.emplace(kebab(option.field), i);
    }
    if (option.shortName) shortNames_.emplace(*option.shortName, i);
  }
}

std::string OptionParser::kebab(std::string_view field) {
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

const OptionParser::Option* OptionParser::longOption(std::string_view name) const {
  auto it = longNames_.find(name);
  return it == longNames_.end() ? nullptr : &options_[it->second];
}

const OptionParser::Option* OptionParser::shortOption(char letter) const {
  auto it = shortNames_.find(letter);
  return it == shortNames_.end() ? nullptr : &options_[it->second];
}

std::string OptionParser::displayName(const Option& option) const {
  if (option.reader.arity == Reader::Arity::Leftover) return option.name.value_or(option.field);
  return "--" + option.name.value_or(kebab(option.field));
}

OptionParser::Grouped OptionParser::group(const std::vector<std::string>& args) const {
  Grouped grouped;
  grouped.values.resize(options_.size());
  size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& token = args[i];
    bool taken = token.size() >= 2 && token[0] == '-' && token[1] != '-' ? takeShortLetters(args, i, grouped)
                                                                          : takeLongOption(args, i, grouped);
    if (!taken) break;
  }
  grouped.leftover.assign(args.begin() + static_cast<std::ptrdiff_t>(std::min(i, args.size())), args.end());
  return grouped;
}

// Short letters, applied only when every letter of the token is known.
bool OptionParser::takeShortLetters(const std::vector<std::string>& args, size_t& i, Grouped& grouped) const {
  const std::string& token = args[i];
  std::vector<std::pair<const Option*, std::string>> taken;
  size_t last = i;
  for (size_t j = 1; j < token.size(); ++j) {
    const Option* option = shortOption(token[j]);
    if (!option) return false;
    if (option->reader.arity == Reader::Arity::None) {
      taken.emplace_back(option, "");
      continue;
    }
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
    std::function<Value()> absent = option.defaultValue;
    if (!absent) absent = [&option] { return option.reader.none; };
    try {
      values.push_back(option.reader.convert(given, absent));
    } catch (const lang::Throwable& e) {
      throw UsageProblem("Invalid value for " + displayName(option) + ": " + e.message().value_or(e.toString()));
    } catch (const std::bad_alloc&) {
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
    left += option.shortName ? std::string("-") + *option.shortName + " " : "   ";
    left += displayName(option);
    if (!option.reader.valueName.empty()) left += " " + option.reader.valueName;
    rows.push_back({displayName(option), std::move(left), option.help});
  }
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.name < b.name; });

  size_t column = 0;
  for (const Row& row : rows) column = std::max(column, row.left.size() + 2);
  column = std::min(column, kMaxNameColumn);
  std::string text = displayName_ + "\n" + usageDoc_ + "\n";
  for (const Row& row : rows) {
    std::vector<std::string> lines = wrap(row.help, kUsageWidth - column);
    std::string first = row.left;
    if (first.size() + 2 > column) {
      text += first + "\n";
      first.clear();
    }
    first.resize(column, ' ');
    if (lines.empty()) lines.emplace_back();
    text += first + lines[0] + "\n";
    for (size_t l = 1; l < lines.size(); ++l) text += std::string(column, ' ') + lines[l] + "\n";
  }
  return text;
}

}  // namespace zelk::internal
