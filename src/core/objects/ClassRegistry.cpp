/*
 * Keeps one record per class id in a tree map, with a name index and a flat pointer array beside
 * it, and flattens the base chains into a bit matrix for the inline isDerivedFrom. Class callbacks
 * sit in rows of their own, apart from the records. The registration stage runs the first callback
 * of each row, then builds and publishes the matrix from the records present, so classes have to
 * be added by then. produceObject leads from a class id through the record's factory to the
 * instance-id functions, and the creation mode decides how the object enters the map.
 */
#include "core/objects/ClassRegistry.h"

#include "core/containers/BitVector.h"
#include "core/containers/DynamicArray.h"
#include "core/containers/TreeMap.h"
#include "core/log/Log.h"
#include "core/memory/LabeledAllocator.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "core/startup/StartupCallbacks.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace vireo {

namespace {

// Names are compared byte by byte as unsigned characters, a shorter name first.
struct ClassNameLess {
    // Compares the characters, not the pointers, so a look-up with a caller's own buffer finds a
    // key that points into a record.
    bool operator()(const char* a, const char* b) const noexcept { return std::strcmp(a, b) < 0; }
};

using ClassRecordMap = TreeMap<int32_t, ClassRecord, kMemLabelClassRegistry>;
using ClassNameMap = TreeMap<const char*, int32_t, kMemLabelClassRegistry, ClassNameLess>;

// One class's callbacks. The row's index is the class id, so ids without callbacks leave rows of
// nulls, which the stages skip.
struct ClassCallbackRow {
    ClassCallback registerCallback = nullptr;
    ClassCallback initialize = nullptr;
    ClassCallback afterGraphicsInitialize = nullptr;
    ClassCallback cleanup = nullptr;

    bool any() const {
        return registerCallback != nullptr || initialize != nullptr || afterGraphicsInitialize != nullptr ||
               cleanup != nullptr;
    }
};

using ClassCallbackRows =
    std::vector<ClassCallbackRow, LabeledAllocator<ClassCallbackRow, kMemLabelClassRegistry>>;

// The registry's root objects, each allocated under kMemLabelObject.
struct ClassRegistryState {
    // Owns the records. ClassRecord::base, recordsByIndex and the name keys all point into its
    // nodes, so elements must not move when others are inserted.
    ClassRecordMap* recordsById = nullptr;
    ClassNameMap* idsByName = nullptr;
    BitVector* registeredIds = nullptr;
    // Backing store of the published matrix: g_classDerivationWords points at its words after the
    // registration stage.
    BitVector* derivation = nullptr;
    // The records by class id, for look-ups without a search (loading asks once per object read).
    const ClassRecord* recordsByIndex[kClassIdCount] = {};
};

ClassRegistryState g_classRegistry;

// Rows of class callbacks, created on the first registration (possibly during static initialisation,
// before the registry exists) and freed by the clean-up stage.
ClassCallbackRows* g_classCallbackRows = nullptr;

// The words that isDerivedFrom reads until the matrix is built: all zero.
constinit uint32_t g_classDerivationZeroWords[(kClassDerivationBitCount + 31) / 32] = {};

// The line comes from the caller, so that the report points at the refusing function and not at
// this helper.
void classRegistryReportOutOfRange(const char* what, int32_t classId, int line) {
    char message[160];
    std::snprintf(message, sizeof(message), "%s: class id %d is outside 0-%d", what,
                  static_cast<int>(classId), static_cast<int>(kClassIdCount - 1));
    reportDiagnostic(message, nullptr, __FILE__, line, kDiagnosticError, 0, 0);
}

bool classIdInRange(int32_t classId) {
    return classId >= 0 && classId < kClassIdCount;
}

// True when record is base or reaches base by following base pointers.
bool classRecordDerivesFrom(const ClassRecord* record, const ClassRecord* base) {
    // A chain is at most one record per class id long; the bound guards against a corrupt chain.
    for (int32_t steps = 0; record != nullptr && steps <= kClassIdCount; ++steps) {
        // Tested before the step to the base, so a class counts as derived from itself.
        if (record == base) {
            return true;
        }
        record = record->base;
    }
    return false;
}

void createClassRegistryAtStartup() {
    createClassRegistry();
}

void destroyClassRegistryAtExit() {
    destroyClassRegistry();
}

VIREO_REGISTER_STARTUP_CALLBACK(createClassRegistryAtStartup, destroyClassRegistryAtExit, 10);

} // namespace

// Points at zero words instead of null, so isDerivedFrom needs no null test. Until the matrix is
// published even a class tested against itself gives false.
const uint32_t* g_classDerivationWords = g_classDerivationZeroWords;
// With a stride of 236, class 3 tested against base 2 is bit 3 * 236 + 2 = 710, which is bit 6 of
// word 22.
uint32_t g_classDerivationStride = static_cast<uint32_t>(kClassIdCount);

void createClassRegistry() {
    // recordsById stands for the whole registry. A second call leaves the existing maps and their
    // records as they are.
    if (g_classRegistry.recordsById != nullptr) {
        VIREO_REPORT_ERROR("The class registry exists already");
        return;
    }
    g_classRegistry.recordsById = VIREO_NEW(ClassRecordMap, kMemLabelObject);
    g_classRegistry.idsByName = VIREO_NEW(ClassNameMap, kMemLabelObject);
    g_classRegistry.registeredIds = VIREO_NEW(BitVector, kMemLabelObject);
    g_classRegistry.derivation = VIREO_NEW(BitVector, kMemLabelObject);
    createInstanceIdMap();
}

void destroyClassRegistry() {
    destroyInstanceIdMap();
    // The name index goes before the records, because its keys point into their name strings.
    VIREO_DELETE(g_classRegistry.idsByName, kMemLabelObject);
    VIREO_DELETE(g_classRegistry.recordsById, kMemLabelObject);
    // Pointed back at the zero words before the matrix is freed, so that a later isDerivedFrom
    // reads zeros and not released memory.
    g_classDerivationWords = g_classDerivationZeroWords;
    VIREO_DELETE(g_classRegistry.registeredIds, kMemLabelObject);
    VIREO_DELETE(g_classRegistry.derivation, kMemLabelObject);
    // Also clears recordsByIndex, whose pointers led into the deleted map, so findClassRecord
    // gives null from here on.
    g_classRegistry = ClassRegistryState();
}

bool isClassRegistryCreated() {
    return g_classRegistry.recordsById != nullptr;
}

void registerClassCallbacks(int32_t classId, ClassCallback registerCallback, ClassCallback initialize,
                            ClassCallback afterGraphicsInitialize, ClassCallback cleanup) {
    if (!classIdInRange(classId)) {
        classRegistryReportOutOfRange("Class callbacks refused", classId, __LINE__);
        return;
    }
    if (g_classCallbackRows == nullptr) {
        g_classCallbackRows = VIREO_NEW(ClassCallbackRows, kMemLabelObject);
    }
    ClassCallbackRows& rows = *g_classCallbackRows;
    const size_t index = static_cast<size_t>(classId);
    // Grows only as far as the highest id seen: a first registration for class 5 makes six rows,
    // with 0 to 4 empty.
    if (rows.size() <= index) {
        rows.resize(index + 1);
    }
    if (rows[index].any()) {
        char message[512];
        std::snprintf(message, sizeof(message),
                      "Class callbacks for class id %d were registered twice; the later registration is kept",
                      static_cast<int>(classId));
        VIREO_REPORT(message, 0x8011, 0);
    }
    // The row is replaced whole, not merged: a null argument here also drops the callback that the
    // earlier registration gave.
    rows[index] = ClassCallbackRow{registerCallback, initialize, afterGraphicsInitialize, cleanup};
}

const ClassRecord* addClassRecord(int32_t classId, int32_t baseId, const char* name, int32_t instanceSize,
                                  ObjectFactory factory, bool isAbstract) {
    if (!isClassRegistryCreated()) {
        VIREO_REPORT_ERROR("Class record refused: the class registry does not exist");
        return nullptr;
    }
    if (!classIdInRange(classId)) {
        classRegistryReportOutOfRange("Class record refused", classId, __LINE__);
        return nullptr;
    }
    ClassRecordMap& records = *g_classRegistry.recordsById;
    auto existing = records.find(classId);
    // For an id that has a record the other arguments are ignored, even when the name or factory
    // differs.
    if (existing != records.end()) {
        return &existing->second;
    }
    // The base is looked up once and not patched later, so a base class must be added before its
    // derived classes. Otherwise base stays null and the chain ends at this record.
    const ClassRecord* base = findClassRecord(baseId);
    ClassRecord& record = records[classId];
    record.base = base;
    record.factory = factory;
    record.classId = classId;
    record.name = name != nullptr ? name : "";
    record.isAbstract = isAbstract;
    record.instanceSize = instanceSize;
    // Set once the record sits in its map node, since this array and the name index keep pointers
    // into it. When two ids share a name, the later one answers the name look-up.
    g_classRegistry.recordsByIndex[classId] = &record;
    // The key is the record's own text, which lives in the map node as long as the record does.
    (*g_classRegistry.idsByName)[record.name.c_str()] = classId;
    return &record;
}

// kNoClassId is out of range, so the base look-up gives null and Object ends its chain. The null
// factory makes produceObject return null for class 0.
void registerObjectClass() {
    addClassRecord(kObjectClassId, kNoClassId, "Object", static_cast<int32_t>(sizeof(Object)), nullptr, true);
}

const ClassRecord* findClassRecord(int32_t classId) {
    // Records exist only for ids in range (addClassRecord refuses others).
    return classIdInRange(classId) ? g_classRegistry.recordsByIndex[classId] : nullptr;
}

// The reference points into the record, so it holds until destroyClassRegistry; for an unknown id
// it refers to the static empty string.
const String& getClassName(int32_t classId) {
    static const String emptyName;
    const ClassRecord* record = findClassRecord(classId);
    return record != nullptr ? record->name : emptyName;
}

const String& getClassNameOfObject(const Object* object) {
    return getClassName(object != nullptr ? object->getClassIdBits() : kNoClassId);
}

int32_t findClassIdByName(const char* name) {
    if (name == nullptr || g_classRegistry.idsByName == nullptr) {
        return kNoClassId;
    }
    auto it = g_classRegistry.idsByName->find(name);
    return it != g_classRegistry.idsByName->end() ? it->second : kNoClassId;
}

int32_t findClassIdByName(const String& name) {
    return findClassIdByName(name.c_str());
}

int32_t getBaseClassId(int32_t classId) {
    const ClassRecord* record = findClassRecord(classId);
    if (record == nullptr) {
        return kNoClassId;
    }
    // A walk up the bases by id has to stop at 0, because class 0 answers with itself.
    return record->base != nullptr ? record->base->classId : kObjectClassId;
}

// Follows the base pointers and not the matrix, so it works before the matrix is built and also
// sees classes added afterwards. What out already holds is kept.
void findDerivedClassIds(int32_t baseId, DynamicArray<int32_t>& out, bool skipAbstract) {
    const ClassRecord* base = findClassRecord(baseId);
    if (base == nullptr) {
        return;
    }
    for (const auto& entry : *g_classRegistry.recordsById) {
        const ClassRecord& record = entry.second;
        if (skipAbstract && record.isAbstract) {
            continue;
        }
        if (classRecordDerivesFrom(&record, base)) {
            out.pushBack(record.classId);
        }
    }
}

void runClassRegistrationCallbacks() {
    // The row count is read again after every call: a callback may register further classes.
    for (size_t i = 0; g_classCallbackRows != nullptr && i < g_classCallbackRows->size(); ++i) {
        // Copied out before the call, because a callback that registers further classes may make
        // the vector reallocate. A row filled at an index already passed is not run in this stage.
        const ClassCallback callback = (*g_classCallbackRows)[i].registerCallback;
        if (callback != nullptr) {
            callback();
        }
    }
    if (!isClassRegistryCreated()) {
        VIREO_REPORT_ERROR("The class derivation matrix cannot be built: the class registry does not exist");
        return;
    }
    BitVector& derivation = *g_classRegistry.derivation;
    BitVector& registered = *g_classRegistry.registeredIds;
    derivation.resize(kClassDerivationBitCount);
    registered.resize(static_cast<uint32_t>(kClassIdCount));

    const ClassRecord* records[kClassIdCount] = {};
    for (int32_t i = 0; i < kClassIdCount; ++i) {
        records[i] = findClassRecord(i);
        registered.set(static_cast<uint32_t>(i), records[i] != nullptr);
    }
    const uint32_t stride = static_cast<uint32_t>(kClassIdCount);
    for (int32_t i = 0; i < kClassIdCount; ++i) {
        const uint32_t row = static_cast<uint32_t>(i) * stride;
        for (int32_t j = 0; j < kClassIdCount; ++j) {
            // Both true and false are written, so a repeated run leaves no old bits behind. An id
            // without a record gets an empty row and column, including its diagonal bit.
            const bool derives = records[i] != nullptr && records[j] != nullptr &&
                                 classRecordDerivesFrom(records[i], records[j]);
            derivation.set(row + static_cast<uint32_t>(j), derives);
        }
    }
    // Published last, when the bits are complete.
    g_classDerivationStride = stride;
    g_classDerivationWords = derivation.getWords();
}

namespace {

// The member pointer selects the stage at compile time, so one loop serves the three later stages.
// As in registration, the size is read again each round and the callback is copied before the
// call.
template <ClassCallback ClassCallbackRow::*Member> void classRegistryRunStage() {
    for (size_t i = 0; g_classCallbackRows != nullptr && i < g_classCallbackRows->size(); ++i) {
        const ClassCallback callback = (*g_classCallbackRows)[i].*Member;
        if (callback != nullptr) {
            callback();
        }
    }
}

} // namespace

void runClassInitCallbacks() {
    classRegistryRunStage<&ClassCallbackRow::initialize>();
}

void runClassPostGraphicsInitCallbacks() {
    classRegistryRunStage<&ClassCallbackRow::afterGraphicsInitialize>();
}

void runClassCleanupCallbacks() {
    classRegistryRunStage<&ClassCallbackRow::cleanup>();
    VIREO_DELETE(g_classCallbackRows, kMemLabelObject);
    // With null here the stage loops do nothing, and a later registration starts a new vector.
    g_classCallbackRows = nullptr;
}

Object* produceObject(int32_t classId, int32_t instanceId, MemoryLabel label, ObjectCreationMode mode) {
    // Refused before the factory runs; the last else below would otherwise treat an unknown mode
    // as kCreateForLoad.
    if (mode != kCreateRegistered && mode != kCreateForLoad && mode != kCreateUnlocked) {
        char message[128];
        std::snprintf(message, sizeof(message), "Object of class %d not created: unknown creation mode %d",
                      static_cast<int>(classId), static_cast<int>(mode));
        VIREO_REPORT_ERROR(message);
        return nullptr;
    }
    const ClassRecord* record = findClassRecord(classId);
    // The abstract flag is not consulted: a null factory is what keeps a class from being created.
    if (record == nullptr || record->factory == nullptr) {
        return nullptr;
    }
    Object* object = record->factory(label, mode);
    if (object == nullptr) {
        return nullptr;
    }
    if (instanceId != 0) {
        // The id must be on the object before registration, because the map insertion reads its
        // key from there.
        object->setInstanceId(instanceId);
        object->updateClassIdBits();
        if (mode == kCreateRegistered) {
            registerLoadedObjectLocked(object);
        } else if (mode == kCreateUnlocked) {
            registerLoadedObject(object);
        }
    } else if (mode == kCreateUnlocked) {
        registerObjectInstanceUnlocked(object);
    } else if (mode == kCreateRegistered) {
        registerObjectInstance(object);
    } else {
        // A loading thread's object: a fresh id now, the map entry when the main thread integrates it.
        assignRuntimeInstanceId(object);
    }
    return object;
}

} // namespace vireo
