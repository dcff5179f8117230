#include "render/lighting/Light.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <cmath>

namespace vireo {

namespace {

constexpr float kLightRangeFloor = 0.0001f;
constexpr float kLightDegreesToRadians = 3.14159265358979f / 180.0f;

LightList* gLightList = nullptr;

int lightTransformChangedHandler(Object* component, int, MessageData*) {
    static_cast<Light*>(component)->onTransformChanged();
    return 0;
}

void lightClassInitialize() {
    registerLightMessageHandlers();
    createLightList();
}

void lightClassCleanup() {
    destroyLightList();
}

} // namespace

void LightShadowSettings::setDefaults() {
    *this = LightShadowSettings();
}

// ---- the light list ---------------------------------------------------------------------------------------

Light* LightList::lightOf(LightListNode* node) {
    return static_cast<Light*>(node);
}

void LightList::moveToEnd(Light* light) {
    if (light == nullptr) {
        return;
    }
    if (light->listNext != nullptr) {
        remove(light);
    }
    LightListNode* node = light;
    node->listPrev = listPrev;
    node->listNext = this;
    listPrev->listNext = node;
    listPrev = node;
}

void LightList::remove(Light* light) {
    if (light == nullptr) {
        return;
    }
    LightListNode* node = light;
    if (node->listNext != nullptr) {
        node->listPrev->listNext = node->listNext;
        node->listNext->listPrev = node->listPrev;
    }
    node->listPrev = nullptr;
    node->listNext = nullptr;
    if (cursor == light) {
        cursor = nullptr;
    }
}

void LightList::detachAll() {
    LightListNode* node = listNext;
    while (node != this) {
        LightListNode* next = node->listNext;
        node->listPrev = nullptr;
        node->listNext = nullptr;
        node = next;
    }
    listPrev = this;
    listNext = this;
    cursor = nullptr;
}

int32_t LightList::count() const {
    int32_t n = 0;
    for (const LightListNode* node = listNext; node != this; node = node->listNext) {
        ++n;
    }
    return n;
}

LightList* getLightList() {
    return gLightList;
}

void createLightList() {
    if (gLightList != nullptr) {
        return;
    }
    gLightList = VIREO_NEW(LightList, kMemLabelNewDelete);
}

void destroyLightList() {
    if (gLightList == nullptr) {
        return;
    }
    gLightList->detachAll();
    VIREO_DELETE(gLightList, kMemLabelNewDelete);
    gLightList = nullptr;
}

// ---- the component ----------------------------------------------------------------------------------------

Light::Light(MemoryLabel label, ObjectCreationMode mode) : EnableableComponent(label, mode) {
    worldToLocal.setIdentity();
    updateSpotValues();
}

Light::~Light() {
    if (LightList* list = getLightList()) {
        list->remove(this);
    }
}

Object* Light::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(Light, label, label, mode);
}

void Light::reset() {
    EnableableComponent::reset();
    shadows.setDefaults();
    color = {1.0f, 1.0f, 1.0f, 1.0f};
    cullingMask = 0xffffffffu;
    intensity = 1.0f;
    range = kDefaultLightRange;
    spotAngle = kDefaultSpotAngle;
    cookieSize = kDefaultLightRange;
    renderMode = kLightRenderAutomatic;
    bakeMode = kBakeMixed;
    type = kLightPoint;
    drawSprite = false;
    updateSpotValues();
}

void Light::onEnable() {
    if (LightList* list = getLightList()) {
        list->moveToEnd(this);
    }
    refreshDerived();
}

void Light::onDisable() {
    if (LightList* list = getLightList(); list != nullptr && listNext != nullptr) {
        list->remove(this);
    }
}

void Light::onTransformChanged() {
    refreshDerived();
}

void Light::refreshTransformValues() {
    Entity* entity = getEntity();
    auto* transform = entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
    if (transform == nullptr) {
        return;
    }
    worldPosition = transform->getWorldPosition();
    worldToLocal = transform->getWorldToLocalMatrix();
}

void Light::refreshDerived() {
    refreshTransformValues();
    updateSpotValues();
}

void Light::updateSpotValues() {
    const float h = spotAngle * 0.5f * kLightDegreesToRadians;
    spotCotangent = std::cos(h) / std::sin(h);
    spotInverseCosine = 1.0f / std::cos(h);
}

void Light::setType(int32_t value) {
    type = value;
    refreshDerived();
}

void Light::setIntensity(float value) {
    intensity = value < 0.0f ? 0.0f : (value > kMaxLightIntensity ? kMaxLightIntensity : value);
}

void Light::setRange(float value) {
    range = value > kLightRangeFloor ? value : 0.0f;
}

void Light::setSpotAngle(float value) {
    spotAngle = value < 1.0f ? 1.0f : (value > kMaxSpotAngle ? kMaxSpotAngle : value);
    updateSpotValues();
}

void Light::setRenderMode(int32_t value) {
    if (value < kLightRenderAutomatic || value > kLightRenderNotPerPixel) {
        return;
    }
    renderMode = value;
}

int32_t Light::getEffectiveBakeMode() const {
    if (type == kLightArea) {
        return kBakeOnly;
    }
    return isBaked ? bakeMode : kBakeRealtimeOnly;
}

bool Light::isUsableForRendering() const {
    if (type == kLightSpot) {
        return range >= kMinSpotSize && spotAngle >= kMinSpotSize;
    }
    if (type == kLightPoint) {
        return range >= kMinPointRange;
    }
    return true;
}

// ---- registration -----------------------------------------------------------------------------------------

void registerLightClassRecord() {
    if (findClassRecord(EnableableComponent::kClassId) == nullptr) {
        registerEnableableComponentClass();
    }
    addClassRecord(Light::kClassId, EnableableComponent::kClassId, Light::kClassName,
                   static_cast<int32_t>(sizeof(Light)), &Light::create, false);
}

void registerLightMessageHandlers() {
    registerMessageHandler(Light::kClassId, kTransformChangedMessage, lightTransformChangedHandler,
                           kMessageParameterValueKindBase);
}

void registerLightClass() {
    registerClassCallbacks(Light::kClassId, registerLightClassRecord, lightClassInitialize, nullptr,
                           lightClassCleanup);
}

} // namespace vireo
