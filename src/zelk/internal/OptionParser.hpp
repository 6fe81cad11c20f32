#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zelk::internal {

// A small declarative command-line parser: a table of options, each with a
// field name, an optional explicit long name, a short letter, a help text, a
// hidden mark, a default and a typed reader. Options are read only up to the
// first argument that is not a known option; that argument and all after it
// are the leftover arguments, untouched. The table is constant data, so
// parsing builds nothing before it reads the arguments.
struct OptionParser {
  using Value = std::variant<bool, std::optional<bool>, std::optional<int32_t>, std::optional<std::string>,
                             std::map<std::string, std::string>, std::vector<std::string>, std::filesystem::path>;
  // A value made on demand (the variant cannot be a constant).
  using Make = Value (*)();

  // How an option's values become its field's value.
  struct Reader {
    enum class Arity { None, One, Leftover };
    // Converts the values of every occurrence, in order; `absent` gives the
    // value when there is none. Throws on a value it rejects.
    using Convert = Value (*)(const std::vector<std::string>& values, Make absent);

    Arity arity;
    std::string_view valueName;  // shown in the usage text, for example "<int>"
    Make none;                   // the value when absent and the option has no default
    Convert convert;

    static constexpr Reader flag() { return {Arity::None, "", &makeFalse, &convertFlag}; }
    static constexpr Reader boolean() { return {Arity::One, "<bool>", &makeFalse, &convertBoolean}; }
    static constexpr Reader optionalBoolean() {
      return {Arity::One, "<bool>", &makeNoBoolean, &convertOptionalBoolean};
    }
    static constexpr Reader optionalInt() { return {Arity::One, "<int>", &makeNoInt, &convertOptionalInt}; }
    static constexpr Reader optionalText() { return {Arity::One, "<str>", &makeNoText, &convertOptionalText}; }
    // A map; later keys replace earlier ones.
    static constexpr Reader keyValues() { return {Arity::One, "<k=v>", &makeNoPairs, &convertKeyValues}; }
    static constexpr Reader repeatedText() { return {Arity::One, "<str>", &makeNoTexts, &convertRepeatedText}; }
    static constexpr Reader leftover() { return {Arity::Leftover, "<str>...", &makeNoTexts, &convertLeftover}; }
    // Paths through `Read`, which gets every value and gives an error text or the path.
    template <std::variant<std::string, std::filesystem::path> (*Read)(const std::vector<std::string>&)>
    static constexpr Reader path() {
      return {Arity::One, "<path>", &makeNoPath, &convertPath<Read>};
    }

   private:
    static Value makeFalse();
    static Value makeNoBoolean();
    static Value makeNoInt();
    static Value makeNoText();
    static Value makeNoPairs();
    static Value makeNoTexts();
    static Value makeNoPath();
    static Value convertFlag(const std::vector<std::string>& values, Make absent);
    static Value convertBoolean(const std::vector<std::string>& values, Make absent);
    static Value convertOptionalBoolean(const std::vector<std::string>& values, Make absent);
    static Value convertOptionalInt(const std::vector<std::string>& values, Make absent);
    static Value convertOptionalText(const std::vector<std::string>& values, Make absent);
    static Value convertKeyValues(const std::vector<std::string>& values, Make absent);
    static Value convertRepeatedText(const std::vector<std::string>& values, Make absent);
    static Value convertLeftover(const std::vector<std::string>& values, Make absent);
    static Value pathOrThrow(std::variant<std::string, std::filesystem::path> result);
    template <std::variant<std::string, std::filesystem::path> (*Read)(const std::vector<std::string>&)>
    static Value convertPath(const std::vector<std::string>& values, Make absent) {
      return values.empty() ? absent() : pathOrThrow(Read(values));
    }
  };

  struct Option {
    std::string_view field;
    std::string_view name;  // the only long name when not empty
    char shortName = 0;     // none when 0
    std::string_view help;
    bool hidden = false;
    Make defaultValue = nullptr;  // none: the reader's own absent value
    Reader reader;
  };

  // `options` must outlive the parser. `displayName` makes the first line of
  // the usage text, when there is one to show.
  OptionParser(std::span<const Option> options, std::string (*displayName)(), std::string usageDoc);

  // The value of every option in table order, or the failure report (the
  // problem, then the usage text). Never throws for any argument list.
  std::variant<std::string, std::vector<Value>> parse(const std::vector<std::string>& args) const;

  // The display name, the usage document and the visible options sorted by
  // name, one per line with its help, within 100 columns.
  std::string usage() const;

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

  std::span<const Option> options_;
  std::string (*displayName_)();
  std::string usageDoc_;
};

}  // namespace zelk::internal
