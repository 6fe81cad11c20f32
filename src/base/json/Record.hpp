#pragma once

// Codecs derived from the fields of a record (Fields.hpp), and of closed
// families (std::variant of tagged members).

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>

#include "base/json/Codec.hpp"
#include "base/json/Fields.hpp"

namespace zelk::json {

template <class T>
concept Record = requires(const T* t) {
  zelkJsonFields(t);
};

template <class T>
concept Tagged = requires(const T* t) {
  zelkJsonTag(t);
};

// Writes the fields of a record into an object (which may already hold "$type").
template <Record T>
void writeFields(const T& value, Json& out) {
  [[maybe_unused]] static const T defaults{};
  // Room for every field at once: a member list that grows copies the members
  // written so far, whole objects included.
  out.get_ref<Json::object_t&>().reserve(out.size() + std::tuple_size_v<std::remove_cvref_t<decltype(fieldsOf<T>())>>);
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
  using DerivedFrom = T;  // marks the codec derived from the fields (CompactStream.hpp)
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
