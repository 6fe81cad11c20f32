/*
 * Implements the default conversions between paths and their text, file-object and URI forms, and
 * holds the per-thread choice of serializer. Only the URI overload checks or decodes its input;
 * the others wrap or unwrap the path as it is.
 */
#include "zelk/api/PathSerializer.hpp"

namespace zelk::api {

PathSerializer::Path PathSerializer::deserialize(const std::string& text) const { return Path(text); }

PathSerializer::Path PathSerializer::deserialize(const File& file) const { return Path(file.path); }

PathSerializer::Path PathSerializer::deserialize(const Uri& uri) const { return uri.toPath(); }

PathSerializer::Path PathSerializer::deserialize(const Path& platformPath) const { return platformPath; }

File PathSerializer::serializeFile(const Path& path) const { return File{path.string()}; }

PathSerializer::Path PathSerializer::serializePath(const Path& path) const { return path; }

std::string PathSerializer::serializeString(const Path& path) const { return path.string(); }

const PathSerializer& PathSerializer::defaultSerializer() {
  static const PathSerializer instance;
  return instance;
}

const lang::DynamicValue<const PathSerializer*>& PathSerializer::inForce0() {
  // Holds a bare pointer, so a serializer must outlive its use; the default is a static.
  static const lang::DynamicValue<const PathSerializer*> value([] { return &defaultSerializer(); });
  return value;
}

}  // namespace zelk::api
