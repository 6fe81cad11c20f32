#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace resolver::maven {

using PropertyMap = std::map<std::string, std::string>;

// The text that the ${...} expansions of one resolution may produce in all,
// shared by the threads that build its projects: a bound on each value and
// on each POM still lets many POMs together fill the memory.
class ExpansionBudget {
 public:
  static constexpr size_t kLimit = size_t{256} << 20;
  // Counts `size` more characters expanded for `module`; a ResolutionError
  // naming it once the resolution has spent more than kLimit.
  void spend(size_t size, const std::string& module);

 private:
  std::atomic<size_t> spent_{0};
};

// Replaces ${name} in the texts of one POM. A name is looked up in each table
// in turn; values are expanded in their turn, each name once until the tables
// change (forget()), so the work is that of the text produced. Unknown names
// stay as written; a name that refers back to itself, and an expansion past
// the bounds (on one value, on all the values of one POM, intermediate ones
// included, and on `resolution` when given), is a ResolutionError naming
// `module`. One object serves one thread.
class Interpolation {
 public:
  Interpolation(std::vector<const PropertyMap*> tables, std::string module, ExpansionBudget* resolution = nullptr)
      : tables_(std::move(tables)), module_(std::move(module)), resolution_(resolution) {}

  std::string operator()(const std::string& text) const;
  // The tables have changed: what was expanded from them is stale.
  void forget() const { expanded_.clear(); }

 private:
  std::string expand(const std::string& text, std::vector<std::string>& active) const;
  const std::string& expandName(const std::string& name, const std::string& value,
                                std::vector<std::string>& active) const;
  const std::string* lookup(const std::string& name) const;
  void count(size_t size) const;

  std::vector<const PropertyMap*> tables_;
  std::string module_;
  ExpansionBudget* resolution_;
  mutable size_t spent_ = 0;                             // by this POM
  mutable std::map<std::string, std::string> expanded_;  // name -> its value, expanded
};

}  // namespace resolver::maven
