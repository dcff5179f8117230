#pragma once
// What a scene core asks of its cloths. The cloth registry lives a layer above the scene core and makes
// itself the scene core's client: the scene core steps the cloths at the end of every sub-step of a
// positive length, has them publish at the fetch and tells them of every shape it releases.

namespace vireo::physicssdk {

class ShapeCore;

class SceneClothClient {
public:
    virtual void stepCloths(float dt) = 0;
    virtual void publishCloths() = 0;
    virtual void clothShapeReleased(ShapeCore* shape) = 0;

protected:
    ~SceneClothClient() = default;
};

} // namespace vireo::physicssdk
