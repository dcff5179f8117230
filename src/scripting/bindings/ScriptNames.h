#pragma once
// Names that scripts give as strings (property, keyword and tag names), interned as the engine's NameId.

#include "core/names/NameId.h"

namespace vireo {

struct ManagedString;

// No name for a null or empty string; a short ASCII string is interned from its units without a runtime
// call, any other through the runtime's UTF-8 copy (so a name means the same from scripts and from native
// code).
NameId nameIdFromManagedString(const ManagedString* text);

} // namespace vireo
