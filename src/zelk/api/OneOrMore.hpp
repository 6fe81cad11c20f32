#pragma once

#include <vector>

#include "zelk/api/JsonFormat.hpp"

namespace zelk::api {

// A list that JSON may give as one item or as an array; always written as an array.
template <class T>
struct OneOrMore {
  std::vector<T> value;

  bool operator==(const OneOrMore&) const = default;

  // An array reads member by member, any other value as the one element. A
  // member that fails fails the whole read.
  static typename JsonFormat<OneOrMore>::Reader reader(typename JsonFormat<T>::Reader element) {
    return [element = std::move(element)](const json::Value& in, json::ReadContext& ctx) {
      OneOrMore result;
      if (in.kind != json::Value::Kind::Array) {
        result.value.push_back(element(in, ctx));
        return result;
      }
      result.value.reserve(in.items.size());
      for (size_t i = 0; i < in.items.size(); ++i) {
        auto scope = ctx.position(i);
        result.value.push_back(element(in.items[i], ctx));
      }
      return result;
    };
  }

  static JsonFormat<OneOrMore> rw(JsonFormat<T> element) {
    auto write = [writeElement = element.write](const OneOrMore& list, json::Json& out) {
      out = json::Json::array();
      for (const T& item : list.value) {
        json::Json member;
        writeElement(item, member);
        out.push_back(std::move(member));
      }
    };
    return {std::move(write), reader(std::move(element.read))};
  }
};

}  // namespace zelk::api

namespace zelk::json {

// With the element type's own codec.
template <class T>
struct Codec<api::OneOrMore<T>> {
  static const api::JsonFormat<api::OneOrMore<T>>& format() {
    static const auto f = api::OneOrMore<T>::rw(api::JsonFormat<T>::derived());
    return f;
  }
  static void write(const api::OneOrMore<T>& v, Json& out) { format().write(v, out); }
  static api::OneOrMore<T> read(const Value& in, ReadContext& ctx) { return format().read(in, ctx); }
};

}  // namespace zelk::json
