/*
 * Converts between the JSON value tree and C++ types, leniently on reading: numbers and booleans
 * may arrive as strings, and scalars can be read as text. Readers take a Value and a ReadContext;
 * container readers open a scope on the context for each element, so a failure deep inside can be
 * reported with its path. The integer and string readers are the building blocks of the byte and
 * map readers. The code relies on the context's expected and fail not returning, since what
 * follows them assumes a valid value.
 */
#include "base/json/Codec.hpp"

#include <charconv>
#include <cmath>

namespace zelk::json {

// Builds the path from the scopes open at this moment, outermost first. Key "it's" followed by
// position 2 gives $['it\'s'][2]; quotes and backslashes are escaped so that a key cannot be
// mistaken for the end of its segment.
std::string ReadContext::path() const {
  std::string p = "$";
  for (const Segment& s : segments_) {
    if (s.isKey) {
      std::string escaped;
      for (char c : s.key) {
        if (c == '\'' || c == '\\') escaped += '\\';
        escaped += c;
      }
      p += "['" + escaped + "']";
    } else {
      p += "[" + std::to_string(s.position) + "]";
    }
  }
  return p;
}

void Codec<Value>::write(const Value& v, Json& out) {
  switch (v.kind) {
    case Value::Kind::Null: out = nullptr; return;
    case Value::Kind::Boolean: out = v.boolean; return;
    // A number is held as its text, which must be valid JSON here because it is parsed again.
    case Value::Kind::Number: out = Json::parse(v.text); return;
    case Value::Kind::String: out = v.text; return;
    case Value::Kind::Array:
      out = Json::array();
      for (const Value& item : v.items) {
        Json element;
        write(item, element);
        out.push_back(std::move(element));
      }
      return;
    case Value::Kind::Object:
      out = Json::object();
      for (size_t i = 0; i < v.items.size(); ++i) {
        // keys and items run in parallel. With keys a, a and values 1, 2 the output holds a: 1,
        // whereas the map reader below keeps the last value.
        if (out.contains(v.keys[i])) continue;  // the first occurrence counts
        write(v.items[i], out[v.keys[i]]);
      }
      return;
  }
}

namespace {

// The text of a JSON token as a lenient text reader sees it.
std::string tokenText(const Value& in) {
  if (in.kind == Value::Kind::Boolean) return in.boolean ? "true" : "false";
  return in.text;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

bool Codec<bool>::read(const Value& in, ReadContext& ctx) {
  if (in.kind == Value::Kind::Boolean) return in.boolean;
  if (in.kind == Value::Kind::String) {
    if (equalsIgnoreCase(in.text, "true")) return true;
    if (equalsIgnoreCase(in.text, "false")) return false;
  }
  ctx.expected(in, "boolean");
}

std::string Codec<std::string>::read(const Value& in, ReadContext& ctx) {
  switch (in.kind) {
    case Value::Kind::String:
    case Value::Kind::Number:
    case Value::Kind::Boolean: return tokenText(in);
    default: ctx.expected(in, "string");
  }
}

double Codec<double>::read(const Value& in, ReadContext& ctx) {
  if (in.kind == Value::Kind::Number || in.kind == Value::Kind::String) {
    const std::string& t = in.text;
    double v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec == std::errc() && end == t.data() + t.size() && !t.empty()) return v;
    // Only a number token gets this second attempt: 1e999 as a number becomes infinity, while the
    // string "1e999" is refused.
    if (in.kind == Value::Kind::Number) return std::strtod(t.c_str(), nullptr);  // out of range: inf
  }
  ctx.expected(in, "number");
}

// Both bounds are inclusive. The integer parse comes first because a double cannot hold every
// 64-bit value: 9223372036854775807 would round up to 2^63 and be refused.
int64_t readInteger(const Value& in, ReadContext& ctx, int64_t min, int64_t max) {
  if (in.kind != Value::Kind::Number && in.kind != Value::Kind::String) ctx.expected(in, "number");
  const std::string& t = in.text;
  int64_t v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  bool whole = ec == std::errc() && end == t.data() + t.size() && !t.empty();
  if (!whole) {
    // A whole number written with a fraction or exponent ("3.0", "1e3").
    double d = 0;
    auto [dend, dec] = std::from_chars(t.data(), t.data() + t.size(), d);
    bool numeric = dec == std::errc() && dend == t.data() + t.size() && !t.empty();
    if (!numeric) ctx.expected(in, "number");
    // For "1e3" the integer parse stops at the e, the double parse gives 1000, and it passes;
    // "3.5" differs from its floor and fails. The upper bound is exclusive since 2^63 does not fit
    // int64_t and the cast would be undefined; NaN and infinity fail here too.
    if (d != std::floor(d) || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18)
      ctx.fail(in, "expected integer got " + t);
    v = static_cast<int64_t>(d);
  }
  if (v < min || v > max) ctx.fail(in, "number " + t + " out of range");
  return v;
}

void Codec<std::vector<int8_t>>::write(const std::vector<int8_t>& v, Json& out) {
  out = Json::array();
  for (int8_t b : v) out.push_back(static_cast<int>(b));
}

std::vector<int8_t> Codec<std::vector<int8_t>>::read(const Value& in, ReadContext& ctx) {
  if (in.kind != Value::Kind::Array) ctx.expected(in, "sequence");
  std::vector<int8_t> bytes;
  bytes.reserve(in.items.size());
  for (size_t i = 0; i < in.items.size(); ++i) {
    auto scope = ctx.position(i);
    // Bytes are signed in the JSON: -1 is accepted, 255 is out of range.
    bytes.push_back(static_cast<int8_t>(readInteger(in.items[i], ctx, -128, 127)));
  }
  return bytes;
}

void Codec<std::map<std::string, std::string>>::write(const std::map<std::string, std::string>& v, Json& out) {
  out = Json::object();
  // The keys are distinct already, so they are appended without the search
  // for an equal key that indexing does, into room made once.
  Json::object_t& members = out.get_ref<Json::object_t&>();
  members.reserve(v.size());
  for (const auto& [k, value] : v) members.Container::emplace_back(k, value);
}

// Accepts an object or a sequence of pairs, so {"a": 1} and [["a", 1]] both give a mapped to "1".
// A repeated key overwrites the earlier value.
std::map<std::string, std::string> Codec<std::map<std::string, std::string>>::read(const Value& in, ReadContext& ctx) {
  std::map<std::string, std::string> result;
  if (in.kind == Value::Kind::Object) {
    for (size_t i = 0; i < in.items.size(); ++i) {
      auto scope = ctx.key(in.keys[i]);
      result[in.keys[i]] = readFrom<std::string>(in.items[i], ctx);
    }
    return result;
  }
  if (in.kind != Value::Kind::Array) ctx.expected(in, "map or sequence");
  for (size_t i = 0; i < in.items.size(); ++i) {
    auto scope = ctx.position(i);
    const Value& pair = in.items[i];
    if (pair.kind != Value::Kind::Array) ctx.expected(pair, "sequence");
    if (pair.items.size() != 2)
      ctx.fail(pair, "expected 2 items in sequence, found " + std::to_string(pair.items.size()));
    std::string key;
    {
      // This scope must close before position 1 opens; otherwise a bad value in pair 3 would be
      // reported under [3][0][1] instead of [3][1].
      auto k = ctx.position(0);
      key = readFrom<std::string>(pair.items[0], ctx);
    }
    auto v = ctx.position(1);
    result[key] = readFrom<std::string>(pair.items[1], ctx);
  }
  return result;
}

}  // namespace zelk::json
