#pragma once
// LineComponent (class 120): the renderer of a user-given polyline drawn as a camera-facing ribbon, two
// vertices per point, from a width and a colour at each end. This is its least form: it keeps the points,
// the widths and colours of its strip parameters and the world-space switch, and knows whether it is
// drawable; building and drawing the ribbon, its bounds and its stored form are not built yet.

#include "core/containers/DynamicArray.h"
#include "math/Color.h"
#include "math/Matrix4x4.h"
#include "math/Vector.h"
#include "render/Renderer.h"

#include <cstdint>

namespace vireo {

struct CenterExtentBox;

// The input of the strip builder; each strip renderer keeps one.
struct StripParameters {
    // Where the builder writes its vertices and which box it grows (set per draw).
    void* vertexOutput = nullptr;
    CenterExtentBox* boundsOutput = nullptr;
    // Packed colours that give the strip's colours when set (the trail's); else the two colours below.
    const uint32_t* colorTable = nullptr;
    // Packed colours (bytes R, G, B, A) at the first and the last point.
    uint32_t startColor = 0;
    uint32_t endColor = 0;
    // The drawing camera's world-to-camera matrix (set per draw).
    Matrix4x4 worldToCamera{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    // Full widths at the first and the last point.
    float startWidth = 1.0f;
    float endWidth = 1.0f;
};

// Both end colours after reset: opaque white.
inline constexpr uint32_t kLineDefaultColor = 0xFFFFFFFFu;

class LineComponent : public Renderer {
public:
    static constexpr int32_t kClassId = 120;
    static constexpr char kClassName[] = "LineComponent";

    LineComponent(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    // World-space points (0, 0, 0) and (0, 0, 1), white at both ends, drawable.
    void reset() override;
    // The renderer's awake; drawable with more than one point; bounds dirty unless bit 0 of the mode is set.
    void awake(int32_t mode) override;
    // Draws nothing until the ribbon builder exists.
    void drawSubMesh(int32_t subMeshIndex) override { (void)subMeshIndex; }

    // A negative count is reported and taken as 0; new points are (0, 0, 0). Drawable with more than one
    // point; the bounds become dirty.
    void setVertexCount(int32_t count);
    // An index outside the points is reported and changes nothing; else stores the point; bounds dirty.
    void setPosition(int32_t index, const Vector3& position);
    void setUseWorldSpace(bool value);
    // Stores both widths; bounds dirty.
    void setWidths(float start, float end);
    // Stores both colours as bytes, each channel clamped to [0, 1] and rounded to 0..255.
    void setColors(const ColorRGBA& start, const ColorRGBA& end);

    // 1: the points are in world space; 0: local to the entity's transform.
    uint8_t useWorldSpace = 0;
    StripParameters parameters;
    DynamicArray<Vector3> positions;

private:
    void updateDrawable() { setVisible(positions.size() > 1); }
};

// Registers class 120 (the renderer base first when it is missing).
void registerLineComponentClass();
// The class callbacks of class 120: the registration above.
void registerLineComponentCallbacks();

} // namespace vireo
