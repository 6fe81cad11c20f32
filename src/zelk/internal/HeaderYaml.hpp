#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/json/Value.hpp"
#include "zelk/internal/YamlComposer.hpp"

namespace zelk::internal {

// Reads the first YAML document of a build header into a JSON value: every
// text node becomes a string (whatever its tag), the YAML null (plain "null",
// an empty value, or a node tagged !!null) becomes null, sequences become
// arrays, mappings objects, and a sequence tagged "!append" the object
// {"$zelkAppend": [...]}. Tags resolve as in the JSON schema of YAML 1.2, so
// "~", "true" and "42" stay texts. Each value's index is the byte index where
// its node starts. Gives no value when the text holds no document.
//
// A hostile header cannot exhaust the launcher: an alias of a node that is
// still open, more than kMaxYamlCollectionAliases aliases of collections,
// nesting deeper than kMaxYamlNesting and alias expansions beyond the limits
// below fail with a YamlComposeException that names the place.
struct HeaderYaml {
  static constexpr size_t kMaxAliasedNodes = 100'000;
  static constexpr size_t kMaxAliasedTextBytes = 10 * 1024 * 1024;

  static std::optional<json::Value> readFirstDocument(std::string_view text);
  // The same, always through the YAML library (readFirstDocument reads the
  // commonest headers without it).
  static std::optional<json::Value> readWithParser(std::string_view text);
};

}  // namespace zelk::internal
