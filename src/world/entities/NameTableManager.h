#pragma once
// The NameTableManager: the global manager (slot 2 of the manager table) that stores the project's tag
// names, the 32 layer names and the ordered list of draw-order groups. Reading it publishes the tags and
// layers into the process-wide name tables (NameTables.h); writing it stores what those tables hold.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/ManagerBase.h"

#include <cstdint>

namespace vireo {

// One draw-order group. Renderers and canvases store its id; the group with key 0 is the default group.
struct DrawOrderGroup {
    String name;
    uint32_t key = 1;
    uint32_t id = 1;
    // Kept with the group while it is in memory, never stored.
    uint8_t transientFlag = 0;

    // Stored as the name (aligned to 4), the key, the id, then alignment to 4.
    void transferTypeTree(TypeTreeBuilder& builder);
    void transferStreamRead(StreamReader& reader);
    void transferStreamReadSwapped(SwappedStreamReader& reader);
    void transferStreamWrite(StreamWriter& writer) const;
    void transferConvertingRead(ConvertingReader& reader);
};

// The stored type name of a group.
inline constexpr char kDrawOrderGroupTypeName[] = "DrawOrderGroup";

class DrawOrderGroupVector : public DynamicArray<DrawOrderGroup> {
public:
    explicit DrawOrderGroupVector(MemoryLabel label) noexcept : DynamicArray<DrawOrderGroup>(label) {}

    // Resizes to n groups with the capacity exactly n; new groups have key 1 and id 1.
    void resizeExact(size_t n);

    // The whole field (a vector of groups) in each kind. The stream reads take the count (checked against
    // the bytes present), resize exactly and read each group; in resident-reference mode they read the
    // count and the offset only and leave the groups as they are.
    void transferTypeTree(TypeTreeBuilder& builder, const char* fieldName);
    void transferStreamRead(StreamReader& reader);
    void transferStreamReadSwapped(SwappedStreamReader& reader);
    void transferStreamWrite(StreamWriter& writer) const;
    // Opens the field by name; an absent field leaves the groups unchanged.
    void transferConvertingRead(ConvertingReader& reader, const char* fieldName);
};

class NameTableManager : public GlobalManager {
public:
    static constexpr int32_t kClassId = 78;
    static constexpr char kClassName[] = "NameTableManager";

    NameTableManager(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }

    // Stores the tag names of ids 20000-30000, the 32 layer names and the groups; reading starts from the
    // built-in names (resetNameTablesToDefaults), registers what was stored and ensures a default group.
    VIREO_DECLARE_OBJECT_TRANSFERS();

    // Inserts a default group at position 0 when no group has key 0 (defaultGroupIndex then becomes 0).
    void ensureDefaultDrawOrderGroup();
    // The groups become the default group alone, at position 0.
    void resetDrawOrderGroups();
    // Position of the first group with key 0, or 0 when there is none.
    int32_t findDefaultGroupPosition() const;

    DrawOrderGroupVector drawOrderGroups;
    // Position of the group with key 0; a group's relative index is its position minus this.
    int32_t defaultGroupIndex = 0;

private:
    template <typename Reader> void readNameTables(Reader& reader);
    void readNameTablesConverting(ConvertingReader& reader);
    void writeNameTables(StreamWriter& writer);
    void buildNameTablesTypeTree(TypeTreeBuilder& builder);
    void finishReadingGroups();
};

// The name of the default group, and the text for an id that names no group.
inline constexpr char kDefaultDrawOrderGroupName[] = "Main";
inline constexpr char kUnknownDrawOrderGroupName[] = "<unknown group>";

Object* createNameTableManagerObject(MemoryLabel label, ObjectCreationMode mode);
// Registers class 78 (and GlobalManager first when it is missing).
void registerNameTableManagerClass();

// The NameTableManager of the manager table, or null.
NameTableManager* getNameTableManager();

// Draw-order groups of the manager table's NameTableManager. Without one every group look-up answers as
// for an empty list.
uint32_t getDrawOrderGroupId(int32_t relativeIndex);
uint32_t getDrawOrderGroupKey(int32_t relativeIndex);
// Relative index of the first group with that id; 0 for id 0 or an unknown id.
int32_t findDrawOrderGroupIndexById(uint32_t id);
// Id of the first group with that key; 0 when none.
uint32_t findDrawOrderGroupIdByKey(uint32_t key);
// True for id 0 or when a group has that id.
bool hasDrawOrderGroupId(uint32_t id);
// Id (or relative index) of the first group with exactly that name; 0 for an empty name or none.
uint32_t findDrawOrderGroupIdByName(const String& name);
int32_t findDrawOrderGroupIndexByName(const String& name);
// A copy of the group's name; empty outside the list.
String getDrawOrderGroupName(int32_t relativeIndex);
// The default group's name for id 0, else the first group with that id, else the unknown-group text.
String getDrawOrderGroupNameById(uint32_t id);

} // namespace vireo
