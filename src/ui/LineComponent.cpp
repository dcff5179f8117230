#include "ui/LineComponent.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/strings/StringHelpers.h"

namespace vireo {

LineComponent::LineComponent(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererKindLine, label, mode), positions(label) {
    // Not drawable until it holds two points.
    visible = 0;
}

Object* LineComponent::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(LineComponent, label, label, mode);
}

void LineComponent::reset() {
    Renderer::reset();
    useWorldSpace = 1;
    positions.clear();
    positions.pushBack(Vector3{0.0f, 0.0f, 0.0f});
    positions.pushBack(Vector3{0.0f, 0.0f, 1.0f});
    parameters.startColor = kLineDefaultColor;
    parameters.endColor = kLineDefaultColor;
    visible = 1;
}

void LineComponent::awake(int32_t mode) {
    Renderer::awake(mode);
    updateDrawable();
    if ((mode & kAwakeLoadedOnMainThread) == 0) {
        markBoundsDirty();
    }
}

void LineComponent::setVertexCount(int32_t count) {
    setInSceneList(true);
    if (count < 0) {
        VIREO_REPORT_ERROR(
            formatTempString("LineComponent.SetVertexCount: the count %d is negative; 0 is used", count)
                .c_str());
        count = 0;
    }
    const size_t before = positions.size();
    positions.resize(static_cast<size_t>(count));
    for (size_t i = before; i < positions.size(); ++i) {
        positions[i] = Vector3{0.0f, 0.0f, 0.0f};
    }
    updateDrawable();
    markBoundsDirty();
}

void LineComponent::setPosition(int32_t index, const Vector3& position) {
    setInSceneList(true);
    if (index < 0 || static_cast<size_t>(index) >= positions.size()) {
        VIREO_REPORT_ERROR(
            formatTempString("LineComponent.SetPosition: the index %d is outside the %d points", index,
                             static_cast<int>(positions.size()))
                .c_str());
        return;
    }
    positions[static_cast<size_t>(index)] = position;
    markBoundsDirty();
}

void LineComponent::setUseWorldSpace(bool value) {
    useWorldSpace = value ? 1 : 0;
    setInSceneList(true);
    markBoundsDirty();
}

void LineComponent::setWidths(float start, float end) {
    parameters.startWidth = start;
    parameters.endWidth = end;
    markBoundsDirty();
}

void LineComponent::setColors(const ColorRGBA& start, const ColorRGBA& end) {
    parameters.startColor = ColorRGBA32::fromColor(start).toWord();
    parameters.endColor = ColorRGBA32::fromColor(end).toWord();
}

void registerLineComponentClass() {
    if (findClassRecord(Renderer::kClassId) == nullptr) {
        registerRendererClass();
    }
    addClassRecord(LineComponent::kClassId, Renderer::kClassId, LineComponent::kClassName,
                   static_cast<int32_t>(sizeof(LineComponent)), &LineComponent::create, false);
}

void registerLineComponentCallbacks() {
    registerClassCallbacks(LineComponent::kClassId, registerLineComponentClass, nullptr, nullptr, nullptr);
}

} // namespace vireo
