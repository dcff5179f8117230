#pragma once
// Shared by the tests of the package reader and the resource database: small stored classes (a record of
// many field kinds, its older layout, a class whose layout differs per object, a component), a world that
// registers them with the entity classes and creates the resource database, a scratch folder for package
// files, and a capture of error reports.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIdMap.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "core/objects/PersistentObjectProvider.h"
#include "core/threads/ThreadId.h"
#include "resources/ResourceDatabase.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/ObjectTransfer.h"
#include "serialize/PagedSources.h"
#include "serialize/StringTransfers.h"
#include "serialize/TypeTree.h"
#include "support/PackageReferences.h"
#include "support/PackageWriter.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerBase.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace vireo {

inline constexpr int32_t kResourceTestThingId = 230;
inline constexpr int32_t kResourceTestVariableId = 231;
inline constexpr int32_t kResourceTestComponentId = 232;
inline constexpr int32_t kResourceTestAbstractId = 233;
inline constexpr char kResourceTestThingName[] = "ResourceTestThing";
inline constexpr char kResourceTestReferenceType[] = "Link<Object>";

// ---- reports
// ------------------------------------------------------------------------------------------------

inline std::vector<std::string> g_resourceTestErrors;

inline void resourceTestPostReport(const String& fullText, const char*, const char*, int,
                                   DiagnosticFlags flags, int32_t, int32_t) {
    if ((flags & kDiagnosticError) != 0) {
        g_resourceTestErrors.emplace_back(fullText.data(), fullText.size());
    }
}

inline bool resourceTestSwallowLine(int, const char*, va_list) {
    return false;
}

// ---- a float vector field in every kind
// -----------------------------------------------------------------------

template <typename Kind>
void resourceTestFloatVector(Kind& kind, DynamicArray<float>& values, const char* name) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(name, kVectorTypeName, &values, 0);
        kind.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
        kind.addLeaf(kArrayElementName, kTypeNameFloat, nullptr, 4, 0);
        kind.endNodeVariableSize();
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (kind.beginField(name, kVectorTypeName, nullptr, false) > 0) {
            transferArrayConvertingRead(
                kind, kTypeNameFloat, false, [&](uint32_t n) { values.resize(n); },
                [&](uint32_t k) { kind.template readFieldBytes<4>(&values[k]); },
                [&](uint32_t k, TypeConverterFn converter) { converter(&values[k], kind); });
            kind.endField();
        }
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        (void)values;
    } else {
        uint32_t count = static_cast<uint32_t>(values.size());
        kind.transferElementCount(count, 4);
        if constexpr (Kind::kIsReading) {
            values.resize(count);
        }
        for (float& value : values) {
            kind.transfer(value, kArrayElementName);
        }
    }
}

// ---- the stored record
// ----------------------------------------------------------------------------------------

class ResourceTestThing;
// Runs inside the stream read (while the object's package is being read).
using ResourceTestReadHook = void (*)(ResourceTestThing& thing);
inline ResourceTestReadHook g_resourceTestReadHook = nullptr;
// Runs at the start of the awake, before the awake mode is noted.
inline ResourceTestReadHook g_resourceTestAwakeHook = nullptr;
inline int g_resourceTestLiveThings = 0;

// A record of many field kinds. Its stored data needs no alignment padding as long as label's length is a
// multiple of 4, so that the same bytes read under type trees with and without alignment marks.
class ResourceTestThing : public Object {
public:
    ResourceTestThing(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {
        ++g_resourceTestLiveThings;
    }
    ~ResourceTestThing() override { --g_resourceTestLiveThings; }
    int32_t getClassId() const override { return kResourceTestThingId; }
    void awake(int32_t mode) override {
        if (g_resourceTestAwakeHook != nullptr) {
            g_resourceTestAwakeHook(*this);
        }
        awakeModes.push_back(mode);
    }
    void prepareOnLoadThread() override {
        ++prepareCalls;
        preparedOnMainThread = isMainThread();
    }
    void reset() override { ++resetCalls; }
    void afterRead() override { ++afterReadCalls; }

    void transferTypeTree(TypeTreeBuilder& builder) override {
        builder.beginNode(kRootFieldName, kResourceTestThingName, this, 0);
        transfer(builder);
        builder.endNode();
    }
    void transferStreamRead(StreamReader& reader) override {
        sawSideData = reader.cursor.sideData[0] != nullptr;
        readFlags = reader.getFlags();
        transfer(reader);
        if (g_resourceTestReadHook != nullptr) {
            g_resourceTestReadHook(*this);
        }
    }
    void transferStreamReadSwapped(SwappedStreamReader& reader) override {
        readFlags = reader.getFlags();
        transfer(reader);
    }
    void transferStreamWrite(StreamWriter& writer) override { transfer(writer); }
    void transferConvertingRead(ConvertingReader& reader) override {
        readFlags = reader.getFlags();
        ++convertingReads;
        if (reader.beginField(kRootFieldName, kResourceTestThingName) != 0) {
            transfer(reader);
            reader.endField();
        }
    }
    void transferRemapReferences(ReferenceRemapper& remapper) override { transfer(remapper); }

    template <typename Kind> void transfer(Kind& kind) {
        kind.transfer(count, "count");
        kind.transfer(weight, "weight");
        kind.transfer(precise, "precise");
        kind.transfer(small, "small");
        kind.transfer(small2, "small2");
        transferStringField(kind, label, "label");
        resourceTestFloatVector(kind, values, "values");
        transferObjectReferenceField(kind, other, "other", kResourceTestReferenceType);
        kind.transfer(big, "big");
    }

    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(ResourceTestThing, label, label, mode);
    }

    // Fills the fields from a seed.
    void fill(int32_t seed) {
        count = seed;
        weight = static_cast<float>(seed) * 0.25f;
        precise = static_cast<double>(seed) / 3.0;
        small = static_cast<uint16_t>(seed * 3);
        small2 = static_cast<uint16_t>(0xA000 + seed);
        label = "thing";
        label += static_cast<char>('a' + seed % 26);
        label += "..";
        values.clear();
        for (int32_t i = 0; i < seed % 5 + 1; ++i) {
            values.pushBack(static_cast<float>(seed + i) * 1.5f);
        }
        big = static_cast<int64_t>(seed) * 0x100000001LL;
    }
    bool sameFields(const ResourceTestThing& o) const {
        if (count != o.count || weight != o.weight || precise != o.precise || small != o.small ||
            small2 != o.small2 || label != o.label || values.size() != o.values.size() || big != o.big) {
            return false;
        }
        for (size_t i = 0; i < values.size(); ++i) {
            if (values[i] != o.values[i]) {
                return false;
            }
        }
        return true;
    }

    int32_t count = 0;
    float weight = 0;
    double precise = 0;
    uint16_t small = 0;
    uint16_t small2 = 0;
    String label;
    DynamicArray<float> values;
    ObjectReference other;
    int64_t big = 0;

    std::vector<int32_t> awakeModes;
    int prepareCalls = 0;
    bool preparedOnMainThread = false;
    int resetCalls = 0;
    int afterReadCalls = 0;
    int convertingReads = 0;
    bool sawSideData = false;
    uint32_t readFlags = 0;
};

// The record under another class id (stand-ins for classes the reader treats specially).
template <int32_t Id> class ResourceTestThingAs : public ResourceTestThing {
public:
    using ResourceTestThing::ResourceTestThing;
    int32_t getClassId() const override { return Id; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(ResourceTestThingAs, label, label, mode);
    }
};

// The older layout of the record, under the same class name: the weight stored as an int, no precise
// field, an obsolete field between the others, no big field.
class ResourceTestOldThing : public Object {
public:
    ResourceTestOldThing() : Object(kMemLabelObject, kCreateRegistered) {}
    int32_t getClassId() const override { return kResourceTestThingId; }
    void transferTypeTree(TypeTreeBuilder& builder) override {
        builder.beginNode(kRootFieldName, kResourceTestThingName, this, 0);
        transfer(builder);
        builder.endNode();
    }
    void transferStreamWrite(StreamWriter& writer) override { transfer(writer); }
    template <typename Kind> void transfer(Kind& kind) {
        kind.transfer(count, "count");
        kind.transfer(weight, "weight");
        kind.transfer(obsolete, "obsolete");
        transferStringField(kind, label, "label");
        resourceTestFloatVector(kind, values, "values");
    }

    int32_t count = 0;
    int32_t weight = 0;
    int32_t obsolete = 0;
    String label;
    DynamicArray<float> values;
};

// A class whose stored layout differs from object to object: always read through its stored tree.
class ResourceTestVariable : public Object {
public:
    ResourceTestVariable(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    int32_t getClassId() const override { return kResourceTestVariableId; }
    bool hasInstanceSpecificLayout() const override { return true; }
    void transferTypeTree(TypeTreeBuilder& builder) override {
        builder.beginNode(kRootFieldName, "ResourceTestVariable", this, 0);
        transfer(builder);
        builder.endNode();
    }
    void transferStreamRead(StreamReader& reader) override { transfer(reader); }
    void transferStreamReadSwapped(SwappedStreamReader& reader) override { transfer(reader); }
    void transferStreamWrite(StreamWriter& writer) override { transfer(writer); }
    void transferConvertingRead(ConvertingReader& reader) override {
        ++convertingReads;
        if (reader.beginField(kRootFieldName, "ResourceTestVariable") != 0) {
            transfer(reader);
            reader.endField();
        }
    }
    template <typename Kind> void transfer(Kind& kind) {
        kind.transfer(value, "value");
        transferStringField(kind, text, "text");
    }
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(ResourceTestVariable, label, label, mode);
    }

    int32_t value = 0;
    String text;
    int convertingReads = 0;
};

// A component with one reference to another object.
class ResourceTestComponent : public Component {
public:
    ResourceTestComponent(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t getClassId() const override { return kResourceTestComponentId; }
    void awake(int32_t mode) override {
        awakeModes.push_back(mode);
        ownerAtAwake = getEntity();
    }
    VIREO_DECLARE_OBJECT_TRANSFERS();
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(ResourceTestComponent, label, label, mode);
    }

    int32_t power = 0;
    LazyObjectReference target;
    std::vector<int32_t> awakeModes;
    Entity* ownerAtAwake = nullptr;
};

template <typename Kind> void ResourceTestComponent::transfer(Kind& kind) {
    Component::transfer(kind);
    kind.transfer(power, "power");
    transferObjectReferenceField(kind, target, "target", kResourceTestReferenceType);
}

// Defined once per test executable (ResourceDatabaseTest.cpp).
void resourceTestRegisterClasses();

// Stands in for the resource database while live objects are written: every reference is written as the
// (file id, local id) pair the test chose for its instance id; ids it does not know are written as (0, 0).
using ResourceTestReferenceWriter = PackageReferenceMap;

// Writes object's data with references as the writer's pairs, in either byte order.
inline DynamicArray<uint8_t> resourceTestWriteWithReferences(Object& object, bool bigEndian,
                                                             ResourceTestReferenceWriter& references) {
    return writeObjectDataWithReferences(object, bigEndian, references);
}

// ---- the world
// ---------------------------------------------------------------------------------------------

class ResourceTestWorld : public testing::Test {
protected:
    void SetUp() override {
        createClassRegistry();
        createObjectEventCallbackPool();
        registerEntityClass();
        registerComponentClass();
        registerTransformClass();
        resourceTestRegisterClasses();
        registerMoreClasses();
        runClassRegistrationCallbacks();
        initializeMessageSystem();
        finalizeMessageHandlers();
        createEntityLists();
        database = createResourceDatabase();
        g_resourceTestErrors.clear();
        g_resourceTestReadHook = nullptr;
        g_resourceTestAwakeHook = nullptr;
        setDiagnosticPostReportHook(resourceTestPostReport);
        char pattern[] = "/tmp/vireo-resources-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        folder = made;
    }

    void TearDown() override {
        setLogHook(nullptr);
        g_resourceTestReadHook = nullptr;
        g_resourceTestAwakeHook = nullptr;
        destroyAllLiveObjects();
        destroyResourceDatabase();
        database = nullptr;
        destroyEntityClassState();
        resetMaxComponentClassId();
        destroyObjectEventCallbackPool();
        destroyClassRegistry();
        setDiagnosticPostReportHook(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Fixtures that need further classes add them here (before the derivation matrix is built).
    virtual void registerMoreClasses() {}

    static void destroyAllLiveObjects() {
        std::vector<Object*> live;
        {
            ObjectTableLock lock;
            if (InstanceIdMap* map = getInstanceIdMap()) {
                for (const auto& entry : *map) {
                    if (entry.second != nullptr) {
                        live.push_back(entry.second);
                    }
                }
            }
        }
        for (Object* object : live) {
            deleteObject(object);
        }
    }

    // The live object mapped under an id, or null.
    static Object* live(int32_t instanceId) { return findObjectByInstanceId(instanceId); }

    // The number of live objects mapped for a class (derived classes included).
    static int32_t mappedCount(int32_t classId) { return findInstanceIdsOfClass(classId, nullptr, false); }

    std::string path(const char* name) const { return folder + "/" + name; }

    void writeFile(const std::string& file, const DynamicArray<uint8_t>& bytes) {
        ASSERT_TRUE(writePackageBytesToFile(bytes, file.c_str())) << file;
    }
    void writeFile(const std::string& file, PackageWriter& writer) { writeFile(file, writer.write()); }

    static void silenceLog() { setLogHook(resourceTestSwallowLine); }
    static size_t errorCount() { return g_resourceTestErrors.size(); }
    static bool hasErrorContaining(const char* text) {
        for (const std::string& error : g_resourceTestErrors) {
            if (error.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    ResourceDatabase* database = nullptr;
    std::string folder;
};

} // namespace vireo
