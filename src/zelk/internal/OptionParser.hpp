#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zelk::internal {

// A small declarative command-line parser: a table of options, each with a
// field name, an optional explicit long name, a short letter, a help text, a
// hidden mark, a default and a typed reader. Options are read only up to the
// first argument that is not a known option; that argument and all after it
// are the leftover arguments, untouched.
struct OptionParser {
  using Value = std::variant<bool, std::optional<bool>, std::optional<int32_t>, std::optional<std::string>,
                             std::map<std::string, std::string>, std::vector<std::string>, std::filesystem::path>;

  // How an option's values become its field's value.
  struct Reader {
    enum class Arity { None, One, Leftover };
    Arity arity;
    std::string valueName;  // shown in the usage text, for example "<int>"
    Value none;             // the value when absent and the option has no default
    // Converts the values of every occurrence, in order; `absent` gives the
    // value when there is none. Throws on a value it rejects.
    std::function<Value(const std::vector<std::string>& values, const std::function<Value()>& absent)> convert;

    static Reader flag();
    static Reader boolean();
    static Reader optionalBoolean();
    static Reader optionalInt();
    static Reader optionalText();
    static Reader keyValues();  // a map; later keys replace earlier ones
    static Reader repeatedText();
    static Reader leftover();
    // Paths through `read`, which gets every value and gives an error text or the path.
    static Reader path(std::function<std::variant<std::string, std::filesystem::path>(
                           const std::vector<std::string>&)> read);
  };

  struct Option {
    std::string field;
    std::optional<std::string> name;  // the only long name when set
    std::optional<char> shortName;
    std::string help;
    bool hidden = false;
    std::function<Value()> defaultValue;  // none: the reader's own absent value
    Reader reader;
  };

  OptionParser(std::vector<Option> options, std::string displayName, std::string usageDoc);

  // The value of every option in table order, or the failure report (the
  // problem, then the usage text). Never throws for any argument list.
  std::variant<std::string, std::vector<Value>> parse(const std::vector<std::string>& args) const;

  // The display name, the usage document and the visible options sorted by
  // name, one per line with its help, within 100 columns.
  std::string usage() const;

  // "noWaitForBuildLock" -> "no-wait-for-build-lock".
  static std::string kebab(std::string_view field);

 private:
  struct Grouped;
  Grouped group(const std::vector<std::string>& args) const;
  // Each takes the option at args[i] into `grouped`, moving `i` to the last
  // argument it uses; false where the token is no option this parser knows.
  bool takeShortLetters(const std::vector<std::string>& args, size_t& i, Grouped& grouped) const;
  bool takeLongOption(const std::vector<std::string>& args, size_t& i, Grouped& grouped) const;
  std::vector<Value> convert(Grouped grouped) const;
  const Option* longOption(std::string_view name) const;
  const Option* shortOption(char letter) const;
  std::string displayName(const Option& option) const;

  std::vector<Option> options_;
  std::map<std::string, size_t, std::less<>> longNames_;
  std::map<char, size_t> shortNames_;
  std::string displayName_;
  std::string usageDoc_;
};

}  // namespace zelk::internal
