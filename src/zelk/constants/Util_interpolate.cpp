#include "zelk/constants/Util.hpp"

namespace zelk::constants {

namespace {

bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || c == '_'; }
bool isNamePart(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

// The end of a name starting at `from`: "$" alone, or a name start followed by
// name parts (greedy). `from` itself when there is no name.
size_t nameEnd(const std::string& text, size_t from) {
  if (from >= text.size()) return from;
  if (text[from] == '$') return from + 1;
  if (!isNameStart(text[from])) return from;
  size_t end = from + 1;
  while (end < text.size() && isNamePart(text[end])) ++end;
  return end;
}

// A reference at `dollar`: its name and the index after it, or no name. The
// braced form is tried first.
bool matchReference(const std::string& text, size_t dollar, std::string& name, size_t& after) {
  if (dollar + 1 < text.size() && text[dollar + 1] == '{') {
    size_t end = nameEnd(text, dollar + 2);
    if (end > dollar + 2 && end < text.size() && text[end] == '}') {
      name = text.substr(dollar + 2, end - dollar - 2);
      after = end + 1;
      return true;
    }
  }
  size_t end = nameEnd(text, dollar + 1);
  if (end == dollar + 1) return false;
  name = text.substr(dollar + 1, end - dollar - 1);
  after = end;
  return true;
}

}  // namespace

std::string Util::interpolateEnvVars(const std::string& text, const Env& env, const MissingEnvVar& onMissing) {
  std::string result;
  result.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    std::string name;
    size_t after = 0;
    if (text[i] != '$' || !matchReference(text, i, name, after)) {
      result += text[i++];
      continue;
    }
    if (name == "$") {
      result += '$';
    } else if (auto it = env.find(name); it != env.end()) {
      result += it->second;
    } else {
      result += onMissing(name);
    }
    i = after;
  }
  return result;
}

}  // namespace zelk::constants
