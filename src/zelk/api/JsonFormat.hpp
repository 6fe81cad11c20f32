#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/json/Codec.hpp"

namespace zelk::api {

// A JSON format as a value: a writer and a reader joined, for the places that
// choose a format at run time (an element format, one of several formats of
// the same type). `derived()` is the type's own codec.
template <class T>
struct JsonFormat {
  using Writer = std::function<void(const T&, json::Json&)>;
  using Reader = std::function<T(const json::Value&, json::ReadContext&)>;

  Writer write;
  Reader read;

  static JsonFormat derived() {
    return {[](const T& value, json::Json& out) { json::Codec<T>::write(value, out); },
            [](const json::Value& in, json::ReadContext& ctx) { return json::Codec<T>::read(in, ctx); }};
  }

  json::Json toJson(const T& value) const {
    json::Json out;
    write(value, out);
    return out;
  }
  std::string writeText(const T& value, int indent = -1) const { return json::dump(toJson(value), indent); }

  // Reads a whole value; a failure becomes a json::TraceException naming the JSON path.
  T decode(const json::Value& in) const { return json::decodeWith(in, read); }
  T readText(std::string_view text) const { return decode(json::parse(text)); }
};

}  // namespace zelk::api
