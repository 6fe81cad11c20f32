#pragma once

// The compact form of a value, the bytes of json::write, handed to a sink in
// pieces as it is written: a large value (a whole environment) goes out
// without its tree and its whole text. Records and families of the derived
// codecs, texts, integers, booleans, optional values, sequences, maps of
// texts and shared values are written here; a value of any other codec is
// written from its tree, which it alone then costs.

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "base/json/Record.hpp"

namespace zelk::json {

class CompactStream {
 public:
  using Sink = std::function<void(std::string_view)>;
  static constexpr size_t kDefaultPiece = 64 * 1024;

  // Passes on a piece whenever `piece` bytes are held.
  explicit CompactStream(Sink sink, size_t piece = kDefaultPiece) : sink_(std::move(sink)), piece_(piece) {}

  void raw(std::string_view bytes) {
    held_ += bytes;
    if (held_.size() >= piece_) pass();
  }
  void text(std::string_view text) {
    appendCompactText(text, held_);
    if (held_.size() >= piece_) pass();
  }
  // Passes on what is held.
  void finish() {
    if (!held_.empty()) pass();
  }

 private:
  void pass() {
    sink_(held_);
    held_.clear();
  }

  Sink sink_;
  const size_t piece_;
  std::string held_;
};

template <class T, class Enable = void>
struct Streamer {
  static void stream(const T& value, CompactStream& out) { out.raw(dump(toJson(value))); }
};

template <class T>
void stream(const T& value, CompactStream& out) {
  Streamer<T>::stream(value, out);
}

template <>
struct Streamer<std::string> {
  static void stream(const std::string& v, CompactStream& out) { out.text(v); }
};

template <>
struct Streamer<bool> {
  static void stream(bool v, CompactStream& out) { out.raw(v ? "true" : "false"); }
};

// As Codec writes them: a 64-bit value beyond 2^53, and the smallest one, as
// a string of digits.
template <class T>
struct Streamer<T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T> && !std::is_same_v<T, bool>>> {
  static void stream(T v, CompactStream& out) {
    std::string digits = std::to_string(v);
    if constexpr (sizeof(T) == 8) {
      constexpr int64_t limit = int64_t{1} << 53;
      if (v == std::numeric_limits<int64_t>::min() || v > limit || v < -limit) return out.text(digits);
    }
    out.raw(digits);
  }
};

template <class T>
struct Streamer<std::optional<T>> {
  static void stream(const std::optional<T>& v, CompactStream& out) {
    if (v)
      json::stream(*v, out);
    else
      out.raw("null");
  }
};

template <class T>
struct Streamer<std::vector<T>, std::enable_if_t<!std::is_same_v<T, int8_t>>> {
  static void stream(const std::vector<T>& v, CompactStream& out) {
    out.raw("[");
    for (size_t i = 0; i < v.size(); ++i) {
      if (i) out.raw(",");
      json::stream(v[i], out);
    }
    out.raw("]");
  }
};

// An object of texts: `forEach` calls what it is given with each name and
// value, in order.
template <class ForEach>
void streamTextObject(CompactStream& out, const ForEach& forEach) {
  out.raw("{");
  bool first = true;
  forEach([&](const std::string& key, const std::string& value) {
    if (!first) out.raw(",");
    first = false;
    out.text(key);
    out.raw(":");
    out.text(value);
  });
  out.raw("}");
}

template <>
struct Streamer<std::map<std::string, std::string>> {
  static void stream(const std::map<std::string, std::string>& v, CompactStream& out) {
    streamTextObject(out, [&](const auto& visit) {
      for (const auto& [key, value] : v) visit(key, value);
    });
  }
};

template <class T>
struct Streamer<toolbox::Shared<T>> {
  static void stream(const toolbox::Shared<T>& v, CompactStream& out) { json::stream(*v, out); }
};

// The members of a record's object, as writeFields writes them; `first`
// tells whether a member precedes them.
template <Record T>
void streamFields(const T& value, CompactStream& out, bool first) {
  [[maybe_unused]] static const T defaults{};
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              if constexpr (std::remove_cvref_t<decltype(f)>::hasDefault) {
                if (value.*(f.member) == defaults.*(f.member)) return;
              }
              if (!first) out.raw(",");
              first = false;
              out.text(f.name);
              out.raw(":");
              json::stream(value.*(f.member), out);
            }(),
            ...);
      },
      fieldsOf<T>());
}

template <Record T>
requires std::is_same_v<typename Codec<T>::DerivedFrom, T>
struct Streamer<T, void> {
  static void stream(const T& value, CompactStream& out) {
    if constexpr (Tagged<T>) {
      if (tagOf<T>().singleton) return out.text(tagOf<T>().shortName);
    }
    out.raw("{");
    streamFields(value, out, true);
    out.raw("}");
  }
};

template <Tagged... Ms>
struct Streamer<std::variant<Ms...>, void> {
  static void stream(const std::variant<Ms...>& value, CompactStream& out) {
    std::visit(
        [&](const auto& member) {
          using M = std::remove_cvref_t<decltype(member)>;
          const Tag& tag = tagOf<M>();
          if (tag.singleton) return out.text(tag.shortName);
          out.raw("{\"$type\":");
          out.text(tag.shortName);
          streamFields(member, out, false);
          out.raw("}");
        },
        value);
  }
};

}  // namespace zelk::json
