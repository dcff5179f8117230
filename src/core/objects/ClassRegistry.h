#pragma once
// The class registry: one record per engine class (id, base, name, instance size, abstract flag, factory),
// name and id look-ups, constant-time derivation tests through a bit matrix built once at start-up, object
// creation by class id, and the per-class start-up and shutdown callbacks run in stages.
//
// Class ids are stored in files, so their numbers are part of the data format.

#include "core/containers/String.h"
#include "core/memory/MemoryLabel.h"

#include <cstdint>

namespace vireo {

class Object;
template <typename T> class DynamicArray;

// Class ids are 0 to 235; -1 names no class.
inline constexpr int32_t kClassIdCount = 236;
inline constexpr int32_t kNoClassId = -1;
inline constexpr int32_t kObjectClassId = 0;
// Bits of the derivation matrix: kClassIdCount rows of kClassIdCount bits.
inline constexpr uint32_t kClassDerivationBitCount = static_cast<uint32_t>(kClassIdCount * kClassIdCount);

// How produceObject (and the factory it calls) creates an object.
enum ObjectCreationMode : int32_t {
    // Entered into the instance-id map at once, under the object-table lock.
    kCreateRegistered = 0,
    // Read on a loading thread: a given id is kept but not entered into the map (the load's integration
    // step does that on the main thread); an object without an id gets a fresh one under the lock.
    kCreateForLoad = 1,
    // As kCreateRegistered without taking the lock (the caller holds it or runs alone).
    kCreateUnlocked = 2,
};

// Creates an object of one class; null for classes that are never created.
using ObjectFactory = Object* (*)(MemoryLabel label, ObjectCreationMode mode);
// A class's register, initialise, after-graphics initialise or clean-up callback.
using ClassCallback = void (*)();

struct ClassRecord {
    // The base class's record; null when the base was not registered when this class was added.
    const ClassRecord* base;
    ObjectFactory factory;
    int32_t classId;
    String name;
    int32_t instanceSize;
    bool isAbstract;
};

// The derivation matrix as published for inline tests: bit derived * stride + base is set when derived is
// base or derives from it. Until the matrix is built the words are all zero.
extern const uint32_t* g_classDerivationWords;
extern uint32_t g_classDerivationStride;

// True when classId is baseId or derives from it, by the matrix built at start-up. Ids outside 0-235
// derive from nothing.
inline bool isDerivedFrom(int32_t classId, int32_t baseId) noexcept {
    const uint32_t derived = static_cast<uint32_t>(classId);
    const uint32_t base = static_cast<uint32_t>(baseId);
    if (derived >= static_cast<uint32_t>(kClassIdCount) || base >= static_cast<uint32_t>(kClassIdCount)) {
        return false;
    }
    const uint32_t bit = derived * g_classDerivationStride + base;
    return (g_classDerivationWords[bit >> 5] >> (bit & 31)) & 1u;
}

// Creation (before any class registers) and destruction (at exit) of the registry and of the instance-id
// map. Both run from the start-up callback table.
void createClassRegistry();
void destroyClassRegistry();
bool isClassRegistryCreated();

// Stores the four callbacks of classId (0-235). A row that already holds a callback is reported and
// overwritten: the later registration wins.
void registerClassCallbacks(int32_t classId, ClassCallback registerCallback, ClassCallback initialize,
                            ClassCallback afterGraphicsInitialize, ClassCallback cleanup);

// Adds a record and returns it; a class that has one already keeps it (returned unchanged). Null, with a
// report, when the registry does not exist or classId is outside 0-235.
const ClassRecord* addClassRecord(int32_t classId, int32_t baseId, const char* name, int32_t instanceSize,
                                  ObjectFactory factory, bool isAbstract);
// Adds class 0, Object: no base, no factory, abstract.
void registerObjectClass();

const ClassRecord* findClassRecord(int32_t classId);
// The class name, or an empty string for an unknown id.
const String& getClassName(int32_t classId);
// The name of the class id kept in the object's flag word; empty for null.
const String& getClassNameOfObject(const Object* object);
// The class id of a registered name, or -1.
int32_t findClassIdByName(const char* name);
int32_t findClassIdByName(const String& name);
// The base's class id, 0 when the record has no base (class 0 answers 0), -1 for an unknown id.
int32_t getBaseClassId(int32_t classId);
// Appends, in ascending id order, every registered class that is baseId or derives from it, leaving out
// abstract classes when skipAbstract is true.
void findDerivedClassIds(int32_t baseId, DynamicArray<int32_t>& out, bool skipAbstract);

// Start-up stages, each over the callback rows in class-id order. The registration stage also builds the
// derivation matrix; classes added after it are not in the matrix. The clean-up stage frees the rows.
void runClassRegistrationCallbacks();
void runClassInitCallbacks();
void runClassPostGraphicsInitCallbacks();
void runClassCleanupCallbacks();

// Creates an object of classId through its factory and gives it an instance id: instanceId when not 0,
// else a fresh run-time id. Null for an unknown class, a class without factory or a failed factory.
Object* produceObject(int32_t classId, int32_t instanceId, MemoryLabel label, ObjectCreationMode mode);

} // namespace vireo
