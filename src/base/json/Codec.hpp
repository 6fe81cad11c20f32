#pragma once

// The JSON codecs of the project. A type T is read and written through
// Codec<T>; codecs exist for the primitive types, optional values, sequences,
// maps of texts, byte arrays, either-values and, through Record.hpp, records
// and closed families. Writers produce the plain forms; readers also take the
// lenient single-value forms (a number as a string, and so on).

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/Errors.hpp"
#include "base/json/Value.hpp"
#include "base/toolbox/Shared.hpp"

namespace zelk::json {

// The tree that writers build; dumped compactly or with an indent.
using Json = nlohmann::ordered_json;

// Where a reader is in the document, for the JSON path of its failures.
class ReadContext {
 public:
  struct Segment {
    bool isKey;
    std::string key;
    size_t position;
  };

  // Fails at `at`, remembering the JSON path of the failing value.
  [[noreturn]] void fail(const Value& at, const std::string& reason) const {
    failurePath = path();
    throw AbortException(reason + " at index " + std::to_string(at.index));
  }
  [[noreturn]] void expected(const Value& at, const char* what) const {
    fail(at, std::string("expected ") + what + " got " + kindName(at.kind));
  }

  // "$" followed by one bracketed part per level.
  std::string path() const;

  class Scope {
   public:
    Scope(ReadContext& c, Segment s) : c_(c) { c_.segments_.push_back(std::move(s)); }
    ~Scope() { c_.segments_.pop_back(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ReadContext& c_;
  };
  Scope key(std::string k) { return Scope(*this, {true, std::move(k), 0}); }
  Scope position(size_t i) { return Scope(*this, {false, {}, i}); }

  // The path of the last failure, recorded where it was raised.
  mutable std::string failurePath;

 private:
  std::vector<Segment> segments_;
};

template <class T, class Enable = void>
struct Codec;

template <class T>
void writeTo(const T& value, Json& out) {
  Codec<T>::write(value, out);
}

template <class T>
Json toJson(const T& value) {
  Json out;
  Codec<T>::write(value, out);
  return out;
}

template <class T>
T readFrom(const Value& in, ReadContext& ctx) {
  return Codec<T>::read(in, ctx);
}

// A Value kept undecoded, to be read in a second step.
template <>
struct Codec<Value> {
  static void write(const Value& v, Json& out);
  static Value read(const Value& in, ReadContext&) { return in; }
};

template <>
struct Codec<bool> {
  static void write(bool v, Json& out) { out = v; }
  static bool read(const Value& in, ReadContext& ctx);
};

template <>
struct Codec<std::string> {
  static void write(const std::string& v, Json& out) { out = v; }
  static std::string read(const Value& in, ReadContext& ctx);
};

template <>
struct Codec<double> {
  static void write(double v, Json& out) { out = v; }
  static double read(const Value& in, ReadContext& ctx);
};

// Integers up to 64 bits. A 64-bit value whose magnitude exceeds 2^53, and the
// smallest one, are written as a string of digits.
int64_t readInteger(const Value& in, ReadContext& ctx, int64_t min, int64_t max);

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T> && !std::is_same_v<T, bool>>> {
  static void write(T v, Json& out) {
    if constexpr (sizeof(T) == 8) {
      constexpr int64_t limit = int64_t{1} << 53;
      if (v == std::numeric_limits<int64_t>::min() || v > limit || v < -limit) {
        out = std::to_string(v);
        return;
      }
    }
    out = static_cast<int64_t>(v);
  }
  static T read(const Value& in, ReadContext& ctx) {
    return static_cast<T>(readInteger(in, ctx, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
  }
};

template <class T>
struct Codec<std::optional<T>> {
  static void write(const std::optional<T>& v, Json& out) {
    if (v)
      Codec<T>::write(*v, out);
    else
      out = nullptr;
  }
  static std::optional<T> read(const Value& in, ReadContext& ctx) {
    if (in.isNull()) return std::nullopt;
    return Codec<T>::read(in, ctx);
  }
};

template <class T>
struct Codec<std::vector<T>, std::enable_if_t<!std::is_same_v<T, int8_t>>> {
  static void write(const std::vector<T>& v, Json& out) {
    out = Json::array();
    for (const T& item : v) {
      Json element;
      Codec<T>::write(item, element);
      out.push_back(std::move(element));
    }
  }
  static std::vector<T> read(const Value& in, ReadContext& ctx) {
    if (in.kind != Value::Kind::Array) ctx.expected(in, "sequence");
    std::vector<T> result;
    result.reserve(in.items.size());
    for (size_t i = 0; i < in.items.size(); ++i) {
      auto scope = ctx.position(i);
      result.push_back(readFrom<T>(in.items[i], ctx));
    }
    return result;
  }
};

// A byte array: an array of numbers, each a signed byte.
template <>
struct Codec<std::vector<int8_t>> {
  static void write(const std::vector<int8_t>& v, Json& out);
  static std::vector<int8_t> read(const Value& in, ReadContext& ctx);
};

// A map of texts: an object, or an array of [key, value] pairs; a repeated key
// takes its last value.
template <>
struct Codec<std::map<std::string, std::string>> {
  static void write(const std::map<std::string, std::string>& v, Json& out);
  static std::map<std::string, std::string> read(const Value& in, ReadContext& ctx);
};

// A shared value: the value's own form.
template <class T>
struct Codec<toolbox::Shared<T>> {
  static void write(const toolbox::Shared<T>& v, Json& out) { Codec<T>::write(*v, out); }
  static toolbox::Shared<T> read(const Value& in, ReadContext& ctx) {
    return toolbox::Shared<T>(Codec<T>::read(in, ctx));
  }
};

// An either-value: [0, left] or [1, right].
template <class L, class R>
struct Either {
  std::variant<L, R> value;

  static Either left(L l) { return Either{std::variant<L, R>(std::in_place_index<0>, std::move(l))}; }
  static Either right(R r) { return Either{std::variant<L, R>(std::in_place_index<1>, std::move(r))}; }
  bool isRight() const { return value.index() == 1; }
  const L& leftValue() const { return std::get<0>(value); }
  const R& rightValue() const { return std::get<1>(value); }
  bool operator==(const Either&) const = default;
};

template <class L, class R>
struct Codec<Either<L, R>> {
  static void write(const Either<L, R>& v, Json& out) {
    Json side;
    if (v.isRight())
      Codec<R>::write(v.rightValue(), side);
    else
      Codec<L>::write(v.leftValue(), side);
    out = Json::array({v.isRight() ? 1 : 0, std::move(side)});
  }
  static Either<L, R> read(const Value& in, ReadContext& ctx) {
    if (in.kind != Value::Kind::Array) ctx.expected(in, "sequence");
    if (in.items.size() != 2) ctx.fail(in, "expected 2 items in sequence, found " + std::to_string(in.items.size()));
    const Value& tag = in.items[0];
    bool isLeft = tag.kind == Value::Kind::Number && tag.text == "0";
    bool isRight = tag.kind == Value::Kind::Number && tag.text == "1";
    if (!isLeft && !isRight) {
      auto scope = ctx.position(0);
      ctx.fail(tag, "expected 0 or 1 got " + (tag.kind == Value::Kind::Number ? tag.text : kindName(tag.kind)));
    }
    auto scope = ctx.position(1);
    if (isLeft) return Either<L, R>::left(readFrom<L>(in.items[1], ctx));
    return Either<L, R>::right(readFrom<R>(in.items[1], ctx));
  }
};

// Reads a whole value with `reader` (a callable of the value and a
// ReadContext): failures become a TraceException naming the JSON path.
template <class Reader>
auto decodeWith(const Value& in, const Reader& reader) {
  ReadContext ctx;
  try {
    return reader(in, ctx);
  } catch (const AbortException&) {
    throw TraceException(ctx.failurePath, lang::Thrown::current());
  }
}

// Reads a whole value with the type's codec.
template <class T>
T decode(const Value& in) {
  return decodeWith(in, [](const Value& v, ReadContext& ctx) { return readFrom<T>(v, ctx); });
}

// Parses and reads a document.
template <class T>
T read(std::string_view text) {
  return decode<T>(parse(text));
}

// Compact output (indent -1) or indented; texts stay UTF-8, invalid bytes are replaced.
std::string dump(const Json& json, int indent = -1);

// Appends a text as a string in the compact output.
void appendCompactText(std::string_view text, std::string& out);

template <class T>
std::string write(const T& value, int indent = -1) {
  return dump(toJson(value), indent);
}

}  // namespace zelk::json
