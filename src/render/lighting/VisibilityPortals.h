#pragma once
// Two components of a scene's precomputed visibility data. A VisibilityPortal marks an opening (a door)
// that the data treats as a portal: while it is open visibility may pass through it, and closing it hides
// what lies only behind it. The renderer scene numbers the portals of the current data and keeps one
// open/closed state per portal; a portal pushes its state there whenever it changes. A VisibilityBoxVolume
// stores a box and one flag for the tool that bakes the data; the running program only loads, saves and
// resets it.

#include "math/Vector.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/Component.h"

#include <cstdint>

namespace vireo {

inline constexpr float kDefaultVolumeSize = 1.0f;

class VisibilityPortal : public Component {
public:
    static constexpr int32_t kClassId = 41;
    static constexpr char kClassName[] = "VisibilityPortal";

    VisibilityPortal(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    // The owner is resolved; a portal of the current data then pushes its effective state.
    void awake(int32_t mode) override;
    // A portal of the current data pushes "open": an inactive owner hides nothing.
    void onDeactivate(int32_t mode) override;

    // isOpen when the owner exists and is active in the hierarchy, else true.
    bool isOpenEffective() const;
    // Stores the value; a portal of the current data pushes its effective state.
    void setOpen(bool value);

    VIREO_DECLARE_OBJECT_TRANSFERS();

    Vector3 center{0.0f, 0.0f, 0.0f};
    Vector3 size{1.0f, 1.0f, 1.0f};
    // The portal's index in the current visibility data (written by the renderer scene); -1: none.
    int32_t portalIndex = -1;
    bool isOpen = true;
};

class VisibilityBoxVolume : public Component {
public:
    static constexpr int32_t kClassId = 192;
    static constexpr char kClassName[] = "VisibilityBoxVolume";

    VisibilityBoxVolume(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);
    void reset() override;

    VIREO_DECLARE_OBJECT_TRANSFERS();

    Vector3 size{0.0f, 0.0f, 0.0f};
    Vector3 center{0.0f, 0.0f, 0.0f};
    bool volumeFlag = true;
};

// Register classes 41 and 192 (class 2 first when missing).
void registerVisibilityPortalClass();
void registerVisibilityBoxVolumeClass();

} // namespace vireo
