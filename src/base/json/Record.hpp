#pragma once

// Codecs derived from one list of a record's fields, and of closed families
// (std::variant of tagged members).
//
//   struct Config { std::vector<std::string> cmd; int64_t timeoutMillis = -1; };
//   ZELK_JSON_FIELDS(Config, ZELK_REQUIRED(cmd), ZELK_DEFAULTED(timeoutMillis))
//
// lists the fields in declaration order; a defaulted field takes its default
// from Config{} and is left out when it equals it. A member of a family names
// its tag with ZELK_JSON_TAG (short name, optional qualified name), or
// ZELK_JSON_SINGLETON for a fixed value without fields, written as a bare string.

#include <string_view>
#include <tuple>
#include <utility>
#include <variant>

#include "base/json/Codec.hpp"

namespace zelk::json {

// Whether a field has a default is known at compile time, so that only
// defaulted fields need an equality.
template <class T, class M, bool Defaulted>
struct Field {
  const char* name;
  M T::*member;
  static constexpr bool hasDefault = Defaulted;
};

template <bool Defaulted, class T, class M>
constexpr Field<T, M, Defaulted> field(const char* name, M T::*member) {
  return {name, member};
}

struct Tag {
  const char* shortName;
  const char* qualifiedName;  // null when the family accepts the short name only
  bool singleton;

  bool names(std::string_view name) const {
    return name == shortName || (qualifiedName && name == qualifiedName);
  }
};

template <class T>
concept Record = requires(const T* t) { zelkJsonFields(t); };

template <class T>
concept Tagged = requires(const T* t) { zelkJsonTag(t); };

template <class T>
const Tag& tagOf() {
  static const Tag tag = zelkJsonTag(static_cast<const T*>(nullptr));
  return tag;
}

template <class T>
const auto& fieldsOf() {
  static const auto fields = zelkJsonFields(static_cast<const T*>(nullptr));
  return fields;
}

// Writes the fields of a record into an object (which may already hold "$type").
template <Record T>
void writeFields(const T& value, Json& out) {
  [[maybe_unused]] static const T defaults{};
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              if constexpr (std::remove_cvref_t<decltype(f)>::hasDefault) {
                if (value.*(f.member) == defaults.*(f.member)) return;
              }
              Json element;
              writeTo(value.*(f.member), element);
              out[f.name] = std::move(element);
            }(),
            ...);
      },
      fieldsOf<T>());
}

template <Record T>
T readFields(const Value& in, ReadContext& ctx) {
  if (in.kind != Value::Kind::Object) ctx.expected(in, "dictionary");
  T result{};
  std::string missing;
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              const Value* member = in.find(f.name);
              if (!member) {
                if (!f.hasDefault) missing += (missing.empty() ? "" : ", ") + std::string(f.name);
                return;
              }
              auto scope = ctx.key(f.name);
              using M = std::remove_cvref_t<decltype(result.*(f.member))>;
              result.*(f.member) = readFrom<M>(*member, ctx);
            }(),
            ...);
      },
      fieldsOf<T>());
  if (!missing.empty()) ctx.fail(in, "missing keys in dictionary: " + missing);
  return result;
}

template <Record T>
struct Codec<T, void> {
  static void write(const T& value, Json& out) {
    out = Json::object();
    if constexpr (Tagged<T>) {
      if (tagOf<T>().singleton) {
        out = tagOf<T>().shortName;
        return;
      }
    }
    writeFields(value, out);
  }
  static T read(const Value& in, ReadContext& ctx) { return readFields<T>(in, ctx); }
};

// A closed family: the object's "$type" (at any position) or a bare string
// names the member.
template <Tagged... Ms>
struct Codec<std::variant<Ms...>, void> {
  using Family = std::variant<Ms...>;

  static void write(const Family& value, Json& out) {
    std::visit(
        [&](const auto& member) {
          using M = std::remove_cvref_t<decltype(member)>;
          const Tag& tag = tagOf<M>();
          if (tag.singleton) {
            out = tag.shortName;
            return;
          }
          out = Json::object();
          out["$type"] = tag.shortName;
          writeFields(member, out);
        },
        value);
  }

  static Family read(const Value& in, ReadContext& ctx) {
    if (in.kind == Value::Kind::String) return readNamed(in, in.text, nullptr, ctx);
    if (in.kind != Value::Kind::Object) ctx.expected(in, "dictionary");
    const Value* type = in.find("$type");
    if (!type) ctx.fail(in, "Missing key \"$type\" for tagged dictionary");
    if (type->kind != Value::Kind::String) {
      auto scope = ctx.key("$type");
      ctx.expected(*type, "string");
    }
    return readNamed(in, type->text, &in, ctx);
  }

 private:
  // Reads the member named `name`; `object` is null for a bare string.
  static Family readNamed(const Value& in, const std::string& name, const Value* object, ReadContext& ctx) {
    std::optional<Family> result;
    (
        [&] {
          if (result || !tagOf<Ms>().names(name)) return;
          if (!object) {
            if (!tagOf<Ms>().singleton) ctx.expected(in, "dictionary");
            result.emplace(std::in_place_type<Ms>);
          } else {
            result.emplace(std::in_place_type<Ms>, readFields<Ms>(*object, ctx));
          }
        }(),
        ...);
    if (!result) ctx.fail(in, "invalid tag for tagged object: " + name);
    return std::move(*result);
  }
};

}  // namespace zelk::json

#define ZELK_JSON_FIELDS(T, ...)                     \
  [[maybe_unused]] inline auto zelkJsonFields(const T*) { \
    using Self [[maybe_unused]] = T;                 \
    return std::make_tuple(__VA_ARGS__);             \
  }
#define ZELK_REQUIRED(m) ::zelk::json::field<false>(#m, &Self::m)
#define ZELK_DEFAULTED(m) ::zelk::json::field<true>(#m, &Self::m)

#define ZELK_JSON_TAG(T, shortName, qualifiedName) \
  [[maybe_unused]] inline ::zelk::json::Tag zelkJsonTag(const T*) { return {shortName, qualifiedName, false}; }

#define ZELK_JSON_SINGLETON(T, shortName, qualifiedName)                                                     \
  [[maybe_unused]] inline ::zelk::json::Tag zelkJsonTag(const T*) { return {shortName, qualifiedName, true}; } \
  [[maybe_unused]] inline std::tuple<> zelkJsonFields(const T*) { return {}; }
