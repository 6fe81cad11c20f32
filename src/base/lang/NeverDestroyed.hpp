#pragma once

namespace zelk::lang {

// A static value whose destructor never runs. For caches that live as long
// as the process: destroying them at exit would free their memory piece by
// piece just before the system drops all of it, on every command.
template <class T>
union NeverDestroyed {
  constexpr NeverDestroyed() : value() {}
  ~NeverDestroyed() {}
  T value;
};

}  // namespace zelk::lang
