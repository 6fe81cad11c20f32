#include "zelk/launcher/CoursierCacheFiles.hpp"

#include <algorithm>

#include "zelk/api/JsonFormatters.hpp"
#include "zelk/api/Paths.hpp"

namespace zelk::launcher {

namespace {

// Decodes UTF-8 by its lead bytes, without validating continuation bytes; the length checks keep
// reads inside the text. Plain byte order would not do: U+FF5E (EF BD 9E) sorts before U+1F600 (F0
// 9F 98 80) as bytes, but after it as UTF-16, where FF5E exceeds D83D.
std::u16string utf16(const std::string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    uint32_t code = c;
    size_t length = 1;
    size_t remaining = text.size() - i;
    if (c >= 0xF0 && remaining >= 4) {
      code = ((c & 0x07u) << 18) | ((text[i + 1] & 0x3Fu) << 12) | ((text[i + 2] & 0x3Fu) << 6) | (text[i + 3] & 0x3Fu);
      length = 4;
    } else if (c >= 0xE0 && remaining >= 3) {
      code = ((c & 0x0Fu) << 12) | ((text[i + 1] & 0x3Fu) << 6) | (text[i + 2] & 0x3Fu);
      length = 3;
    } else if (c >= 0xC0 && remaining >= 2) {
      code = ((c & 0x1Fu) << 6) | (text[i + 1] & 0x3Fu);
      length = 2;
    }
    if (code >= 0x10000) {
      // U+1F600 leaves 0xF600: its upper bits 0x3D give D83D, its low ten bits 0x200 give DE00.
      code -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (code >> 10));
      out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
    i += length;
  }
  return out;
}

std::string join(const std::vector<std::string>& items, const std::string& separator) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? separator : "") + items[i];
  return out;
}

// Split at every "|", trailing empty pieces dropped (a lone empty text stays one entry).
std::vector<std::string> environmentEntries(const std::optional<std::string>& value) {
  if (!value) return {};
  if (value->empty()) return {""};
  // "a||b|" splits into a, an empty piece, b and an empty piece; only the last is dropped, since
  // inner empty pieces count.
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    size_t bar = value->find('|', start);
    pieces.push_back(value->substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  while (!pieces.empty() && pieces.back().empty()) pieces.pop_back();
  return pieces;
}

}  // namespace

std::vector<std::string> sortedRepositories(std::vector<std::string> repositories) {
  std::stable_sort(repositories.begin(), repositories.end(),
                   [](const std::string& a, const std::string& b) { return utf16(a) < utf16(b); });
  return repositories;
}

std::string classPathKey(const std::string& version, const std::optional<std::string>& coursierRepositories,
                         const std::vector<std::string>& repositories) {
  std::vector<std::string> entries = environmentEntries(coursierRepositories);
  std::reverse(entries.begin(), entries.end());
  // Version 1.0, the variable "a|b" and repositories d and c give "1.0 b|a|c|d". The bar before
  // the repositories is written even without entries: "1.0 |c|d".
  return version + " " + join(entries, "|") + "|" + join(sortedRepositories(repositories), "|");
}

std::string javaHomeKey(const std::string& id, const std::string& indexVersion,
                        const std::vector<std::string>& repositories) {
  return id + ":" + indexVersion + ":" + join(sortedRepositories(repositories), ":");
}

const api::JsonFormat<std::vector<std::string>>& classPathFormat() {
  static const api::JsonFormat<std::vector<std::string>> format{
      [](const std::vector<std::string>& files, json::Json& out) {
        out = json::Json::array();
        for (const auto& file : files) out.push_back(api::JsonFormatters::pathReadWrite().toJson(file));
      },
      [](const json::Value& in, json::ReadContext& ctx) {
        if (in.kind != json::Value::Kind::Array) ctx.expected(in, "sequence");
        std::vector<std::string> files;
        files.reserve(in.items.size());
        for (size_t i = 0; i < in.items.size(); ++i) {
          auto scope = ctx.position(i);
          const json::Value& item = in.items[i];
          bool asItStands =
              item.kind == json::Value::Kind::String && item.text.starts_with('/') && api::Paths::isNormal(item.text);
          files.push_back(asItStands ? item.text : api::JsonFormatters::pathReadWrite().read(item, ctx).string());
        }
        return files;
      }};
  return format;
}

}  // namespace zelk::launcher
