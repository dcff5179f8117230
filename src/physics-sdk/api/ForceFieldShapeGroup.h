#pragma once
// What the scene's pair callbacks use of a force-field shape group: its overlap registry, the scene objects
// that currently overlap the group's volumes. Shape cores go in chained form (the cores of one actor, which
// answer one overlap key, share an entry); any other scene object goes in as a plain entry. Each operation
// answers whether the registry changed between empty and not: adding is true when it now holds exactly one
// entry, removing true when it is now empty (and false for an object it does not hold).

#include <cstdint>

namespace vireo::physicssdk {

class ShapeCoreInterface;
struct GroupPairObject;

class ForceFieldShapeGroup {
public:
    virtual ~ForceFieldShapeGroup() = default;
    virtual bool addOverlap(ShapeCoreInterface* shape) = 0;
    virtual bool removeOverlap(ShapeCoreInterface* shape) = 0;
    virtual bool addPlainOverlap(GroupPairObject* object) = 0;
    virtual bool removePlainOverlap(GroupPairObject* object) = 0;
};

// The scene objects that its pair callbacks hand to the task queue's group notifications. Each starts with
// its kind word; an object of kind 0 has no kind and takes no part in a group's registry.
struct GroupPairObject {
    uint32_t kind = 0;
};

inline constexpr uint32_t kGroupPairObjectNone = 0;
// The object that stands for a force-field shape group in the scene's pairs (a ShapeGroupSide).
inline constexpr uint32_t kGroupPairObjectGroupSide = 2;

struct ShapeGroupSide : GroupPairObject {
    ShapeGroupSide() { kind = kGroupPairObjectGroupSide; }
    ForceFieldShapeGroup* group = nullptr;
};

} // namespace vireo::physicssdk
