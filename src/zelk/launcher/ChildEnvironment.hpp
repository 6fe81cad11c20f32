#pragma once

#include <initializer_list>
#include <map>
#include <string>

#include "base/json/CompactStream.hpp"
#include "base/toolbox/Shared.hpp"

namespace zelk::launcher {

// The environment that the launcher gives the engine: the process's own with
// a few variables laid over it, held as the two so that the process's, which
// can be large, is not copied. Its JSON form is that of the merged map.
struct ChildEnvironment {
  using Env = std::map<std::string, std::string>;

  toolbox::Shared<Env> base;
  Env overrides;  // each in place of the base's variable of its name

  ChildEnvironment() = default;
  ChildEnvironment(Env env) : base(std::move(env)) {}  // NOLINT: a map is a child environment
  ChildEnvironment(std::initializer_list<Env::value_type> items) : base(Env(items)) {}
  ChildEnvironment(toolbox::Shared<Env> laidUnder, Env laidOver)
      : base(std::move(laidUnder)), overrides(std::move(laidOver)) {}

  // The value of `name`, or null.
  const std::string* find(const std::string& name) const;

  // Each variable once, in the order of names.
  template <class F>
  void forEach(F&& f) const {
    auto b = base->begin(), o = overrides.begin();
    while (b != base->end() || o != overrides.end()) {
      if (o == overrides.end() || (b != base->end() && b->first < o->first)) {
        f(b->first, b->second);
        ++b;
        continue;
      }
      if (b != base->end() && b->first == o->first) ++b;
      f(o->first, o->second);
      ++o;
    }
  }

  // The merged map, for a process to start with.
  Env merged() const;

  bool operator==(const ChildEnvironment& other) const { return merged() == other.merged(); }
};

}  // namespace zelk::launcher

namespace zelk::json {

template <>
struct Codec<launcher::ChildEnvironment> {
  static void write(const launcher::ChildEnvironment& v, Json& out) {
    Codec<launcher::ChildEnvironment::Env>::write(v.merged(), out);
  }
  static launcher::ChildEnvironment read(const Value& in, ReadContext& ctx) {
    return launcher::ChildEnvironment(Codec<launcher::ChildEnvironment::Env>::read(in, ctx));
  }
};

template <>
struct Streamer<launcher::ChildEnvironment> {
  static void stream(const launcher::ChildEnvironment& v, CompactStream& out) {
    streamTextObject(out, [&](const auto& visit) { v.forEach(visit); });
  }
};

}  // namespace zelk::json
