// The resource name table: its stored form in both byte orders (names, dependency records sorted after every
// read), a name stored twice, the converting read of data without the dependency list, the reference remap,
// name look-ups and the dependency closure with and without loading.
#include "ResourceTestWorld.h"

#include "resources/ResourceNameTable.h"
#include "serialize/ByteSwap.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace vireo {

namespace {

// The ids are stored exactly as given, neither sorted nor stripped of repeats, so a test can set
// up disorder and duplicates on purpose.
DependencyEntry resourceNameTableTestRecord(int32_t object, std::vector<int32_t> dependencies) {
    DependencyEntry record;
    record.object.instanceId = object;
    for (int32_t id : dependencies) {
        record.dependencies.pushBack(ObjectReference{id});
    }
    return record;
}

// Flattens the list to plain ids so that one comparison covers length, order and repeats together.
std::vector<int32_t> resourceNameTableTestIds(const DependencyEntry& record) {
    std::vector<int32_t> ids;
    for (const ObjectReference& reference : record.dependencies) {
        ids.push_back(reference.instanceId);
    }
    return ids;
}

// Adds 1000 to every id it meets.
class ResourceNameTableTestShift : public ReferenceRemapFunctor {
public:
    // The second argument plays no part in the result. The count runs on across passes, so a test
    // that wants the number for one pass must read it before starting the next.
    int32_t remap(int32_t instanceId, uint32_t) override {
        ++calls;
        return instanceId + 1000;
    }
    int calls = 0;
};

} // namespace

class ResourceNameTableTestWorld : public ResourceTestWorld {
protected:
    void registerMoreClasses() override { registerResourceNameTableClassRecord(); }

    // Ids and names are picked so that order shows: the records stand as 10, 4, 8, and "hero" is
    // the beginning of "hero/sword".
    std::unique_ptr<ResourceNameTable> makeTable() {
        std::unique_ptr<ResourceNameTable> table(new ResourceNameTable(kMemLabelObject, kCreateForLoad));
        table->names[String("hero")] = ObjectReference{6};
        table->names[String("apple")] = ObjectReference{4};
        table->names[String("hero/sword")] = ObjectReference{8};
        // Out of object order, as the reader must not rely on.
        table->dependencies.pushBack(resourceNameTableTestRecord(10, {2, 4}));
        table->dependencies.pushBack(resourceNameTableTestRecord(4, {}));
        // Id 10 appears twice and 12 sits between. Tests expect {10, 12, 10} back, which holds
        // only if reading sorts the records but leaves the list inside each record alone.
        table->dependencies.pushBack(resourceNameTableTestRecord(8, {10, 12, 10}));
        return table;
    }

    // The flag must match the one the bytes were written with, since it alone selects the reader.
    // The result is what closing the cursor returns; callers compare it with the size of the data
    // to prove that the read ended exactly at the end.
    static uint32_t readInto(ResourceNameTable& table, const DynamicArray<uint8_t>& bytes, bool swapped) {
        // Declared ahead of the readers because their cursors are opened on its address and it has
        // to outlive them.
        ByteArrayPagedInput source(&bytes);
        if (swapped) {
            SwappedStreamReader reader;
            reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
            table.transferStreamReadSwapped(reader);
            return reader.cursor.close();
        }
        StreamReader reader;
        reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
        table.transferStreamRead(reader);
        return reader.cursor.close();
    }
};

TEST_F(ResourceNameTableTestWorld, WrittenTableReadsBackInBothByteOrdersWithRecordsSortedById) {
    std::unique_ptr<ResourceNameTable> written = makeTable();
    // Both rounds write the same unsorted table, so each read has to do its own sorting: 10, 4, 8
    // in the data becomes 4, 8, 10.
    for (bool swapped : {false, true}) {
        const DynamicArray<uint8_t> bytes = writeObjectData(*written, swapped);
        ResourceNameTable read(kMemLabelObject, kCreateForLoad);
        EXPECT_EQ(readInto(read, bytes, swapped), bytes.size());
        ASSERT_EQ(read.names.size(), 3u);
        auto it = read.names.begin();
        EXPECT_EQ(it->first, "apple");
        EXPECT_EQ(it->second.instanceId, 4);
        ++it;
        EXPECT_EQ(it->first, "hero");
        ++it;
        EXPECT_EQ(it->first, "hero/sword") << "a name that begins another sorts after it";
        EXPECT_EQ(it->second.instanceId, 8);
        ASSERT_EQ(read.dependencies.size(), 3u);
        EXPECT_EQ(read.dependencies[0].object.instanceId, 4);
        EXPECT_EQ(read.dependencies[1].object.instanceId, 8);
        EXPECT_EQ(resourceNameTableTestIds(read.dependencies[1]), (std::vector<int32_t>{10, 12, 10}));
        EXPECT_EQ(read.dependencies[2].object.instanceId, 10);
        // Record 10 holds two ids, so a capacity of 2 means that the list was given exactly the
        // room it needs.
        EXPECT_EQ(read.dependencies[2].dependencies.capacity(), 2u);
    }
    // Writing does not sort.
    EXPECT_EQ(written->dependencies[0].object.instanceId, 10);
}

// The stream is put together by hand because assigning to the same name in a live table replaces
// the entry, so writing a table could not yield the name twice.
TEST_F(ResourceNameTableTestWorld, ANameStoredTwiceKeepsItsLastValue) {
    DynamicArray<uint8_t> bytes;
    ByteArrayPagedOutput sink(&bytes);
    StreamWriter writer;
    writer.cursor.open(&sink);
    uint32_t count = 2;
    // The layout is the count of names, then for each one the string, alignment and id, and after
    // those the count of dependency records.
    writer.writeValue(count);
    for (int32_t id : {2, 6}) {
        transferStringStreamWrite(writer, String("key"));
        writer.align();
        writeObjectReferenceInstanceId(writer, id);
    }
    // The dependency list is part of the stored form even when empty. Without this count the read
    // would run past the end of the data.
    uint32_t none = 0;
    writer.writeValue(none);
    writer.cursor.finish();
    ResourceNameTable read(kMemLabelObject, kCreateForLoad);
    EXPECT_EQ(readInto(read, bytes, false), bytes.size());
    ASSERT_EQ(read.names.size(), 1u);
    EXPECT_EQ(read.names.begin()->second.instanceId, 6);
}

TEST_F(ResourceNameTableTestWorld, CountsLargerThanTheDataReadAsEmptyWithAReport) {
    std::unique_ptr<ResourceNameTable> written = makeTable();
    DynamicArray<uint8_t> bytes = writeObjectData(*written, false);
    const uint32_t huge = 0x7FFFFFFFu;
    // The first four bytes hold the count of names, so this claims 2147483647 entries while the
    // data has three. The rest of the bytes stay valid.
    std::memcpy(bytes.data(), &huge, 4);
    silenceLog();
    ResourceNameTable read(kMemLabelObject, kCreateForLoad);
    // The returned position is ignored here; what counts is that the names end up empty and an
    // error was reported.
    readInto(read, bytes, false);
    EXPECT_TRUE(read.names.empty());
    EXPECT_GT(errorCount(), 0u);
}

TEST_F(ResourceNameTableTestWorld, ConvertingReadWithoutTheDependencyListKeepsAndSortsIt) {
    std::unique_ptr<ResourceNameTable> written = makeTable();
    TypeTree full;
    generateTypeTree(*written, full, 0);
    ASSERT_NE(findTypeTreeNodeByPath(full, "names"), nullptr);
    ASSERT_NE(findTypeTreeNodeByPath(full, "dependencies"), nullptr);

    // The whole table through its own tree.
    const DynamicArray<uint8_t> bytes = writeObjectData(*written, false);
    {
        // After the read, index 1 is record 8, which was written last, so the converting path
        // sorts as the plain one does.
        ResourceNameTable read(kMemLabelObject, kCreateForLoad);
        ByteArrayPagedInput source(&bytes);
        ConvertingReader reader;
        reader.initialize(&full, 0, static_cast<uint32_t>(bytes.size()), 0)
            .open(&source, 0, static_cast<uint32_t>(bytes.size()));
        read.transferConvertingRead(reader);
        reader.cursor.close();
        EXPECT_FALSE(reader.hasFailed());
        EXPECT_EQ(read.names.size(), 3u);
        ASSERT_EQ(read.dependencies.size(), 3u);
        EXPECT_EQ(resourceNameTableTestIds(read.dependencies[1]), (std::vector<int32_t>{10, 12, 10}));
    }

    // Names only: the tree without the list, the data cut after the names.
    TypeTree namesOnly;
    namesOnly.typeName = full.typeName;
    namesOnly.fieldName = full.fieldName;
    // The appended node has its parent set to the new root, so that it belongs to this tree and
    // not to the full one.
    namesOnly.appendChild(*findTypeTreeNodeByPath(full, "names"))->parent = &namesOnly;
    ResourceNameTable namesWriter(kMemLabelObject, kCreateForLoad);
    namesWriter.names[String("only")] = ObjectReference{40};
    DynamicArray<uint8_t> data = writeObjectData(namesWriter, false);
    data.resize(data.size() - 4); // the empty list's count
    ResourceNameTable read(kMemLabelObject, kCreateForLoad);
    // Filled in beforehand in the order 30, 20. The tree has no such field, so the records must
    // survive the read, yet still come out as 20, 30.
    read.dependencies.pushBack(resourceNameTableTestRecord(30, {1}));
    read.dependencies.pushBack(resourceNameTableTestRecord(20, {}));
    // This entry must vanish: a field that is present in the data replaces the old names and does
    // not merge with them.
    read.names[String("gone")] = ObjectReference{1};
    ByteArrayPagedInput source(&data);
    ConvertingReader reader;
    reader.initialize(&namesOnly, 0, static_cast<uint32_t>(data.size()), 0)
        .open(&source, 0, static_cast<uint32_t>(data.size()));
    read.transferConvertingRead(reader);
    reader.cursor.close();
    ASSERT_EQ(read.names.size(), 1u);
    EXPECT_EQ(read.names.begin()->first, "only");
    ASSERT_EQ(read.dependencies.size(), 2u);
    EXPECT_EQ(read.dependencies[0].object.instanceId, 20);
    EXPECT_EQ(read.dependencies[1].object.instanceId, 30);
}

TEST_F(ResourceNameTableTestWorld, RemapPassesEveryReferenceOfBothTablesAndWritesBack) {
    std::unique_ptr<ResourceNameTable> table = makeTable();
    ResourceNameTableTestShift shift;
    ReferenceRemapper remapper(0, true);
    remapper.functor = &shift;
    table->transferRemapReferences(remapper);
    // Three name values, three record objects and five list entries (2 + 0 + 3). The repeated 10
    // is passed each time it occurs.
    EXPECT_EQ(shift.calls, 3 + 3 + 5);
    EXPECT_EQ(table->names[String("apple")].instanceId, 1004);
    // Record 10 is still first, now as 1010: remapping changes ids in place and does not sort the
    // records again.
    EXPECT_EQ(table->dependencies[0].object.instanceId, 1010);
    EXPECT_EQ(resourceNameTableTestIds(table->dependencies[2]), (std::vector<int32_t>{1010, 1012, 1010}));

    ReferenceRemapper looking(0, false);
    looking.functor = &shift;
    table->transferRemapReferences(looking);
    // A second write-back would have turned 1004 into 2004.
    EXPECT_EQ(table->names[String("apple")].instanceId, 1004) << "without write-back nothing changes";
}

TEST_F(ResourceNameTableTestWorld, NamesAreFoundInLowerCase) {
    std::unique_ptr<ResourceNameTable> table = makeTable();
    // The argument is lowered before the look-up; the stored key is already in lower case.
    ResourceNameTable::NameRange found = table->findByName("HeRo");
    ASSERT_NE(found.first, found.second);
    EXPECT_EQ(found.first->second.instanceId, 6);
    // The range holds one entry, so "hero/sword" is not matched by its beginning.
    EXPECT_EQ(std::next(found.first), found.second);
    ResourceNameTable::NameRange unknown = table->findByName("villain");
    // An unknown name gives an empty range, two equal iterators, so callers must compare them
    // before dereferencing the first.
    EXPECT_EQ(unknown.first, unknown.second);
    const ResourceNameTable::NameRange all = table->allEntries();
    EXPECT_EQ(std::distance(all.first, all.second), 3);
}

TEST_F(ResourceNameTableTestWorld, DependencyClosureVisitsEachIdOnceAndEndsInCycles) {
    ResourceNameTable table(kMemLabelObject, kCreateForLoad);
    // Two kinds of cycle: 2 and 4 refer to each other, and 6 refers to itself.
    table.dependencies.pushBack(resourceNameTableTestRecord(2, {4}));
    table.dependencies.pushBack(resourceNameTableTestRecord(4, {2, 6}));
    table.dependencies.pushBack(resourceNameTableTestRecord(6, {6}));
    table.sortDependencies();
    TreeSet<int32_t> set;
    table.collectDependencies(2, set);
    EXPECT_EQ(std::vector<int32_t>(set.begin(), set.end()), (std::vector<int32_t>{2, 4, 6}));
    TreeSet<int32_t> alone;
    // No record exists for 40. The starting id still belongs to its own closure, so the set is
    // {40} and not empty.
    table.collectDependencies(40, alone);
    EXPECT_EQ(std::vector<int32_t>(alone.begin(), alone.end()), std::vector<int32_t>{40});

    // A chain far deeper than a recursive walk could go.
    ResourceNameTable chain(kMemLabelObject, kCreateForLoad);
    // Makes 199999 records, from 2 to 399998, each pointing at the next even id. The last points
    // at 400000, which has no record but is still collected, giving 200000 ids. They are added in
    // ascending order, so no sort is called for.
    for (int32_t id = 2; id < 400000; id += 2) {
        chain.dependencies.pushBack(resourceNameTableTestRecord(id, {id + 2}));
    }
    TreeSet<int32_t> long_;
    chain.collectDependencies(2, long_);
    EXPECT_EQ(long_.size(), 200000u);
}

// The graph is a to b, then b to c and back to a. Nothing refers to d, although it lies in the
// same package.
TEST_F(ResourceNameTableTestWorld, LoadingTheClosureLoadsEveryDependencyButTheRoot) {
    PackageWriter writer;
    for (int32_t localId : {1, 2, 3, 4}) {
        ResourceTestThing source(kMemLabelObject, kCreateForLoad);
        source.fill(localId);
        writer.addLiveObject(localId, source);
    }
    const std::string file = path("closure.pkg");
    writeFile(file, writer);
    const int32_t a = database->instanceIdFor(file, 1);
    const int32_t b = database->instanceIdFor(file, 2);
    const int32_t c = database->instanceIdFor(file, 3);
    const int32_t d = database->instanceIdFor(file, 4);
    ResourceNameTable* table = static_cast<ResourceNameTable*>(
        produceObject(ResourceNameTable::kClassId, 0, kMemLabelObject, kCreateRegistered));
    ASSERT_NE(table, nullptr);
    table->dependencies.pushBack(resourceNameTableTestRecord(a, {b}));
    table->dependencies.pushBack(resourceNameTableTestRecord(b, {c, a}));
    // The ids come from the database at run time, so their order is not assumed and the records
    // are sorted before use.
    table->sortDependencies();
    setManagerInTable(kManagerSlotResourceNames, table);
    ASSERT_EQ(getResourceNameTable(), table);
    getResourceNameTable()->loadDependencyClosure(a);
    // This holds even though b lists a as a dependency, so the root is left out however it is
    // reached.
    EXPECT_EQ(live(a), nullptr) << "the root is not loaded here";
    EXPECT_NE(live(b), nullptr);
    EXPECT_NE(live(c), nullptr);
    // Staying unloaded shows that objects are loaded one by one by id, not as a whole package.
    EXPECT_EQ(live(d), nullptr);
    // Empties the slot again so that it does not go on pointing at this test's table.
    setManagerInTable(kManagerSlotResourceNames, nullptr);
}

} // namespace vireo
