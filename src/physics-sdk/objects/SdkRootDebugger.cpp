// What the SDK root shows the remote debugger: itself with its version and named parameters, the three
// groups of the shared geometry, every mesh and height field under its group, and every scene; and the
// listener through which the link tells the root of connection and mask changes.

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/objects/SharedGeometry.h"

#include <cstdio>

namespace vireo::physicssdk {

namespace {

// Pairs the id that getParameter takes with the name under which the value goes to the debugger.
struct NamedSdkParameter {
    uint32_t id;
    const char* name;
};

// The parameters the debugger shows, in ascending id order; every other id has no debug name.
constexpr NamedSdkParameter kNamedSdkParameters[kNamedSdkParameterCount] = {
    {1, "sdkParameter1"},        {2, "clothDefaultSleepVelocity"},
    {3, "sdkParameter3"},        {4, "firstContextValue"},
    {5, "dynamicFrictionScale"}, {6, "staticFrictionScale"},
    {7, "sdkParameter7"},        {8, "compartmentOption"},
    {9, "visualizationScale"},   {68, "sdkParameter68"},
    {69, "jointCollision"},      {70, "triggerTriggerPairs"},
    {73, "sweepSkin"},           {74, "sdkParameter74"},
    {75, "sdkParameter75"},      {76, "sdkParameter76"},
    {77, "sdkParameter77"},      {78, "sdkParameter78"},
    {79, "sdkParameter79"},      {97, "kernelTuning"},
    {98, "sdkParameter98"},      {99, "sdkParameter99"},
    {100, "sdkParameter100"},
};

// Class names of the root and its groups.
constexpr const char* kRootDebugClass = "PhysicsSdk";
constexpr const char* kRootDebugTriangleMeshesClass = "TriangleMeshes";
constexpr const char* kRootDebugHeightFieldsClass = "HeightFields";
constexpr const char* kRootDebugConvexMeshesClass = "ConvexMeshes";

// A group has no object of its own: the debugger knows it by an address inside the root, used
// purely as an identity and not read through here. Creating, attaching and removing a group must
// all use the same offset, or they would name different objects.
const void* rootDebugGroup(const SdkRoot* root, uintptr_t offset) {
    return reinterpret_cast<const uint8_t*>(root) + offset;
}

} // namespace

// Searches the table linearly, since the ids have gaps. An id without an entry, such as 10, gives
// an empty string rather than null, so the result can be used as text without a test.
const char* parameterDebugName(uint32_t id) {
    for (const NamedSdkParameter& entry : kNamedSdkParameters) {
        if (entry.id == id) {
            return entry.name;
        }
    }
    return "";
}

// The index is a position in the table, not an id: index 8 gives id 9, but index 9 gives id 68.
// Past the end it gives 0, which no entry uses as its id.
uint32_t namedSdkParameterId(uint32_t index) {
    return index < kNamedSdkParameterCount ? kNamedSdkParameters[index].id : 0u;
}

// The top three bytes become the three numbers and the lowest byte is dropped: 0x03050712 gives
// "3.5.7". The longest text, "255.255.255", needs 12 characters with its terminator; a smaller
// buffer gets a shortened but still terminated text.
void formatSdkVersion(char* buffer, uint32_t capacity, uint32_t versionWord) {
    if (buffer == nullptr || capacity == 0) {
        return;
    }
    std::snprintf(buffer, capacity, "%u.%u.%u", (versionWord >> 24) & 0xFFu, (versionWord >> 16) & 0xFFu,
                  (versionWord >> 8) & 0xFFu);
}

// ---- the listener ----

void SdkDebuggerListener::onConnected() {
    m_owner->announceToDebugger();
}

// Runs the withdrawal before the change, so that onModeChanged can announce everything afresh
// afterwards. The two mask values are not used.
void SdkDebuggerListener::onModeChanging(uint32_t, uint32_t) {
    m_owner->withdrawFromDebugger();
}

void SdkDebuggerListener::onModeChanged(uint32_t, uint32_t) {
    m_owner->announceToDebugger();
}

// ---- announcement and withdrawal ----

void SdkRoot::reportSceneInStep(const SdkScene& scene, const char* operation) {
    // A running simulation is only reported; the caller still goes on to show or withdraw the
    // scene.
    if (scene.isSimulationRunning()) {
        reportPhysicsError(kPhysicsErrorInvalidOperation, __FILE__, __LINE__, nullptr,
                           "%s: a scene is shown to the debugger while it is being simulated", operation);
    }
}

// Needs the three groups to exist already, because each mesh or field is announced first and then
// attached to its group.
void SdkRoot::announceSharedGeometry(RemoteDebuggerLink& link) {
    for (uint32_t i = 0; i < m_convexMeshes.size(); ++i) {
        auto* mesh = static_cast<PhysicsConvexMesh*>(m_convexMeshes.at(i));
        mesh->announceToDebugger(true, false);
        link.attachObject(rootDebugGroup(this, kRootDebugGroupConvexMeshes), mesh, kRootDebugGroup);
    }
    for (uint32_t i = 0; i < m_triangleMeshes.size(); ++i) {
        auto* mesh = static_cast<PhysicsTriangleMesh*>(m_triangleMeshes.at(i));
        mesh->announceToDebugger(true, false);
        link.attachObject(rootDebugGroup(this, kRootDebugGroupTriangleMeshes), mesh, kRootDebugGroup);
    }
    for (uint32_t i = 0; i < m_heightFields.size(); ++i) {
        auto* field = static_cast<PhysicsHeightField*>(m_heightFields.at(i));
        field->announceToDebugger(true, true);
        link.attachObject(rootDebugGroup(this, kRootDebugGroupHeightFields), field, kRootDebugGroup);
    }
}

// Returns the number of scenes shown. A result of 0 can mean either that the debugger is not
// connected or that the root has no scenes.
uint32_t SdkRoot::announceToDebugger() {
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (!link->isConnected()) {
        return 0;
    }
    link->sendFrameMark();
    char version[kSdkVersionTextCapacity];
    formatSdkVersion(version, kSdkVersionTextCapacity, kPhysicsSdkVersion);
    link->createObject(this, kRootDebugKind, kRootDebugClass, kRootDebugGroup);
    link->sendString(version, this, true, kRootDebugVersion, kRootDebugGroup);
    const struct {
        uintptr_t offset;
        const char* className;
    } groups[] = {{kRootDebugGroupTriangleMeshes, kRootDebugTriangleMeshesClass},
                  {kRootDebugGroupHeightFields, kRootDebugHeightFieldsClass},
                  {kRootDebugGroupConvexMeshes, kRootDebugConvexMeshesClass}};
    // The root was created above, so each group can be attached to it as soon as the group itself
    // exists.
    for (const auto& group : groups) {
        link->createObject(rootDebugGroup(this, group.offset), kRootDebugKind, group.className,
                           kRootDebugGroup);
        link->attachObject(this, rootDebugGroup(this, group.offset), kRootDebugGroup);
    }
    // Sends the values as they are at this moment; a parameter changed later is not resent by this
    // loop.
    for (const NamedSdkParameter& parameter : kNamedSdkParameters) {
        const float value = getParameter(parameter.id);
        link->sendFloat(&value, this, true, parameter.name, kRootDebugGroup);
    }
    announceSharedGeometry(*link);
    for (uint32_t i = 0; i < m_scenes.size(); ++i) {
        SdkScene* scene = getScene(i);
        reportSceneInStep(*scene, "PhysicsSdk::announceToDebugger");
        scene->announceAllToDebugger();
    }
    return m_scenes.size();
}

// Takes things down in the reverse order of their nesting: scenes, then meshes and height fields,
// then their groups, and the root last, so no parent is removed before what was attached to it.
void SdkRoot::withdrawFromDebugger() {
    for (uint32_t i = 0; i < m_scenes.size(); ++i) {
        SdkScene* scene = getScene(i);
        reportSceneInStep(*scene, "PhysicsSdk::withdrawFromDebugger");
        scene->withdrawAllFromDebugger();
    }
    RemoteDebuggerLink* link = objectDebuggerLink();
    // Removal needs just the registered pointer, so one loop serves all three registries without
    // casting to the mesh or field type.
    for (const PointerArray* registry : {&m_heightFields, &m_triangleMeshes, &m_convexMeshes}) {
        for (uint32_t i = 0; i < registry->size(); ++i) {
            link->removeObject(registry->at(i), kRootDebugGroup);
        }
    }
    for (uintptr_t offset :
         {kRootDebugGroupTriangleMeshes, kRootDebugGroupHeightFields, kRootDebugGroupConvexMeshes}) {
        link->removeObject(rootDebugGroup(this, offset), kRootDebugGroup);
    }
    link->removeObject(this, kRootDebugGroup);
}

} // namespace vireo::physicssdk
