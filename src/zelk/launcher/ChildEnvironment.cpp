#include "zelk/launcher/ChildEnvironment.hpp"

namespace zelk::launcher {

const std::string* ChildEnvironment::find(const std::string& name) const {
  if (auto it = overrides.find(name); it != overrides.end()) return &it->second;
  auto it = base->find(name);
  return it == base->end() ? nullptr : &it->second;
}

ChildEnvironment::Env ChildEnvironment::merged() const {
  Env env = *base;
  for (const auto& [key, value] : overrides) env[key] = value;
  return env;
}

}  // namespace zelk::launcher
