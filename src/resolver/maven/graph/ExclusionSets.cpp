#include "resolver/maven/graph/ExclusionSets.hpp"

#include <algorithm>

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
  if (more.empty()) return set;
  std::vector<Exclusion> united = sets_[static_cast<size_t>(set)];
  united.insert(united.end(), more.begin(), more.end());
  std::sort(united.begin(), united.end(), exclusionBefore);
  united.erase(std::unique(united.begin(), united.end()), united.end());
  if (united.size() == sets_[static_cast<size_t>(set)].size()) return set;
  std::string text = setText(united);
  auto found = index_.find(text);
  if (found != index_.end()) return found->second;
  if (entries_ + united.size() > kMaxEntries)
    throw ResolutionError("The exclusions along the paths of the dependency graph come to more than " +
                          std::to_string(kMaxEntries) + " in all, at " + module);
  entries_ += united.size();
  sets_.push_back(std::move(united));
  return index_.emplace(std::move(text), static_cast<int>(sets_.size() - 1)).first->second;
}

bool ExclusionSets::excludes(int set, const Module& module) const {
  const std::vector<Exclusion>& exclusions = sets_[static_cast<size_t>(set)];
  auto has = [&](const std::string& groupId, const std::string& artifactId) {
    return std::binary_search(exclusions.begin(), exclusions.end(), Exclusion{groupId, artifactId}, exclusionBefore);
  };
  return !exclusions.empty() && (has(module.groupId, module.artifactId) || has(module.groupId, "*") ||
                                 has("*", module.artifactId) || has("*", "*"));
}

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
