#pragma once

#include <filesystem>
#include <string>

#include "base/lang/DynamicValue.hpp"
#include "zelk/api/PathTypes.hpp"

namespace zelk::api {

// How the shared path type turns into text, file objects and platform paths,
// and back. The serializer in force is a dynamic value (per thread); the
// default one writes and reads plain absolute paths.
class PathSerializer {
 public:
  using Path = std::filesystem::path;

  virtual ~PathSerializer() = default;

  // Each gives a platform path (which may be relative); callers check what they need.
  virtual Path deserialize(const std::string& text) const;
  virtual Path deserialize(const File& file) const;
  virtual Path deserialize(const Uri& uri) const;
  virtual Path deserialize(const Path& platformPath) const;
  virtual File serializeFile(const Path& path) const;
  virtual Path serializePath(const Path& path) const;
  virtual std::string serializeString(const Path& path) const;

  static const PathSerializer& defaultSerializer();
  static const lang::DynamicValue<const PathSerializer*>& inForce0();
  static const PathSerializer& inForce() { return *inForce0().value(); }
};

}  // namespace zelk::api
