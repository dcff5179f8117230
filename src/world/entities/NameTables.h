#pragma once
// The process-wide tables of tag and layer names. Entities carry a 16-bit tag id and a layer number 0-31;
// the names behind them are project data, stored in the NameTableManager and published into these tables
// whenever that manager is read. Tags 0-7 and layers 0-7 are built in; project tags take ids from 20000
// up and project layers use the indices 8-31.

#include "core/containers/String.h"
#include "core/memory/MemoryLabel.h"

#include <cstdint>

namespace vireo {

class StringVector;

// The maps of the tables are allocated under this label.
inline constexpr MemoryLabel kMemLabelNameTables = kMemLabelTreeMapNodes;

inline constexpr int32_t kLayerCount = 32;
inline constexpr int32_t kFirstProjectLayer = 8;
// Project tags are numbered from the first id on; the stored form keeps those up to the last id.
inline constexpr int32_t kFirstProjectTagId = 20000;
inline constexpr int32_t kLastProjectTagId = 30000;

// Adds name -> id and id -> name. A name or an id that is known already keeps its first entry (a
// repeated non-empty name and a repeated id are logged); the other direction is still added.
void registerTag(const String& name, int32_t id);
// Adds name -> layer, and names the layer unless it has a name already (each refusal is logged). A layer
// outside 0-31 is reported and nothing changes.
void registerLayerName(int32_t layer, const String& name);

// The tag's name, or an empty string for an unknown id.
const String& getTagName(int32_t id);
// The tag id of a name, or -1.
int32_t findTagId(const String& name);
// The layer's name (empty when it has none); a layer of 32 or more is reported and answers empty.
const String& getLayerName(uint32_t layer);
// The layer of a name, or -1.
int32_t findLayerIndex(const String& name);

// Appends the names of the tags whose ids lie in [firstId, lastId], in ascending id order.
void collectTagNamesInRange(uint32_t firstId, uint32_t lastId, StringVector& out);

// Makes the empty tables (once, at process start-up; a second call changes nothing) and frees them at
// exit, emptying the layer names. Registrations while the tables do not exist are reported and dropped.
void createNameTables();
void destroyNameTables();
bool nameTablesExist();
// Empties the tables, gives the NameTableManager of the manager table its default draw-order group, and
// registers the built-in tags and layer names.
void resetNameTablesToDefaults();

} // namespace vireo
