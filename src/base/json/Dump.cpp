// Text of a document. The compact form, that of every RPC line, is written
// here: the library's writer passes each byte of every text through its
// UTF-8 decoder, a good part of a warm daemon command. Texts of plain ASCII
// go out as they are; every other text, and every number but an integer,
// is written by the library, so the output is the library's to the byte.
#include <charconv>

#include "base/json/Codec.hpp"
#include "base/json/PlainRun.hpp"

namespace zelk::json {

namespace {

std::string libraryDump(const Json& json, int indent) {
  return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

template <class Integer>
void appendInteger(Integer value, std::string& out) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

void appendCompact(const Json& json, std::string& out) {
  switch (json.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, member] : json.get_ref<const Json::object_t&>()) {
        if (!first) out += ',';
        first = false;
        appendCompactText(key, out);
        out += ':';
        appendCompact(member, out);
      }
      out += '}';
      return;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const Json& item : json.get_ref<const Json::array_t&>()) {
        if (!first) out += ',';
        first = false;
        appendCompact(item, out);
      }
      out += ']';
      return;
    }
    case Json::value_t::string: appendCompactText(json.get_ref<const std::string&>(), out); return;
    case Json::value_t::boolean: out += json.get<bool>() ? "true" : "false"; return;
    case Json::value_t::null: out += "null"; return;
    case Json::value_t::number_integer: appendInteger(json.get<Json::number_integer_t>(), out); return;
    case Json::value_t::number_unsigned: appendInteger(json.get<Json::number_unsigned_t>(), out); return;
    default: out += libraryDump(json, -1); return;
  }
}

}  // namespace

void appendCompactText(std::string_view text, std::string& out) {
  if (plainRun(text.data(), text.data() + text.size(), 0x7f) != text.size()) {
    out += libraryDump(Json(std::string(text)), -1);
    return;
  }
  out += '"';
  out += text;
  out += '"';
}

std::string dump(const Json& json, int indent) {
  if (indent >= 0) return libraryDump(json, indent);
  std::string out;
  appendCompact(json, out);
  return out;
}

}  // namespace zelk::json
