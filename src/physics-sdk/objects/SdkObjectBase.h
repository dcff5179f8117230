#pragma once
// The small base that many objects of the scene interface carry, often as a second base: a virtual
// destructor and two pointer-sized members that the constructor clears and the derived object fills (a
// volume shape keeps its group's mutex and user word there). Destroying it through a base pointer runs the
// derived destructor; the object's memory is the deriving object's.

namespace vireo::physicssdk {

class PhysicsMutex;

class SdkObjectBase {
public:
    SdkObjectBase() = default;
    virtual ~SdkObjectBase() = default;
    SdkObjectBase(const SdkObjectBase&) = delete;
    SdkObjectBase& operator=(const SdkObjectBase&) = delete;

    PhysicsMutex* mutex = nullptr;
    void* userData = nullptr;
};

} // namespace vireo::physicssdk
