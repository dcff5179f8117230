#pragma once
// The ResourceNameTable: the global manager (slot 12 of the manager table) stored with the start-up data
// that maps resource names to stored objects and records, for some stored objects, the objects each one
// depends on. The loaders find the entries of a name and collect an object's dependency closure through it.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/containers/TreeMap.h"
#include "core/objects/ObjectReference.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/ManagerBase.h"

#include <cstdint>
#include <string_view>
#include <utility>

namespace vireo {

// One recorded object and the references of the objects it depends on.
struct DependencyEntry {
    ObjectReference object;
    DynamicArray<ObjectReference> dependencies;
};

class ResourceNameTable : public GlobalManager {
public:
    static constexpr int32_t kClassId = 147;
    static constexpr char kClassName[] = "ResourceNameTable";

    // Names in byte order (a shorter name first when it begins the other); one entry per name.
    using StringKeyMap = TreeMap<String, ObjectReference>;
    using NameRange = std::pair<StringKeyMap::const_iterator, StringKeyMap::const_iterator>;

    ResourceNameTable(MemoryLabel label, ObjectCreationMode mode);
    ~ResourceNameTable() override;
    int32_t getClassId() const override { return kClassId; }

    // Stored after the manager base: the names, then the dependencies. Every read ends by sorting the
    // dependencies by object id.
    VIREO_DECLARE_OBJECT_TRANSFERS();

    // The entries whose name equals name in ASCII lower case (an empty range for an unknown name).
    NameRange findByName(std::string_view name) const;
    NameRange allEntries() const { return NameRange(names.begin(), names.end()); }
    // The entries stored under exactly path (the stored names are lower case).
    NameRange findRange(std::string_view path) const;
    // Notes that the object was loaded through the table (looked up by a script by its name).
    void recordLoaded(int32_t instanceId) { loadedThroughTable.insert(instanceId); }
    bool wasLoadedThroughTable(int32_t instanceId) const { return loadedThroughTable.count(instanceId) != 0; }
    // The record of an object, or null (binary search: the records are sorted by object id).
    const DependencyEntry* findDependencies(int32_t instanceId) const;
    // Adds id and every object reachable through the dependency records, each once (cycles end).
    void collectDependencies(int32_t instanceId, TreeSet<int32_t>& set) const;
    // Loads every object of id's dependency closure on the calling thread, each before the walk goes into
    // its own dependencies; id itself is not loaded here.
    void loadDependencyClosure(int32_t instanceId) const;
    // The stream write and the reference remap of the dependency list.
    void writeDependencies(StreamWriter& writer);
    void remapDependencies(ReferenceRemapper& remapper);
    // Sorts the records by object id (unstable).
    void sortDependencies();

    DynamicArray<DependencyEntry> dependencies;
    StringKeyMap names;
    // Set by the constructor; nothing reads it.
    uint8_t flag = 1;
    // The objects scripts loaded through the table; kept in memory only.
    TreeSet<int32_t> loadedThroughTable;

private:
    template <typename Reader> void readTables(Reader& reader);
    void readTablesConverting(ConvertingReader& reader);
    void buildTypeTree(TypeTreeBuilder& builder);
    void writeNames(StreamWriter& writer);
    void remapNames(ReferenceRemapper& remapper);
};

Object* createResourceNameTable(MemoryLabel label, ObjectCreationMode mode);
// Registers the class's registration callback for class 147.
void registerResourceNameTableClass();
// The registration callback: class 6 first when it is missing, then class 147.
void registerResourceNameTableClassRecord();

// Whether path lies in folder: every path lies in the empty folder; otherwise folder must begin path (ASCII
// letter case not counting), and path must end there, go on with '/', or folder must itself end with '/'.
bool isPathUnderFolder(std::string_view path, std::string_view folder);

// The table of the manager table, or null.
ResourceNameTable* getResourceNameTable();

} // namespace vireo
