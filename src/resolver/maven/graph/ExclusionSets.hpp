#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "resolver/maven/Project.hpp"

namespace resolver::maven {

// The sets of exclusions that the nodes of a dependency graph carry, each
// distinct set kept once and named by its index; 0 is the empty set. A path
// adds the exclusions met on the way, so a crafted chain of POMs could make
// every node hold a copy of a longer list: the entries of all the sets
// together are bounded, and so is the work of comparing them.
class ExclusionSets {
 public:
  // Real graphs keep a few thousand entries in all.
  static constexpr size_t kMaxEntries = 200'000;
  // Real graphs step through some thousands of entries comparing sets; a
  // crafted one can reach a module under many sets none of which includes
  // another, each compared with all the earlier ones.
  static constexpr size_t kMaxCompared = 20'000'000;

  // The set of `set` and `more` together; past the bound, a ResolutionError
  // that names `module`, whose node would carry it.
  int unite(int set, const std::vector<Exclusion>& more, const std::string& module);
  bool excludes(int set, const Module& module) const;
  // Whether `set` holds every exclusion of `other`. Past kMaxCompared
  // entries stepped through over the sets' life, a ResolutionError that
  // names `module`, whose node is compared.
  bool includes(int set, int other, const Module& module) const;
  size_t entries() const { return entries_; }

 private:
  std::vector<std::vector<Exclusion>> sets_{{}};  // each sorted, no entry twice
  std::map<std::string, int> index_;              // a set's text -> its index
  std::unordered_map<std::string, int> unions_;   // "set|text of what it gained" -> the union's index
  size_t entries_ = 0;
  mutable size_t compared_ = 0;
};

}  // namespace resolver::maven
