/*
 * Expands ${name} references in POM texts by mutual recursion: expand scans a text, lookup finds a
 * value, and expandName expands that value through expand again and caches the result. The list of
 * names being expanded travels down the recursion to detect cycles and limit depth. Produced text
 * is counted per POM and, when a shared budget is given, across the whole resolution.
 */
#include "resolver/maven/Interpolation.hpp"

#include <algorithm>

#include "resolver/maven/ResolutionError.hpp"

namespace resolver::maven {

namespace {
// Expansion recurses once per level; real POMs nest a handful.
constexpr size_t kMaxDepth = 100;
// Values that repeat a name double at each level: a bound on the text keeps a
// crafted POM from filling the memory.
constexpr size_t kMaxLength = 1 << 20;
// Real POMs expand a few hundred kilobytes in all, a large BOM's parents included.
constexpr size_t kMaxPerPom = size_t{16} << 20;
}  // namespace

void ExpansionBudget::spend(size_t size, const std::string& module) {
  // fetch_add returns the total before this call, so adding size gives the sum including it, even
  // when several threads spend at once.
  if (spent_.fetch_add(size) + size > kLimit)
    throw ResolutionError("The properties of the POMs of this resolution expand to more than " +
                          std::to_string(kLimit) + " characters in all, at " + module);
}

std::string Interpolation::operator()(const std::string& text) const {
  if (text.find("${") == std::string::npos) return text;
  std::vector<std::string> active;
  std::string out = expand(text, active);
  count(out.size());
  return out;
}

void Interpolation::count(size_t size) const {
  // forget() clears the cached values but not this sum, so text expanded again after a table
  // change counts again.
  spent_ += size;
  if (spent_ > kMaxPerPom)
    throw ResolutionError("The properties of " + module_ + " expand to more than " + std::to_string(kMaxPerPom) +
                          " characters in all");
  if (resolution_) resolution_->spend(size, module_);
}

const std::string* Interpolation::lookup(const std::string& name) const {
  // The first table that has the name wins, even if its value is empty.
  for (const PropertyMap* table : tables_) {
    auto it = table->find(name);
    if (it != table->end()) return &it->second;
  }
  return nullptr;
}

const std::string& Interpolation::expandName(const std::string& name, const std::string& value,
                                             std::vector<std::string>& active) const {
  auto done = expanded_.find(name);
  if (done != expanded_.end()) return done->second;
  // Names still open are not in the cache yet, so meeting one again means a cycle: a=${b} with
  // b=${a} reports "a -> b -> a".
  if (std::find(active.begin(), active.end(), name) != active.end()) {
    std::string chain;
    for (const std::string& a : active) chain += a + " -> ";
    throw ResolutionError("Cycle in the properties of " + module_ + ": " + chain + name);
  }
  if (active.size() == kMaxDepth)
    throw ResolutionError("The properties of " + module_ + " nest more than " + std::to_string(kMaxDepth) +
                          " deep, at " + name);
  active.push_back(name);
  std::string out = expand(value, active);
  active.pop_back();
  count(out.size());
  // References into a std::map survive later insertions, so the returned one holds until forget().
  return expanded_.emplace(name, std::move(out)).first->second;
}

std::string Interpolation::expand(const std::string& text, std::vector<std::string>& active) const {
  std::string out;
  size_t pos = 0;
  while (true) {
    size_t start = text.find("${", pos);
    // The name ends at the first "}", so references do not nest: in "${a${b}}" the name looked up
    // is "a${b". A "${" without a "}" is copied as it stands.
    size_t end = start == std::string::npos ? std::string::npos : text.find('}', start + 2);
    if (end == std::string::npos) {
      out.append(text, pos, std::string::npos);
      return out;
    }
    out.append(text, pos, start - pos);
    std::string name = text.substr(start + 2, end - start - 2);
    if (const std::string* value = lookup(name)) {
      // Most values name nothing: they are taken as they are.
      out += value->find("${") == std::string::npos ? *value : expandName(name, *value, active);
      if (out.size() > kMaxLength)
        throw ResolutionError("The properties of " + module_ + " expand to more than " + std::to_string(kMaxLength) +
                              " characters, at " + name);
    } else {
      out.append(text, start, end - start + 1);
    }
    pos = end + 1;
  }
}

}  // namespace resolver::maven
