#pragma once
// The process-wide table of the names users give SDK objects. The table is made on first use and freed
// when its last entry goes; it keeps the caller's text pointer, which must stay valid while it is named.

namespace vireo::physicssdk {

// Memory tag of the table record.
inline constexpr int kPhysicsTagObjectNames = 36;

// Stores or replaces the object's name; a null name removes the object's entry. False with a code-3
// report when the table or its storage cannot be allocated (the object keeps its old name).
bool registerObjectName(const void* object, const char* name);
// The object's name, or null.
const char* findObjectName(const void* object);

} // namespace vireo::physicssdk
