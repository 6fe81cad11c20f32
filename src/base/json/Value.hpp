#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zelk::json {

// A parsed JSON document as the codecs read it: every value knows the byte
// index where it starts, numbers keep their token text, and objects keep every
// member in order, duplicates included (a record reads the first occurrence,
// a map the last).
struct Value {
  enum class Kind { Null, Boolean, Number, String, Array, Object };

  Kind kind = Kind::Null;
  size_t index = 0;
  bool boolean = false;
  std::string text;               // String: the decoded text; Number: the token as written
  std::vector<Value> items;       // Array: the elements; Object: the member values
  std::vector<std::string> keys;  // Object: the member keys, parallel to items

  bool isNull() const { return kind == Kind::Null; }
  // The first member with this key, or null.
  const Value* find(std::string_view key) const;
  // The last member with this key, or null.
  const Value* findLast(std::string_view key) const;
};

// "null", "boolean", "number", "string", "sequence" or "dictionary".
const char* kindName(Value::Kind kind);

inline constexpr size_t kMaxDepth = 512;

// Parses one JSON document (strict RFC 8259, UTF-8; surrounding blanks
// allowed). Fails with a json::ParseException naming the problem and its
// index; nesting deeper than kMaxDepth is refused rather than risked.
Value parse(std::string_view text);

}  // namespace zelk::json
