#pragma once
// Doubles for the tests of the physics SDK's object layer, standing in for what the object layer calls:
// - RecordingDebuggerLink: a remote debugger link that records every call (operation, identity, name,
//   group word, initial flag, values; an actor frame's pose and five vectors; frame commits and marks),
//   connected or not, with a group mask that drops calls as the real link does; a picked object and drag
//   target the test sets as the tool would; listeners told of connect(), disconnect() and mask changes;
//   installed for the object layer by ObjectLayerTestEnvironment.
// - RecordingShapeCore: a shape core of any kind that stores every value it is given, answers it back
//   unchanged and records the name of every changing call; of the compound kind (kShapeOwnerOnly) it lists
//   its members, and a member leaves its compound when destroyed (destroy only marks the core: its maker
//   owns it).
// - RecordingShapeOwner: the owning actor as a shape sees it (static or dynamic, a global pose) with the
//   scene's change record of the actor (every mask it was given, in order) and the scene's shared
//   triangle-index buffer.
// - RecordingMaterialCore: a material core that stores and answers values and records changing calls.
// - ObjectDoubleScene: a scene with a write lock, an identity word, a material table (index -> values,
//   with a count of stores) and a joint list.
// - WriteLockHolder: another thread taking a scene write lock (acquired() tells whether it could) and
//   holding it until told to let go.
// - ObjectLayerTestEnvironment: the SDK services over a counting allocator and a recording output stream,
//   and the recording link installed, for the life of a test.
#include "physics-sdk/foundation/PhysicsMutex.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/objects/MaterialObject.h"
#include "physics-sdk/objects/PrimitiveShapes.h"
#include "physics-sdk/objects/RemoteDebuggerLink.h"
#include "physics-sdk/objects/ShapeCoreInterface.h"
#include "support/PhysicsSdkTestSupport.h"

#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vireo::physicssdk {

class RecordingDebuggerLink final : public RemoteDebuggerLink {
public:
    struct Call {
        std::string operation;
        const void* identity = nullptr;
        const void* other = nullptr; // the child of attach and detach
        std::string name;            // parameter name, class name or text
        uint32_t group = 0;
        bool initial = false;
        std::vector<float> floats; // float, vector, matrix, pose and four-float values
        int32_t integer = 0;
        uint32_t typeCode = 0;
        std::vector<uint8_t> bytes; // a buffer's whole block (its first word is its size)
    };

    bool connected = true;
    uint32_t groupMask = 0xFFFFFFFFu;
    std::vector<Call> calls;

    bool isConnectedNow() const override { return connected; }
    void createObject(const void* identity, uint32_t typeCode, const char* className,
                      uint32_t group) override {
        if (passes(group)) {
            Call call = make("createObject", identity, className, group, false);
            call.typeCode = typeCode;
            calls.push_back(call);
        }
    }
    void removeObject(const void* identity, uint32_t group) override {
        if (passes(group)) {
            calls.push_back(make("removeObject", identity, "", group, false));
        }
    }
    void attachObject(const void* parent, const void* child, uint32_t group) override {
        if (passes(group)) {
            Call call = make("attachObject", parent, "", group, false);
            call.other = child;
            calls.push_back(call);
        }
    }
    void detachObject(const void* parent, const void* child, uint32_t group) override {
        if (passes(group)) {
            Call call = make("detachObject", parent, "", group, false);
            call.other = child;
            calls.push_back(call);
        }
    }
    void reportFloat(const float* value, const void* identity, bool initial, const char* name,
                     uint32_t group) override {
        sendFloats("sendFloat", value, 1, identity, initial, name, group);
    }
    void reportInteger(const int32_t* value, const void* identity, bool initial, const char* name,
                       uint32_t group) override {
        if (passes(group)) {
            Call call = make("sendInteger", identity, name, group, initial);
            call.integer = *value;
            calls.push_back(call);
        }
    }
    void reportBool(const bool* value, const void* identity, bool initial, const char* name,
                    uint32_t group) override {
        if (passes(group)) {
            Call call = make("sendBool", identity, name, group, initial);
            call.integer = *value ? 1 : 0;
            calls.push_back(call);
        }
    }
    void reportVector(const Vector3* value, const void* identity, bool initial, const char* name,
                      uint32_t group) override {
        sendFloats("sendVector", &value->x, 3, identity, initial, name, group);
    }
    void reportMatrix(const Matrix3x3* value, const void* identity, bool initial, const char* name,
                      uint32_t group) override {
        sendFloats("sendMatrix", value->m, 9, identity, initial, name, group);
    }
    void reportPose(const Matrix3x4* value, const void* identity, bool initial, const char* name,
                    uint32_t group) override {
        float values[12];
        std::memcpy(values, value->rotation.m, sizeof(float) * 9);
        values[9] = value->translation.x;
        values[10] = value->translation.y;
        values[11] = value->translation.z;
        sendFloats("sendPose", values, 12, identity, initial, name, group);
    }
    void reportString(const char* text, const void* identity, bool initial, const char* name,
                      uint32_t group) override {
        if (passes(group)) {
            Call call = make("sendString", identity, name, group, initial);
            call.floats.clear();
            call.name = std::string(name) + "=" + (text != nullptr ? text : "");
            calls.push_back(call);
        }
    }
    void reportBuffer(const void* buffer, const void* identity, bool initial, const char* name,
                      uint32_t group) override {
        if (passes(group)) {
            Call call = make("sendBuffer", identity, name, group, initial);
            std::memcpy(&call.integer, buffer, 4);
            const auto* block = static_cast<const uint8_t*>(buffer);
            call.bytes.assign(block, block + static_cast<uint32_t>(call.integer));
            calls.push_back(call);
        }
    }
    void reportFourFloats(const float* values, const void* identity, bool initial, const char* name,
                          uint32_t group) override {
        sendFloats("sendFourFloats", values, 4, identity, initial, name, group);
    }
    // The floats: the pose (rotation then translation), then the five vectors in order; other = the
    // bounds identity.
    void sendActorFrame(const void* actor, const void* boundsIdentity, const Matrix3x4& pose,
                        const Vector3& linearVelocity, const Vector3& angularVelocity,
                        const Vector3& centreOfMass, const Vector3& boundsCentre,
                        const Vector3& boundsExtents, uint32_t group) override {
        if (passes(group)) {
            Call call = make("sendActorFrame", actor, "", group, false);
            call.other = boundsIdentity;
            call.floats.assign(pose.rotation.m, pose.rotation.m + 9);
            for (const Vector3* v : {&pose.translation, &linearVelocity, &angularVelocity, &centreOfMass,
                                     &boundsCentre, &boundsExtents}) {
                call.floats.insert(call.floats.end(), {v->x, v->y, v->z});
            }
            calls.push_back(call);
        }
    }
    void declareFlagNames(const char* name, const void* identity, const DebuggerFlagName*, uint32_t count,
                          uint32_t group) override {
        if (passes(group)) {
            Call call = make("declareFlagNames", identity, name, group, false);
            call.integer = static_cast<int32_t>(count);
            calls.push_back(call);
        }
    }
    uint32_t getGroupMask() const override { return groupMask; }
    void setGroupMask(uint32_t mask) override {
        const uint32_t old = groupMask;
        for (DebuggerConnectionListener* listener : std::vector<DebuggerConnectionListener*>(listeners)) {
            listener->onModeChanging(old, mask);
        }
        groupMask = mask;
        for (DebuggerConnectionListener* listener : std::vector<DebuggerConnectionListener*>(listeners)) {
            listener->onModeChanged(old, mask);
        }
    }
    void commitFrame() override {
        if (connected) {
            calls.push_back(make("commitFrame", nullptr, "", 0, false));
        }
    }
    void sendFrameMark() override {
        if (connected) {
            calls.push_back(make("sendFrameMark", nullptr, "", 0, false));
        }
    }
    uint32_t getPickedObject() override { return connected ? pickedObject : 0u; }
    void getDragTarget(Vector3& out) const override { out = dragTarget; }
    void addListener(DebuggerConnectionListener* listener) override {
        for (DebuggerConnectionListener* listed : listeners) {
            if (listed == listener) {
                return;
            }
        }
        listeners.push_back(listener);
    }
    void removeListener(DebuggerConnectionListener* listener) override {
        for (size_t i = 0; i < listeners.size(); ++i) {
            if (listeners[i] == listener) {
                listeners.erase(listeners.begin() + static_cast<long>(i));
                return;
            }
        }
    }
    // The tool connects or goes: the state changes and the listeners hear of it.
    void connect() {
        connected = true;
        for (DebuggerConnectionListener* listener : std::vector<DebuggerConnectionListener*>(listeners)) {
            listener->onConnected();
        }
    }
    void disconnect() {
        for (DebuggerConnectionListener* listener : std::vector<DebuggerConnectionListener*>(listeners)) {
            listener->onDisconnected();
        }
        connected = false;
    }

    uint32_t pickedObject = 0;
    Vector3 dragTarget{0.0f, 0.0f, 0.0f};
    std::vector<DebuggerConnectionListener*> listeners;

    // The calls of one operation (and, when given, one parameter or class name).
    std::vector<Call> callsOf(const std::string& operation, const std::string& name = {}) const {
        std::vector<Call> out;
        for (const Call& call : calls) {
            if (call.operation == operation && (name.empty() || call.name == name)) {
                out.push_back(call);
            }
        }
        return out;
    }

private:
    bool passes(uint32_t group) const { return connected && (group & groupMask) != 0; }
    static Call make(const char* operation, const void* identity, const char* name, uint32_t group,
                     bool initial) {
        Call call;
        call.operation = operation;
        call.identity = identity;
        call.name = name != nullptr ? name : "";
        call.group = group;
        call.initial = initial;
        return call;
    }
    void sendFloats(const char* operation, const float* values, size_t count, const void* identity,
                    bool initial, const char* name, uint32_t group) {
        if (passes(group)) {
            Call call = make(operation, identity, name, group, initial);
            call.floats.assign(values, values + count);
            calls.push_back(call);
        }
    }
};

// Every setter records its name in calls; getters answer the stored values.
class RecordingShapeCore final : public ShapeCoreInterface {
public:
    explicit RecordingShapeCore(int32_t shapeKind) : kind(shapeKind) {
        orientation.setIdentity();
        worldBounds.set(-1.0f, -2.0f, -3.0f, 1.0f, 2.0f, 3.0f);
    }

    int32_t kind;
    uint32_t flags = 0;
    uint32_t flags2 = 0;
    uint16_t group = 0;
    Vector3 position{0.0f, 0.0f, 0.0f};
    Quaternion orientation;
    MinMaxBox worldBounds;
    Sphere worldSphere{{0.0f, 0.0f, 0.0f}, 1.0f};
    uint16_t materialIndex = 0;
    float contactTolerance = 0.0f;
    uint32_t filterMask[4] = {0, 0, 0, 0};
    uint32_t auxiliaryWord = 0;
    SweptMeshInternal* sweptMesh = nullptr;
    float radius = 0.0f;
    float height = 0.0f;
    uint32_t capsuleFlags = 0;
    Vector3 dimensions{0.0f, 0.0f, 0.0f};
    Vector3 planeNormal{0.0f, 0.0f, 0.0f};
    float planeNegatedDistance = 0.0f;
    Capsule worldCapsule{};
    // The answers of the overlap queries of the force-field groups.
    bool overlapCandidate = true;
    std::vector<std::vector<uint32_t>> triangleBatches;
    bool triangleAnswer = false;
    MinMaxBox triangleBounds;
    uint32_t triangleFlags = 0;
    bool overlapExcluded = false;
    uint32_t overlapKey = 0;
    std::vector<std::string> calls;
    mutable uint32_t queries = 0;

    int32_t getKind() const override { return kind; }
    void getWorldBounds(MinMaxBox& out) const override { out = worldBounds; }
    uint32_t getFlags() const override { return flags; }
    void setFlags(uint32_t value) override {
        record("setFlags");
        flags = value;
    }
    uint32_t getFlags2() const override { return flags2; }
    void setFlags2(uint32_t value) override {
        record("setFlags2");
        flags2 = value;
    }
    void setShapeGroup(uint16_t value) override {
        record("setShapeGroup");
        group = value;
    }
    uint16_t getShapeGroup() const override { return group; }
    void getPosition(Vector3& out) const override { out = position; }
    void getOrientation(Quaternion& out) const override { out = orientation; }
    void setPosition(const Vector3& value) override {
        record("setPosition");
        position = value;
    }
    void setOrientation(const Quaternion& value) override {
        record("setOrientation");
        orientation = value;
    }
    void setPose(const Vector3& p, const Quaternion& q) override {
        record("setPose");
        position = p;
        orientation = q;
    }
    void getWorldSphere(Sphere& out) const override { out = worldSphere; }
    void setMaterialIndex(uint16_t value) override {
        record("setMaterialIndex");
        materialIndex = value;
    }
    uint16_t getMaterialIndex() const override { return materialIndex; }
    void setContactTolerance(float value) override {
        record("setContactTolerance");
        contactTolerance = value;
    }
    float getContactTolerance() const override { return contactTolerance; }
    void setFilterMask(const uint32_t* mask) override {
        record("setFilterMask");
        std::memcpy(filterMask, mask, sizeof(filterMask));
    }
    void getFilterMask(uint32_t* out) const override { std::memcpy(out, filterMask, sizeof(filterMask)); }
    void setAuxiliaryWord(uint32_t value) override {
        record("setAuxiliaryWord");
        auxiliaryWord = value;
    }
    uint32_t getAuxiliaryWord() const override { return auxiliaryWord; }
    bool raycast(const PhysicsRay&, float, uint32_t, ShapeRaycastHit& hit, bool) const override {
        ++queries;
        hit.distance = 0.5f;
        return true;
    }
    bool testSphereOverlap(const Sphere& sphere) const override {
        ++queries;
        return sphere.radius > 1.0f;
    }
    bool testBoxOverlap(const OrientedBox&) const override { return ++queries != 0; }
    bool testCapsuleOverlap(const Segment&, float) const override { return ++queries != 0; }
    bool testBoundsOverlap(const MinMaxBox&) const override { return ++queries != 0; }
    void setSweptMesh(SweptMeshInternal* mesh) override {
        record("setSweptMesh");
        sweptMesh = mesh;
    }
    SweptMeshInternal* getSweptMesh() const override { return sweptMesh; }
    bool isOverlapCandidate() const override { return overlapCandidate; }
    bool isOverlapExcluded() const override { return overlapExcluded; }
    uint32_t getOverlapKey() const override { return overlapKey; }
    // The triangle-overlap query hands triangleBatches to the collector one by one and answers
    // triangleAnswer; the bounds and flags it was asked with are kept.
    bool overlapTriangles(const MinMaxBox& bounds, uint32_t queryFlags,
                          TriangleIndexCollector& collector) override {
        triangleBounds = bounds;
        triangleFlags = queryFlags;
        for (const auto& batch : triangleBatches) {
            collector.collect(static_cast<uint32_t>(batch.size()), batch.data());
        }
        return triangleAnswer;
    }
    void setRadius(float value) override {
        record("setRadius");
        radius = value;
    }
    float getRadius() const override { return radius; }
    void setHeight(float value) override {
        record("setHeight");
        height = value;
    }
    float getHeight() const override { return height; }
    uint32_t getCapsuleFlags() const override { return capsuleFlags; }
    void getWorldCapsule(Capsule& out) const override { out = worldCapsule; }
    void setDimensions(const Vector3& value) override {
        record("setDimensions");
        dimensions = value;
    }
    void getDimensions(Vector3& out) const override { out = dimensions; }
    void setPlane(const Vector3& normal, float negatedDistance) override {
        record("setPlane");
        planeNormal = normal;
        planeNegatedDistance = negatedDistance;
    }
    void getPlane(Vector3& normal, float& negatedDistance) const override {
        normal = planeNormal;
        negatedDistance = planeNegatedDistance;
    }

    // ---- the actor core's part ----
    ShapeObject* object = nullptr;
    PhysicsShape* shapeInterface = nullptr;
    std::vector<PhysicsShape*> memberShapes;
    uint32_t actorFlags = 0;
    uint16_t actorGroup = 0;
    uint16_t bodyGroup = 0;
    uint32_t sharedWord = 0;
    uint32_t refreshes = 0;
    bool goingWithActor = false;
    bool destroyed = false;
    RecordingShapeCore* compound = nullptr;
    std::vector<ShapeCoreInterface*> members;
    std::vector<ShapeObject*> memberObjects;

    void destroy() override {
        record("destroy");
        destroyed = true;
        if (compound != nullptr) {
            compound->dropMember(this);
            compound = nullptr;
        }
    }
    ShapeObject* getObject() const override { return object; }
    ShapeObject* const* getObjectArray() const override {
        if (kind == kShapeOwnerOnly) {
            return memberObjects.empty() ? nullptr : memberObjects.data();
        }
        return &object;
    }
    PhysicsShape* const* getShapeArray() const override {
        if (kind == kShapeOwnerOnly) {
            return memberShapes.empty() ? nullptr : memberShapes.data();
        }
        return &shapeInterface;
    }
    void setActorFlags(uint32_t value) override {
        record("setActorFlags");
        actorFlags = value;
    }
    void setGroup(uint16_t value) override {
        record("setGroup");
        actorGroup = value;
    }
    void setBodyGroup(uint16_t value) override {
        record("setBodyGroup");
        bodyGroup = value;
    }
    void setSharedWord(uint32_t value) override {
        record("setSharedWord");
        sharedWord = value;
    }
    void refresh() override {
        record("refresh");
        ++refreshes;
    }
    void markGoingWithActor() override { goingWithActor = true; }
    uint32_t getCount() const override { return static_cast<uint32_t>(members.size()); }
    ShapeCoreInterface* const* getMembers() const override {
        return members.empty() ? nullptr : members.data();
    }
    void addMember(ShapeCoreInterface* member) override {
        auto* joining = static_cast<RecordingShapeCore*>(member);
        members.push_back(joining);
        memberObjects.push_back(joining->object);
        memberShapes.push_back(joining->shapeInterface);
        joining->compound = this;
    }
    void dropMember(ShapeCoreInterface* member) {
        for (size_t i = 0; i < members.size(); ++i) {
            if (members[i] == member) {
                members.erase(members.begin() + static_cast<std::ptrdiff_t>(i));
                memberObjects.erase(memberObjects.begin() + static_cast<std::ptrdiff_t>(i));
                memberShapes.erase(memberShapes.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
        }
    }

private:
    // The first calls fill the reserved storage: a recording core never allocates inside a setter that a
    // test counts (reserve before counting).
    void record(const char* operation) { calls.emplace_back(operation); }
};

class RecordingShapeOwner final : public ShapeOwnerActor {
public:
    explicit RecordingShapeOwner(bool dynamic) : body(dynamic) {
        pose.initOptionalIdentity(1);
        changes.reserve(256);
    }

    bool body;
    Matrix3x4 pose;
    std::vector<uint32_t> changes;

    PhysicsActor* getActorInterface() override { return nullptr; }
    const void* getDebuggerIdentity() const override { return this; }
    bool hasBody() const override { return body; }
    void getOwnerGlobalPose(Matrix3x4& out) const override { out = pose; }
    void markActorChanged(uint32_t mask) override { changes.push_back(mask); }
    GrowableArray& getTriangleIndexBuffer() override { return triangleIndices; }
    GrowableArray triangleIndices;
};

class RecordingMaterialCore final : public MaterialCoreInterface {
public:
    MaterialDescriptor values;
    PhysicsMaterialObject* owner = nullptr;
    std::vector<std::string> calls;

    void loadDescriptor(const MaterialDescriptor& descriptor) override {
        calls.emplace_back("loadDescriptor");
        values = descriptor;
    }
    void fillDescriptor(MaterialDescriptor& out) const override { out = values; }
    void writeDynamicCoefficient(float v) override {
        write("writeDynamicCoefficient", values.dynamicFriction, v);
    }
    float readDynamicCoefficient() const override { return values.dynamicFriction; }
    void writeStaticCoefficient(float v) override {
        write("writeStaticCoefficient", values.staticFriction, v);
    }
    float readStaticCoefficient() const override { return values.staticFriction; }
    void writeRestitution(float v) override { write("writeRestitution", values.restitution, v); }
    float readRestitution() const override { return values.restitution; }
    void writeDirectionalDynamicCoefficient(float v) override {
        write("writeDirectionalDynamicCoefficient", values.dynamicFrictionAlongDirection, v);
    }
    float readDirectionalDynamicCoefficient() const override { return values.dynamicFrictionAlongDirection; }
    void writeDirectionalStaticCoefficient(float v) override {
        write("writeDirectionalStaticCoefficient", values.staticFrictionAlongDirection, v);
    }
    float readDirectionalStaticCoefficient() const override { return values.staticFrictionAlongDirection; }
    void writeFrictionDirection(const Vector3& v) override {
        write("writeFrictionDirection", values.frictionDirection, v);
    }
    void readFrictionDirection(Vector3& out) const override { out = values.frictionDirection; }
    void writeMaterialFlags(uint32_t v) override { write("writeMaterialFlags", values.materialFlags, v); }
    uint32_t readMaterialFlags() const override { return values.materialFlags; }
    void writeFrictionMixMode(int32_t v) override {
        write("writeFrictionMixMode", values.frictionMixMode, v);
    }
    int32_t readFrictionMixMode() const override { return values.frictionMixMode; }
    void writeRestitutionMixMode(int32_t v) override {
        write("writeRestitutionMixMode", values.restitutionMixMode, v);
    }
    int32_t readRestitutionMixMode() const override { return values.restitutionMixMode; }
    void setOwner(PhysicsMaterialObject* object) override { owner = object; }

private:
    template <class T> void write(const char* operation, T& field, const T& value) {
        calls.emplace_back(operation);
        field = value;
    }
};

class ObjectDoubleScene final : public MaterialScene {
public:
    PhysicsMutex writeLock;
    uint32_t identity = 0x5CE0;
    std::map<uint16_t, MaterialDescriptor> materialTable;
    uint32_t materialStores = 0;
    std::vector<void*> joints;

    PhysicsMutex* getWriteLock() override { return &writeLock; }
    uint32_t getIdentity() const override { return identity; }
    void storeMaterialValues(uint16_t index, const MaterialDescriptor& values) override {
        ++materialStores;
        auto found = materialTable.find(index);
        if (found != materialTable.end()) {
            found->second = values; // an existing entry is replaced without allocating
        } else {
            materialTable.emplace(index, values);
        }
    }
};

// Holds a lock on a thread of its own from construction until release() (or destruction).
class WriteLockHolder {
public:
    explicit WriteLockHolder(PhysicsMutex& mutex) : m_mutex(mutex), m_thread([this] { hold(); }) {
        std::unique_lock<std::mutex> lock(m_state);
        m_changed.wait(lock, [this] { return m_holding; });
    }
    ~WriteLockHolder() { release(); }
    // Whether the other thread got the lock.
    bool acquired() {
        std::lock_guard<std::mutex> lock(m_state);
        return m_acquired;
    }
    WriteLockHolder(const WriteLockHolder&) = delete;
    WriteLockHolder& operator=(const WriteLockHolder&) = delete;

    void release() {
        {
            std::lock_guard<std::mutex> lock(m_state);
            m_letGo = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

private:
    void hold() {
        const bool acquired = m_mutex.tryLockForWrite();
        std::unique_lock<std::mutex> lock(m_state);
        m_acquired = acquired;
        m_holding = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_letGo; });
        if (acquired) {
            m_mutex.unlock();
        }
    }

    PhysicsMutex& m_mutex;
    std::mutex m_state;
    std::condition_variable m_changed;
    bool m_holding = false;
    bool m_acquired = false;
    bool m_letGo = false;
    std::thread m_thread;
};

class ObjectLayerTestEnvironment {
public:
    ObjectLayerTestEnvironment() {
        int32_t code = 0;
        m_services = createPhysicsServices(kPhysicsServicesVersion, &stream, &allocator, &code);
        installObjectDebuggerLink(&link);
    }
    ~ObjectLayerTestEnvironment() {
        installObjectDebuggerLink(nullptr);
        if (m_services != nullptr) {
            m_services->release();
        }
    }
    ObjectLayerTestEnvironment(const ObjectLayerTestEnvironment&) = delete;
    ObjectLayerTestEnvironment& operator=(const ObjectLayerTestEnvironment&) = delete;

    bool ready() const { return m_services != nullptr; }
    // The codes reported since the last call, in order.
    std::vector<int32_t> takeCodes() {
        std::vector<int32_t> codes;
        for (const auto& report : stream.reports) {
            codes.push_back(report.code);
        }
        stream.reports.clear();
        return codes;
    }

    CountingPhysicsAllocator allocator;
    RecordingPhysicsOutputStream stream;
    RecordingDebuggerLink link;

private:
    PhysicsServices* m_services = nullptr;
};

} // namespace vireo::physicssdk
