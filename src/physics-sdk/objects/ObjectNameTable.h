#pragma once
// The process-wide table of the names users give SDK objects. The table is made on first use and freed
// when its last entry goes (or with the SDK root); it keeps the caller's text pointer, which must stay
// valid while it is named. Its pairs are kept sorted by object address, so a look-up is a binary search.
// The table has no lock: objects are named on the thread that creates and destroys them.

#include <cstdint>

namespace vireo::physicssdk {

// Memory tag of the table record and of its pair array.
inline constexpr int kPhysicsTagObjectNames = 36;
// The pairs a new table has room for; a full table grows to twice that plus one.
inline constexpr uint32_t kObjectNameInitialCapacity = 4;

// Stores or replaces the object's name; a null name removes the object's entry. False for a null object
// (nothing changes), and false with a code-3 report when the table or its storage cannot be allocated
// (the object keeps its old name).
bool setObjectName(const void* object, const char* name);
// The object's name, or null (also for a null object).
const char* getObjectName(const void* object);
// Removes the object's entry (the destructors of named objects); the table goes when it empties.
void unregisterObjectName(const void* object);
// Frees the table whatever it holds (the SDK root's destruction).
void releaseObjectNameTable();

} // namespace vireo::physicssdk
