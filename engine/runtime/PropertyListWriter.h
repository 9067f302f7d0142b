// Property-list writing: a VariantMap becomes an XML property list of version 1.0 with one
// top-level "dict". Maps become "dict" (a "key" per entry, in the map's iteration order),
// lists "array", integers "integer", floats and doubles "real", strings "string". Values of
// the other kinds (none, byte, boolean) and reals that are not finite are left out together
// with their key.
// Stateless; any thread.
#pragma once

#include <string>

#include "engine/runtime/Variant.h"

namespace vn {

// The document as text.
std::string propertyListText(const VariantMap& map);
// Saves the document at path; true when saving succeeded.
bool writePropertyListFile(const VariantMap& map, const std::string& path);

} // namespace vn
