#pragma once
// ContentObject: the common base of entities, components and named assets. It adds no fields; it fixes
// the class tree.

#include "core/objects/Object.h"

namespace vireo {

class ContentObject : public Object {
public:
    static constexpr int32_t kClassId = 18;
    static constexpr char kClassName[] = "ContentObject";

    ContentObject(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    int32_t getClassId() const override { return kClassId; }
    template <typename Kind> void transfer(Kind& kind) { Object::transfer(kind); }
};

Object* createContentObjectObject(MemoryLabel label, ObjectCreationMode mode);
// Registers class 18 (and class 0 first when it is missing).
void registerContentObjectClass();

} // namespace vireo
