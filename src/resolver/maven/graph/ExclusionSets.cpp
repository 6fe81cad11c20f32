/*
 * Stores each set of exclusions once as a sorted list and hands out its index, so nodes carry just
 * an int. unite finds or creates the union of a set with more entries, while excludes and includes
 * search the sorted lists. The lists must therefore follow the order of exclusionBefore. Running
 * totals of stored and compared entries end in a ResolutionError once they pass their limits.
 */
#include "resolver/maven/graph/ExclusionSets.hpp"

#include <algorithm>
#include <iterator>

namespace resolver::maven {

namespace {

bool exclusionBefore(const Exclusion& x, const Exclusion& y) {
  return std::tie(x.groupId, x.artifactId) < std::tie(y.groupId, y.artifactId);
}

std::string setText(const std::vector<Exclusion>& exclusions) {
  std::string out;
  for (const Exclusion& e : exclusions) out += e.groupId + ":" + e.artifactId + ",";
  return out;
}

}  // namespace

int ExclusionSets::unite(int set, const std::vector<Exclusion>& more, const std::string& module) {
  const std::vector<Exclusion>& base = sets_[static_cast<size_t>(set)];
  std::vector<Exclusion> added;
  for (const Exclusion& e : more)
    if (!std::binary_search(base.begin(), base.end(), e, exclusionBefore)) added.push_back(e);
  if (added.empty()) return set;
  // Sorting serves the merge below and puts repeats side by side for unique. It also makes the key
  // independent of the order in which the entries were declared.
  std::sort(added.begin(), added.end(), exclusionBefore);
  added.erase(std::unique(added.begin(), added.end()), added.end());
  // Children of one node mostly add the same: each union is made once.
  std::string key = std::to_string(set) + "|" + setText(added);
  if (auto known = unions_.find(key); known != unions_.end()) return known->second;
  std::vector<Exclusion> united;
  united.reserve(base.size() + added.size());
  std::merge(base.begin(), base.end(), added.begin(), added.end(), std::back_inserter(united), exclusionBefore);
  std::string text = setText(united);
  // The same set can be reached in different ways: {a} gaining b and {b} gaining a share one
  // index.
  auto found = index_.find(text);
  if (found == index_.end()) {
    if (entries_ + united.size() > kMaxEntries)
      throw ResolutionError("The exclusions along the paths of the dependency graph come to more than " +
                            std::to_string(kMaxEntries) + " in all, at " + module);
    entries_ += united.size();
    // This may move the lists, so base must not be read from here on.
    sets_.push_back(std::move(united));
    found = index_.emplace(std::move(text), static_cast<int>(sets_.size() - 1)).first;
  }
  return unions_.emplace(std::move(key), found->second).first->second;
}

bool ExclusionSets::excludes(int set, const Module& module) const {
  const std::vector<Exclusion>& exclusions = sets_[static_cast<size_t>(set)];
  auto has = [&](const std::string& groupId, const std::string& artifactId) {
    return std::binary_search(exclusions.begin(), exclusions.end(), Exclusion{groupId, artifactId}, exclusionBefore);
  };
  return !exclusions.empty() && (has(module.groupId, module.artifactId) || has(module.groupId, "*") ||
                                 has("*", module.artifactId) || has("*", "*"));
}

// Entries are matched literally, wildcards too: a set with only "*:*" does not include one with
// "g:a". The shortcuts by index and size cost no steps; otherwise b is walked alongside a, so
// looking for {x,z} in {x,y,z} adds 3 to compared_.
bool ExclusionSets::includes(int set, int other, const Module& module) const {
  const std::vector<Exclusion>& a = sets_[static_cast<size_t>(set)];
  const std::vector<Exclusion>& b = sets_[static_cast<size_t>(other)];
  if (set == other || b.empty()) return true;
  if (b.size() > a.size()) return false;
  size_t at = 0, steps = 0;
  bool all = true;
  for (const Exclusion& wanted : b) {
    while (at < a.size() && exclusionBefore(a[at], wanted)) ++at;
    steps = at + 1;
    if (at == a.size() || exclusionBefore(wanted, a[at])) {
      all = false;
      break;
    }
    ++at;
  }
  compared_ += steps;
  if (compared_ > kMaxCompared)
    throw ResolutionError("Comparing the exclusions along the paths of the dependency graph takes more than " +
                          std::to_string(kMaxCompared) + " steps, at " + module.text());
  return all;
}

}  // namespace resolver::maven
