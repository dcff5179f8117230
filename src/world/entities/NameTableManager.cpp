/*
 * Moves the project's tag names, layer names and draw-order groups between stored data and memory,
 * and answers look-ups on the groups. Tags and layers pass straight through to the process-wide
 * name tables, while the groups stay in the manager. A single transfer template picks the path for
 * each kind: plain streams go by position, so their reads and writes must keep the same field
 * order, while the converting read goes by field name. Each read resets the name tables first and
 * finishes by locating the group with key 0, because the look-ups at the end count relative
 * indices from that group.
 */
#include "world/entities/NameTableManager.h"

#include "core/containers/StringVector.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "serialize/ByteSwap.h"
#include "serialize/StringTransfers.h"
#include "world/entities/ManagerTable.h"
#include "world/entities/NameTables.h"

#include <cstdio>
#include <type_traits>
#include <utility>

namespace vireo {

namespace {

// Stored field names.
constexpr char kNameTableTagsField[] = "tags";
constexpr char kNameTableGroupsField[] = "drawOrderGroups";
constexpr char kDrawOrderGroupNameField[] = "name";
constexpr char kDrawOrderGroupKeyField[] = "key";
constexpr char kDrawOrderGroupIdField[] = "id";

// Type-tree node flags of the tag list and of the built-in layer fields.
constexpr uint32_t kNameTableTagsNodeFlags = 0x800;
constexpr uint32_t kNameTableBuiltinLayerNodeFlags = 0x10;

// The smallest stored group: an empty name (its length), the key and the id.
constexpr uint32_t kDrawOrderGroupMinStoredBytes = 12;

// The field name of layer i: one pattern for the built-in layers, another for the project layers.
struct NameTableLayerFieldName {
    explicit NameTableLayerFieldName(int32_t layer) {
        // The number is the absolute layer index in both patterns; it does not restart at the
        // first project layer. The longest name for 32 layers, "builtinLayer" with two digits,
        // takes 14 characters and a terminator, so it fits the 24 bytes.
        std::snprintf(text, sizeof(text), layer < kFirstProjectLayer ? "builtinLayer%d" : "userLayer%d",
                      static_cast<int>(layer));
    }
    char text[24];
};

// A 32-bit word in the writer's byte order (swapped when its flags hold kTransferSwapBytes, as the string
// transfers do with their lengths).
void nameTableWriteWord(StreamWriter& writer, uint32_t value) {
    // The writer carries its byte order as a run-time flag, whereas the readers carry it in their
    // type, so only writing needs this test.
    if (writer.hasFlag(kTransferSwapBytes)) {
        value = byteSwap32(value);
    }
    writer.writeValue(value);
}

// The field order must match transferStreamWrite. A group named "UI" takes 16 bytes: 4 for the
// length, 2 characters, 2 of padding, then 4 each for key and id.
template <typename Reader> void drawOrderGroupRead(DrawOrderGroup& group, Reader& reader) {
    transferStringField(reader, group.name, kDrawOrderGroupNameField);
    reader.transfer(group.key, kDrawOrderGroupKeyField);
    reader.transfer(group.id, kDrawOrderGroupIdField);
    reader.align();
}

template <typename Reader> void drawOrderGroupVectorRead(DrawOrderGroupVector& groups, Reader& reader) {
    if (reader.residentReference) {
        // The groups stand in resident memory: only their count and offset are in the stream.
        uint32_t count = 0;
        readResidentArray(reader, sizeof(DrawOrderGroup), Reader::kSwapsBytes, count);
        return;
    }
    uint32_t count = 0;
    // The minimum size lets the count be checked before any memory is reserved for it: 11 groups
    // need at least 132 bytes, so that count cannot be right when 120 remain.
    reader.transferElementCount(count, kDrawOrderGroupMinStoredBytes);
    // Groups that survive the resize get a new name, key and id below but keep their
    // transientFlag, which is not in the stream.
    groups.resizeExact(count);
    for (DrawOrderGroup& group : groups) {
        drawOrderGroupRead(group, reader);
    }
}

} // namespace

// ---- DrawOrderGroup -------------------------------------------------------------------------------------

void DrawOrderGroup::transferTypeTree(TypeTreeBuilder& builder) {
    transferStringField(builder, name, kDrawOrderGroupNameField);
    builder.transfer(key, kDrawOrderGroupKeyField);
    builder.transfer(id, kDrawOrderGroupIdField);
    builder.align();
}

void DrawOrderGroup::transferStreamRead(StreamReader& reader) {
    drawOrderGroupRead(*this, reader);
}

void DrawOrderGroup::transferStreamReadSwapped(SwappedStreamReader& reader) {
    drawOrderGroupRead(*this, reader);
}

void DrawOrderGroup::transferStreamWrite(StreamWriter& writer) const {
    transferStringStreamWrite(writer, name);
    // The padding after the name puts the key on a multiple of 4, where the read expects it.
    writer.align();
    nameTableWriteWord(writer, key);
    nameTableWriteWord(writer, id);
    writer.align();
}

void DrawOrderGroup::transferConvertingRead(ConvertingReader& reader) {
    transferStringField(reader, name, kDrawOrderGroupNameField);
    reader.transferUInt32(&key, kDrawOrderGroupKeyField);
    reader.transferUInt32(&id, kDrawOrderGroupIdField);
}

// ---- DrawOrderGroupVector -------------------------------------------------------------------------------

void DrawOrderGroupVector::resizeExact(size_t n) {
    // A new array is built because its capacity must be n exactly, also when shrinking. With 5
    // groups in a capacity of 8 and n = 3, three groups move over and the other two go with the
    // old storage. When the capacity is already n, only the size changes. Pointers to groups do
    // not survive a rebuild.
    if (capacity() != n) {
        DynamicArray<DrawOrderGroup> rebuilt(label());
        rebuilt.reserve(n);
        const size_t keep = n < size() ? n : size();
        for (size_t i = 0; i < keep; ++i) {
            rebuilt.pushBack(std::move((*this)[i]));
        }
        swap(rebuilt);
    }
    resize(n);
}

void DrawOrderGroupVector::transferTypeTree(TypeTreeBuilder& builder, const char* fieldName) {
    builder.beginNode(fieldName, kVectorTypeName, this, 0);
    builder.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
    // One default element describes the layout of every group, so the tree is the same for an
    // empty list.
    DrawOrderGroup element;
    builder.beginNode(kArrayElementName, kDrawOrderGroupTypeName, nullptr, 0);
    element.transferTypeTree(builder);
    builder.endNode();
    builder.endNodeVariableSize();
    builder.endNode();
    builder.align();
}

void DrawOrderGroupVector::transferStreamRead(StreamReader& reader) {
    drawOrderGroupVectorRead(*this, reader);
}

void DrawOrderGroupVector::transferStreamReadSwapped(SwappedStreamReader& reader) {
    drawOrderGroupVectorRead(*this, reader);
}

void DrawOrderGroupVector::transferStreamWrite(StreamWriter& writer) const {
    // The count comes first because the read sizes the list from it. No padding follows the list,
    // since each group already ends aligned.
    nameTableWriteWord(writer, static_cast<uint32_t>(size()));
    for (const DrawOrderGroup& group : *this) {
        group.transferStreamWrite(writer);
    }
}

void DrawOrderGroupVector::transferConvertingRead(ConvertingReader& reader, const char* fieldName) {
    // On false no field is left open for this method, so it must return without reaching endField.
    if (!reader.beginFieldOrConvert(this, fieldName, kVectorTypeName)) {
        return;
    }
    transferArrayConvertingRead(
        reader, kDrawOrderGroupTypeName, false, [&](uint32_t count) { resizeExact(count); },
        [&](uint32_t k) { (*this)[k].transferConvertingRead(reader); },
        [&](uint32_t k, TypeConverterFn converter) { converter(&(*this)[k], reader); });
    reader.endField();
}

// ---- NameTableManager -----------------------------------------------------------------------------------

NameTableManager::NameTableManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalManager(label, mode), drawOrderGroups(label) {}

// An early return leaves defaultGroupIndex as it was, so a caller that has replaced the list must
// look the position up again, as finishReadingGroups does. On insertion the other groups move up
// by one: keys 5, 9 become 0, 5, 9, with relative indices 0, 1, 2.
void NameTableManager::ensureDefaultDrawOrderGroup() {
    for (const DrawOrderGroup& group : drawOrderGroups) {
        if (group.key == 0) {
            return;
        }
    }
    DrawOrderGroup defaultGroup;
    defaultGroup.name = kDefaultDrawOrderGroupName;
    // Key and id must be set explicitly because a new DrawOrderGroup starts with 1 in both.
    defaultGroup.key = 0;
    defaultGroup.id = 0;
    drawOrderGroups.insert(0, defaultGroup);
    defaultGroupIndex = 0;
}

void NameTableManager::resetDrawOrderGroups() {
    drawOrderGroups.clear();
    DrawOrderGroup defaultGroup;
    defaultGroup.name = kDefaultDrawOrderGroupName;
    defaultGroup.key = 0;
    defaultGroup.id = 0;
    drawOrderGroups.pushBack(std::move(defaultGroup));
    defaultGroupIndex = 0;
}

int32_t NameTableManager::findDefaultGroupPosition() const {
    for (size_t i = 0; i < drawOrderGroups.size(); ++i) {
        if (drawOrderGroups[i].key == 0) {
            return static_cast<int32_t>(i);
        }
    }
    return 0;
}

// Ensuring the group first means that the position found is a real match and not the fallback 0.
// For stored keys 7, 0, 3 nothing is inserted, the position is 1, and the relative indices are -1,
// 0, 1.
void NameTableManager::finishReadingGroups() {
    ensureDefaultDrawOrderGroup();
    defaultGroupIndex = findDefaultGroupPosition();
}

template <typename Reader> void NameTableManager::readNameTables(Reader& reader) {
    // Without the reset, names from an earlier load that this data does not replace would stay in
    // the process-wide tables.
    resetNameTablesToDefaults();

    StringVector tags;
    transferStringVectorField(reader, tags, kNameTableTagsField);
    for (size_t i = 0; i < tags.size(); ++i) {
        // A tag's id follows from its place in the list alone: the third one gets 20002. The empty
        // name that writeNameTables puts at the end is passed on in the same way.
        registerTag(tags[i], kFirstProjectTagId + static_cast<int32_t>(i));
    }

    // The stored names of the built-in layers are read past: those names are fixed.
    String layerName;
    for (int32_t layer = 0; layer < kLayerCount; ++layer) {
        // Every layer name has to be consumed, even an ignored one, or the groups after them would
        // be read from the wrong offset. The field name can be null because this read goes by
        // position.
        transferStringField(reader, layerName, nullptr);
        if (layer >= kFirstProjectLayer) {
            registerLayerName(layer, layerName);
        }
    }

    if constexpr (std::is_same_v<Reader, SwappedStreamReader>) {
        drawOrderGroups.transferStreamReadSwapped(reader);
    } else {
        drawOrderGroups.transferStreamRead(reader);
    }
    finishReadingGroups();
}

void NameTableManager::readNameTablesConverting(ConvertingReader& reader) {
    resetNameTablesToDefaults();

    StringVector tags;
    transferStringVectorField(reader, tags, kNameTableTagsField);
    // A field missing from the data must not touch the tables, so the defaults set by the reset
    // remain.
    if (reader.wasFieldRead()) {
        for (size_t i = 0; i < tags.size(); ++i) {
            registerTag(tags[i], kFirstProjectTagId + static_cast<int32_t>(i));
        }
    }

    for (int32_t layer = 0; layer < kLayerCount; ++layer) {
        const NameTableLayerFieldName fieldName(layer);
        String layerName;
        transferStringField(reader, layerName, fieldName.text);
        // For an absent field layerName is still empty, and registering it would replace the
        // layer's default name with nothing.
        if (reader.wasFieldRead() && layer >= kFirstProjectLayer) {
            registerLayerName(layer, layerName);
        }
    }

    drawOrderGroups.transferConvertingRead(reader, kNameTableGroupsField);
    finishReadingGroups();
}

void NameTableManager::writeNameTables(StreamWriter& writer) {
    StringVector tags;
    // The names come from the process-wide tables and not from this manager, so tags registered
    // since the last read are stored too.
    collectTagNamesInRange(static_cast<uint32_t>(kFirstProjectTagId),
                           static_cast<uint32_t>(kLastProjectTagId), tags);
    // The list always ends in an empty name.
    if (tags.empty() || !tags.back().empty()) {
        // An empty list becomes one empty name and a list holding just "A" becomes "A" and an
        // empty name; a list already ending in an empty name stays as it is.
        tags.pushBack(String());
    }
    transferStringVectorField(writer, tags, kNameTableTagsField);

    for (int32_t layer = 0; layer < kLayerCount; ++layer) {
        // Built-in names are written although reading discards them, because the stream read steps
        // over one string per layer.
        transferStringStreamWrite(writer, getLayerName(static_cast<uint32_t>(layer)));
        writer.align();
    }

    drawOrderGroups.transferStreamWrite(writer);
}

// The fields must stand in the order writeNameTables stores them: tags, layers, groups. Empty
// values are enough, as only the layout is described.
void NameTableManager::buildNameTablesTypeTree(TypeTreeBuilder& builder) {
    StringVector tags;
    transferStringVectorField(builder, tags, kNameTableTagsField, kNameTableTagsNodeFlags);

    for (int32_t layer = 0; layer < kLayerCount; ++layer) {
        const NameTableLayerFieldName fieldName(layer);
        String layerName;
        transferStringField(builder, layerName, fieldName.text,
                            layer < kFirstProjectLayer ? kNameTableBuiltinLayerNodeFlags : 0);
    }

    drawOrderGroups.transferTypeTree(builder, kNameTableGroupsField);
}

// The base class part goes first in every kind. A kind not named here falls to the last branch and
// is treated as a stream reader, so a new kind that is not one needs its own branch.
template <typename Kind> void NameTableManager::transfer(Kind& kind) {
    GlobalManager::transfer(kind);
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        buildNameTablesTypeTree(kind);
    } else if constexpr (std::is_same_v<Kind, StreamWriter>) {
        writeNameTables(kind);
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        readNameTablesConverting(kind);
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        // Names hold no references.
    } else {
        readNameTables(kind);
    }
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(NameTableManager, NameTableManager::kClassName);

Object* createNameTableManagerObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(NameTableManager, label, label, mode);
}

void registerNameTableManagerClass() {
    // The base class may already have been registered along with another manager, so it is added
    // only when missing.
    if (findClassRecord(GlobalManager::kClassId) == nullptr) {
        registerGlobalManagerClass();
    }
    addClassRecord(NameTableManager::kClassId, GlobalManager::kClassId, NameTableManager::kClassName,
                   static_cast<int32_t>(sizeof(NameTableManager)), createNameTableManagerObject, false);
}

NameTableManager* getNameTableManager() {
    Object* manager = getManagerFromTable(kManagerSlotNameTables);
    // The table holds plain Object pointers, so the class is checked before the cast.
    if (manager == nullptr || !isDerivedFrom(manager->getClassId(), NameTableManager::kClassId)) {
        return nullptr;
    }
    return static_cast<NameTableManager*>(manager);
}

// ---- draw-order groups ----------------------------------------------------------------------------------

namespace {

// The group at the default position plus relativeIndex, or null outside the list.
const DrawOrderGroup* drawOrderGroupAt(int32_t relativeIndex) {
    const NameTableManager* manager = getNameTableManager();
    if (manager == nullptr) {
        return nullptr;
    }
    // The sum is made in 64 bits so that an extreme index cannot wrap round: 2147483647 plus a
    // default position of 1 lies past the end and gives null. With the default at position 1 of 3
    // groups, -1 to 1 are valid.
    const int64_t position = static_cast<int64_t>(manager->defaultGroupIndex) + relativeIndex;
    if (position < 0 || position >= static_cast<int64_t>(manager->drawOrderGroups.size())) {
        return nullptr;
    }
    return &manager->drawOrderGroups[static_cast<size_t>(position)];
}

// Position of the first group that matches, or -1.
template <typename Match> int64_t drawOrderGroupFind(Match&& match) {
    const NameTableManager* manager = getNameTableManager();
    if (manager == nullptr) {
        // A missing manager gives the same -1 as no match, so a position of 0 or more also proves
        // that the manager exists.
        return -1;
    }
    for (size_t i = 0; i < manager->drawOrderGroups.size(); ++i) {
        if (match(manager->drawOrderGroups[i])) {
            return static_cast<int64_t>(i);
        }
    }
    return -1;
}

// This and drawOrderGroupAtPosition use the manager without a null check, so they may be called
// only with a position that drawOrderGroupFind has just found.
int32_t drawOrderGroupRelativeIndex(int64_t position) {
    return static_cast<int32_t>(position - getNameTableManager()->defaultGroupIndex);
}

const DrawOrderGroup& drawOrderGroupAtPosition(int64_t position) {
    return getNameTableManager()->drawOrderGroups[static_cast<size_t>(position)];
}

} // namespace

uint32_t getDrawOrderGroupId(int32_t relativeIndex) {
    const DrawOrderGroup* group = drawOrderGroupAt(relativeIndex);
    return group != nullptr ? group->id : 0;
}

uint32_t getDrawOrderGroupKey(int32_t relativeIndex) {
    const DrawOrderGroup* group = drawOrderGroupAt(relativeIndex);
    return group != nullptr ? group->key : 0;
}

int32_t findDrawOrderGroupIndexById(uint32_t id) {
    if (id == 0) {
        return 0;
    }
    const int64_t position = drawOrderGroupFind([id](const DrawOrderGroup& g) { return g.id == id; });
    // Negative results are real indices and not errors. With ids 40, 0, 12 and the default at
    // position 1, id 40 gives -1 and id 12 gives 1. An unknown id gives 0, the same as the default
    // group; hasDrawOrderGroupId tells the two apart.
    return position >= 0 ? drawOrderGroupRelativeIndex(position) : 0;
}

uint32_t findDrawOrderGroupIdByKey(uint32_t key) {
    // Key 0 has no shortcut here: it finds the default group and returns whatever id that group
    // stores.
    const int64_t position = drawOrderGroupFind([key](const DrawOrderGroup& g) { return g.key == key; });
    return position >= 0 ? drawOrderGroupAtPosition(position).id : 0;
}

bool hasDrawOrderGroupId(uint32_t id) {
    return id == 0 || drawOrderGroupFind([id](const DrawOrderGroup& g) { return g.id == id; }) >= 0;
}

uint32_t findDrawOrderGroupIdByName(const String& name) {
    // An empty name is answered before the search, so a group whose own name is empty cannot be
    // found by name.
    if (name.empty()) {
        return 0;
    }
    const int64_t position = drawOrderGroupFind([&name](const DrawOrderGroup& g) { return g.name == name; });
    return position >= 0 ? drawOrderGroupAtPosition(position).id : 0;
}

int32_t findDrawOrderGroupIndexByName(const String& name) {
    if (name.empty()) {
        return 0;
    }
    const int64_t position = drawOrderGroupFind([&name](const DrawOrderGroup& g) { return g.name == name; });
    // As with the look-up by id, a group placed before the default one gives a negative index, and
    // 0 can mean either the default group or no match.
    return position >= 0 ? drawOrderGroupRelativeIndex(position) : 0;
}

String getDrawOrderGroupName(int32_t relativeIndex) {
    const DrawOrderGroup* group = drawOrderGroupAt(relativeIndex);
    return group != nullptr ? group->name : String();
}

String getDrawOrderGroupNameById(uint32_t id) {
    // Id 0 gives the fixed default name without consulting the list, even with no manager, whereas
    // getDrawOrderGroupName(0) returns the name stored in the default group.
    if (id == 0) {
        return String(kDefaultDrawOrderGroupName);
    }
    const int64_t position = drawOrderGroupFind([id](const DrawOrderGroup& g) { return g.id == id; });
    return position >= 0 ? drawOrderGroupAtPosition(position).name : String(kUnknownDrawOrderGroupName);
}

} // namespace vireo
