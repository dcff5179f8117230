#include "resources/ResourceNameTable.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/strings/StringHelpers.h"
#include "serialize/ByteSwap.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/StringTransfers.h"
#include "world/entities/ManagerTable.h"

#include <algorithm>
#include <type_traits>

namespace vireo {

namespace {

// Stored field, member and type names.
constexpr char kResourceNameTableNamesField[] = "names";
constexpr char kResourceNameTableDependenciesField[] = "dependencies";
constexpr char kResourceNameTableMapTypeName[] = "map";
constexpr char kResourceNameTableNamePairTypeName[] = "pair";
constexpr char kResourceNameTableNameKeyField[] = "first";
constexpr char kResourceNameTableNameValueField[] = "second";
constexpr char kResourceNameTableDependencyTypeName[] = "DependencyEntry";
constexpr char kResourceNameTableDependencyObjectField[] = "object";
constexpr char kResourceNameTableDependencyListField[] = "dependsOn";
constexpr char kResourceNameTableReferenceTypeName[] = "Link<Object>";

// The smallest stored name entry (an empty key and a reference), dependency record (a reference and an
// empty list) and reference.
constexpr uint32_t kResourceNameTableMinNameBytes = 12;
constexpr uint32_t kResourceNameTableMinRecordBytes = 12;
constexpr uint32_t kResourceNameTableReferenceBytes = 8;

// A 32-bit count in the writer's byte order.
void resourceNameTableWriteCount(StreamWriter& writer, size_t count) {
    uint32_t value = static_cast<uint32_t>(count);
    if (writer.hasFlag(kTransferSwapBytes)) {
        value = byteSwap32(value);
    }
    writer.writeValue(value);
}

template <typename Reader> void resourceNameTableReadReference(Reader& reader, ObjectReference& reference) {
    if constexpr (Reader::kSwapsBytes) {
        transferObjectReferenceStreamReadSwapped(reader, reference);
    } else {
        transferObjectReferenceStreamRead(reader, reference);
    }
}

template <typename Reader> void resourceNameTableReadString(Reader& reader, String& text) {
    if constexpr (Reader::kSwapsBytes) {
        transferStringStreamReadSwapped(reader, text);
    } else {
        transferStringStreamRead(reader, text);
    }
}

void resourceNameTableReferenceTypeTree(TypeTreeBuilder& builder, const char* fieldName) {
    ObjectReference reference;
    transferObjectReferenceField(builder, reference, fieldName, kResourceNameTableReferenceTypeName);
}

// Inside the record the caller opened: the object, then its list by name.
void resourceNameTableReadRecordConverting(ConvertingReader& reader, DependencyEntry& record) {
    transferObjectReferenceField(reader, record.object, kResourceNameTableDependencyObjectField,
                                 kResourceNameTableReferenceTypeName);
    if (!reader.beginFieldOrConvert(&record.dependencies, kResourceNameTableDependencyListField,
                                    kVectorTypeName)) {
        return;
    }
    DynamicArray<ObjectReference>& list = record.dependencies;
    transferArrayConvertingRead(
        reader, kResourceNameTableReferenceTypeName, true,
        [&](uint32_t count) {
            list.clear();
            list.resize(count);
        },
        [&](uint32_t k) { transferObjectReferenceConvertingRead(reader, list[k]); },
        [&](uint32_t k, TypeConverterFn converter) { converter(&list[k], reader); });
    reader.endField();
}

// A list resized to exactly count elements.
template <typename T> void resourceNameTableResizeExact(DynamicArray<T>& list, size_t count) {
    if (list.capacity() != count) {
        DynamicArray<T> rebuilt(list.label());
        rebuilt.reserve(count);
        list.swap(rebuilt);
    }
    list.clear();
    list.resize(count);
}

} // namespace

ResourceNameTable::ResourceNameTable(MemoryLabel label, ObjectCreationMode mode)
    : GlobalManager(label, mode), dependencies(label) {}

ResourceNameTable::~ResourceNameTable() {
    names.clear();
    dependencies.freeStorage();
}

ResourceNameTable::NameRange ResourceNameTable::findByName(std::string_view name) const {
    return names.equal_range(toLowerAscii(name));
}

ResourceNameTable::NameRange ResourceNameTable::findRange(std::string_view path) const {
    return names.equal_range(String(path));
}

const DependencyEntry* ResourceNameTable::findDependencies(int32_t instanceId) const {
    const DependencyEntry* found = std::lower_bound(
        dependencies.begin(), dependencies.end(), instanceId,
        [](const DependencyEntry& entry, int32_t id) { return entry.object.instanceId < id; });
    if (found == dependencies.end() || found->object.instanceId != instanceId) {
        return nullptr;
    }
    return found;
}

namespace {

// The walk of the dependency records, depth first in stored order, with its own stack (stored data may chain
// deeper than the thread's stack allows). With resolveEach every newly met dependency is resolved before
// the walk goes into it.
void resourceNameTableWalk(const ResourceNameTable& table, int32_t root, TreeSet<int32_t>& set,
                           bool resolveEach) {
    if (!set.insert(root).second) {
        return;
    }
    struct Frame {
        int32_t id;
        size_t next;
    };
    DynamicArray<Frame> stack(kMemLabelTemp);
    stack.pushBack(Frame{root, 0});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const DependencyEntry* record = table.findDependencies(frame.id);
        if (record == nullptr || frame.next >= record->dependencies.size()) {
            stack.popBack();
            continue;
        }
        const int32_t dependency = record->dependencies[frame.next].instanceId;
        ++frame.next;
        if (!set.insert(dependency).second) {
            continue;
        }
        if (resolveEach) {
            ObjectReference::resolve(dependency);
        }
        stack.pushBack(Frame{dependency, 0});
    }
}

} // namespace

void ResourceNameTable::collectDependencies(int32_t instanceId, TreeSet<int32_t>& set) const {
    resourceNameTableWalk(*this, instanceId, set, false);
}

void ResourceNameTable::loadDependencyClosure(int32_t instanceId) const {
    TreeSet<int32_t> set;
    resourceNameTableWalk(*this, instanceId, set, true);
}

void ResourceNameTable::sortDependencies() {
    std::sort(dependencies.begin(), dependencies.end(),
              [](const DependencyEntry& a, const DependencyEntry& b) {
                  return a.object.instanceId < b.object.instanceId;
              });
}

// ---- transfers ------------------------------------------------------------------------------------------

void ResourceNameTable::writeNames(StreamWriter& writer) {
    resourceNameTableWriteCount(writer, names.size());
    for (const auto& entry : names) {
        transferStringStreamWrite(writer, entry.first);
        writer.align();
        transferObjectReferenceStreamWrite(writer, entry.second);
    }
}

void ResourceNameTable::writeDependencies(StreamWriter& writer) {
    resourceNameTableWriteCount(writer, dependencies.size());
    for (const DependencyEntry& record : dependencies) {
        transferObjectReferenceStreamWrite(writer, record.object);
        resourceNameTableWriteCount(writer, record.dependencies.size());
        for (const ObjectReference& reference : record.dependencies) {
            transferObjectReferenceStreamWrite(writer, reference);
        }
    }
}

void ResourceNameTable::remapNames(ReferenceRemapper& remapper) {
    for (auto& entry : names) {
        remapper.remapReference(entry.second, remapper.getCurrentMetaFlags());
    }
}

void ResourceNameTable::remapDependencies(ReferenceRemapper& remapper) {
    for (DependencyEntry& record : dependencies) {
        remapper.remapReference(record.object, remapper.getCurrentMetaFlags());
        for (ObjectReference& reference : record.dependencies) {
            remapper.remapReference(reference, remapper.getCurrentMetaFlags());
        }
    }
}

template <typename Reader> void ResourceNameTable::readTables(Reader& reader) {
    uint32_t count = 0;
    reader.transferElementCount(count, kResourceNameTableMinNameBytes);
    names.clear();
    for (uint32_t i = 0; i < count; ++i) {
        String key;
        resourceNameTableReadString(reader, key);
        reader.align();
        ObjectReference value;
        resourceNameTableReadReference(reader, value);
        // A name stored twice keeps its last value.
        names[key] = value;
    }

    if (reader.residentReference) {
        // The list would stand in resident memory: its count and offset are consumed and the list kept.
        uint32_t words[2] = {0, 0};
        reader.readValue(words[0]);
        reader.readValue(words[1]);
        reader.residentReference = false;
    } else {
        reader.transferElementCount(count, kResourceNameTableMinRecordBytes);
        resourceNameTableResizeExact(dependencies, count);
        for (DependencyEntry& record : dependencies) {
            resourceNameTableReadReference(reader, record.object);
            uint32_t listCount = 0;
            reader.transferElementCount(listCount, kResourceNameTableReferenceBytes);
            resourceNameTableResizeExact(record.dependencies, listCount);
            for (ObjectReference& reference : record.dependencies) {
                resourceNameTableReadReference(reader, reference);
            }
        }
    }
    sortDependencies();
}

void ResourceNameTable::readTablesConverting(ConvertingReader& reader) {
    if (reader.beginFieldOrConvert(&names, kResourceNameTableNamesField, kResourceNameTableMapTypeName)) {
        DynamicArray<std::pair<String, ObjectReference>> read(kMemLabelTemp);
        const bool present = transferArrayConvertingRead(
            reader, kResourceNameTableNamePairTypeName, true, [&](uint32_t n) { read.resize(n); },
            [&](uint32_t k) {
                transferStringField(reader, read[k].first, kResourceNameTableNameKeyField);
                transferObjectReferenceField(reader, read[k].second, kResourceNameTableNameValueField,
                                             kResourceNameTableReferenceTypeName);
            },
            [&](uint32_t k, TypeConverterFn converter) { converter(&read[k], reader); });
        if (present) {
            names.clear();
            for (const auto& entry : read) {
                names[entry.first] = entry.second;
            }
        }
        reader.endField();
    }

    if (reader.beginFieldOrConvert(&dependencies, kResourceNameTableDependenciesField, kVectorTypeName)) {
        transferArrayConvertingRead(
            reader, kResourceNameTableDependencyTypeName, true,
            [&](uint32_t n) { resourceNameTableResizeExact(dependencies, n); },
            [&](uint32_t k) { resourceNameTableReadRecordConverting(reader, dependencies[k]); },
            [&](uint32_t k, TypeConverterFn converter) { converter(&dependencies[k], reader); });
        reader.endField();
    }
    sortDependencies();
}

void ResourceNameTable::buildTypeTree(TypeTreeBuilder& builder) {
    builder.beginNode(kResourceNameTableNamesField, kResourceNameTableMapTypeName, &names, 0);
    builder.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
    builder.beginNode(kArrayElementName, kResourceNameTableNamePairTypeName, nullptr, 0);
    String key;
    transferStringField(builder, key, kResourceNameTableNameKeyField);
    resourceNameTableReferenceTypeTree(builder, kResourceNameTableNameValueField);
    builder.endNode();
    builder.endNodeVariableSize();
    builder.endNode();

    builder.beginNode(kResourceNameTableDependenciesField, kVectorTypeName, &dependencies, 0);
    builder.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
    builder.beginNode(kArrayElementName, kResourceNameTableDependencyTypeName, nullptr, 0);
    resourceNameTableReferenceTypeTree(builder, kResourceNameTableDependencyObjectField);
    builder.beginNode(kResourceNameTableDependencyListField, kVectorTypeName, nullptr, 0);
    builder.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
    resourceNameTableReferenceTypeTree(builder, kArrayElementName);
    builder.endNodeVariableSize();
    builder.endNode();
    builder.endNode();
    builder.endNodeVariableSize();
    builder.endNode();
}

template <typename Kind> void ResourceNameTable::transfer(Kind& kind) {
    GlobalManager::transfer(kind);
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        buildTypeTree(kind);
    } else if constexpr (std::is_same_v<Kind, StreamWriter>) {
        writeNames(kind);
        writeDependencies(kind);
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        readTablesConverting(kind);
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        remapNames(kind);
        remapDependencies(kind);
    } else {
        readTables(kind);
    }
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(ResourceNameTable, ResourceNameTable::kClassName);

// ---- registration ---------------------------------------------------------------------------------------

Object* createResourceNameTable(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(ResourceNameTable, label, label, mode);
}

void registerResourceNameTableClassRecord() {
    if (findClassRecord(GlobalManager::kClassId) == nullptr) {
        registerGlobalManagerClass();
    }
    addClassRecord(ResourceNameTable::kClassId, GlobalManager::kClassId, ResourceNameTable::kClassName,
                   static_cast<int32_t>(sizeof(ResourceNameTable)), createResourceNameTable, false);
}

void registerResourceNameTableClass() {
    registerClassCallbacks(ResourceNameTable::kClassId, registerResourceNameTableClassRecord, nullptr,
                           nullptr, nullptr);
}

bool isPathUnderFolder(std::string_view path, std::string_view folder) {
    if (folder.empty()) {
        return true;
    }
    if (path.size() < folder.size()) {
        return false;
    }
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < folder.size(); ++i) {
        if (lower(path[i]) != lower(folder[i])) {
            return false;
        }
    }
    return path.size() == folder.size() || path[folder.size()] == '/' || folder.back() == '/';
}

ResourceNameTable* getResourceNameTable() {
    Object* manager = getManagerFromTable(kManagerSlotResourceNames);
    if (manager == nullptr || !isDerivedFrom(manager->getClassId(), ResourceNameTable::kClassId)) {
        return nullptr;
    }
    return static_cast<ResourceNameTable*>(manager);
}

} // namespace vireo
