/*
 * Translates a material's settings between the object layer's descriptor and the scene core's, and
 * applies them to one scene core material. The five coefficients are written and read singly
 * through their slots. Friction direction, flags and mix modes are written by a whole round trip
 * instead: read the descriptor, change one value, store everything back. The two conversion
 * functions must stay mirror images of each other, and both keep the scene core's released mark
 * out of the object layer's sight.
 */
#include "physics-sdk/objects/SceneMaterialCore.h"

#include "physics-sdk/scenecore/MaterialCore.h"

#include <cstring>

namespace vireo::physicssdk {

namespace {

// The scene core's coefficient slots.
constexpr uint32_t kMaterialSlotDynamic = 0;
constexpr uint32_t kMaterialSlotStatic = 1;
constexpr uint32_t kMaterialSlotRestitution = 2;
constexpr uint32_t kMaterialSlotDirectionalDynamic = 3;
constexpr uint32_t kMaterialSlotDirectionalStatic = 4;

// Keeps the float's bit pattern, not its numeric value: 1.0f becomes 0x3F800000, where a cast
// would give 1. Copying the bytes avoids the aliasing rules that reading through a cast pointer
// would break.
uint32_t materialCoreWordOf(float value) {
    uint32_t word = 0;
    std::memcpy(&word, &value, sizeof(word));
    return word;
}

float materialCoreFloatOf(uint32_t word) {
    float value = 0.0f;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

MaterialCoreDescriptor materialCoreRead(const MaterialCore& material) {
    MaterialCoreDescriptor d;
    material.saveDescriptor(d);
    return d;
}

} // namespace

// The out descriptor is input as well: its flags must already hold the material's current word,
// because the released mark is taken from there. Fill it from the material before calling.
void materialCoreDescriptorOf(const MaterialDescriptor& in, MaterialCoreDescriptor& out) {
    out.coefficients[kMaterialSlotDynamic] = in.dynamicFriction;
    out.coefficients[kMaterialSlotStatic] = in.staticFriction;
    out.coefficients[kMaterialSlotRestitution] = in.restitution;
    out.coefficients[kMaterialSlotDirectionalDynamic] = in.dynamicFrictionAlongDirection;
    out.coefficients[kMaterialSlotDirectionalStatic] = in.staticFrictionAlongDirection;
    // The direction is spread over three fields, with y and z as raw bits. The direction (0, 1, 0)
    // gives scale 0.0, words[0] 0x3F800000 and words[1] 0.
    out.scale = in.frictionDirection.x;
    out.words[0] = materialCoreWordOf(in.frictionDirection.y);
    out.words[1] = materialCoreWordOf(in.frictionDirection.z);
    // The scene core keeps its released mark in the same word.
    out.flags = (out.flags & kMaterialFlagReleased) | (in.materialFlags & ~kMaterialFlagReleased);
    out.moreWords[0] = static_cast<uint32_t>(in.frictionMixMode);
    out.moreWords[1] = static_cast<uint32_t>(in.restitutionMixMode);
}

void materialDescriptorOf(const MaterialCoreDescriptor& in, MaterialDescriptor& out) {
    out.dynamicFriction = in.coefficients[kMaterialSlotDynamic];
    out.staticFriction = in.coefficients[kMaterialSlotStatic];
    out.restitution = in.coefficients[kMaterialSlotRestitution];
    out.dynamicFrictionAlongDirection = in.coefficients[kMaterialSlotDirectionalDynamic];
    out.staticFrictionAlongDirection = in.coefficients[kMaterialSlotDirectionalStatic];
    out.frictionDirection =
        Vector3{in.scale, materialCoreFloatOf(in.words[0]), materialCoreFloatOf(in.words[1])};
    out.materialFlags = in.flags & ~kMaterialFlagReleased;
    out.frictionMixMode = static_cast<int32_t>(in.moreWords[0]);
    out.restitutionMixMode = static_cast<int32_t>(in.moreWords[1]);
}

// All settings are stored back, not just the changed one, so nothing else may write to the
// material between the read and the store, or its value is overwritten with the older one.
template <typename Change> void SceneMaterialCore::change(Change&& apply) {
    MaterialDescriptor values;
    fillDescriptor(values);
    apply(values);
    loadDescriptor(values);
}

// Starts from the material's current descriptor, so the released mark and any field the conversion
// does not set survive the load.
void SceneMaterialCore::loadDescriptor(const MaterialDescriptor& descriptor) {
    MaterialCoreDescriptor d = materialCoreRead(*m_material);
    materialCoreDescriptorOf(descriptor, d);
    m_material->loadDescriptor(d);
}

void SceneMaterialCore::fillDescriptor(MaterialDescriptor& out) const {
    materialDescriptorOf(materialCoreRead(*m_material), out);
}

void SceneMaterialCore::writeDynamicCoefficient(float value) {
    m_material->setCoefficient(kMaterialSlotDynamic, value);
}
float SceneMaterialCore::readDynamicCoefficient() const {
    return m_material->getCoefficient(kMaterialSlotDynamic);
}
void SceneMaterialCore::writeStaticCoefficient(float value) {
    m_material->setCoefficient(kMaterialSlotStatic, value);
}
float SceneMaterialCore::readStaticCoefficient() const {
    return m_material->getCoefficient(kMaterialSlotStatic);
}
void SceneMaterialCore::writeRestitution(float value) {
    m_material->setCoefficient(kMaterialSlotRestitution, value);
}
float SceneMaterialCore::readRestitution() const {
    return m_material->getCoefficient(kMaterialSlotRestitution);
}
void SceneMaterialCore::writeDirectionalDynamicCoefficient(float value) {
    m_material->setCoefficient(kMaterialSlotDirectionalDynamic, value);
}
float SceneMaterialCore::readDirectionalDynamicCoefficient() const {
    return m_material->getCoefficient(kMaterialSlotDirectionalDynamic);
}
void SceneMaterialCore::writeDirectionalStaticCoefficient(float value) {
    m_material->setCoefficient(kMaterialSlotDirectionalStatic, value);
}
float SceneMaterialCore::readDirectionalStaticCoefficient() const {
    return m_material->getCoefficient(kMaterialSlotDirectionalStatic);
}
void SceneMaterialCore::writeFrictionDirection(const Vector3& value) {
    change([&](MaterialDescriptor& d) { d.frictionDirection = value; });
}
void SceneMaterialCore::readFrictionDirection(Vector3& out) const {
    MaterialDescriptor d;
    fillDescriptor(d);
    out = d.frictionDirection;
}
// A released bit in value is dropped on the way in: the conversion takes that bit from the
// material alone, so a flag write can neither set nor clear it.
void SceneMaterialCore::writeMaterialFlags(uint32_t value) {
    change([&](MaterialDescriptor& d) { d.materialFlags = value; });
}
uint32_t SceneMaterialCore::readMaterialFlags() const {
    return materialCoreRead(*m_material).flags & ~kMaterialFlagReleased;
}
void SceneMaterialCore::writeFrictionMixMode(int32_t value) {
    change([&](MaterialDescriptor& d) { d.frictionMixMode = value; });
}
int32_t SceneMaterialCore::readFrictionMixMode() const {
    return static_cast<int32_t>(materialCoreRead(*m_material).moreWords[0]);
}
void SceneMaterialCore::writeRestitutionMixMode(int32_t value) {
    change([&](MaterialDescriptor& d) { d.restitutionMixMode = value; });
}
int32_t SceneMaterialCore::readRestitutionMixMode() const {
    return static_cast<int32_t>(materialCoreRead(*m_material).moreWords[1]);
}

} // namespace vireo::physicssdk
