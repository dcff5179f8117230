#pragma once
// The registry of custom animation bindings: a class that animation curves can drive through attributes of
// its own (a skinned renderer's blend-shape weights, a script component's enabled flag) registers a handler
// for its class id and a binding kind; the animation code asks the handler to parse curve attribute names,
// bind them on an object, and read and write the bound values. The registry owns nothing: each class
// creates its handler at class initialisation and unregisters and frees it at class clean-up.

#include "core/containers/String.h"

#include <cstdint>
#include <map>

namespace vireo {

class Object;

// Value kinds a bound attribute reports.
inline constexpr int32_t kAnimationValueBool = 100001;
inline constexpr int32_t kAnimationValueFloat = 100002;

// One bound attribute: the object and the handler's index of the attribute on it.
struct AnimationBoundAttribute {
    Object* target = nullptr;
    int32_t index = -1;
};

class AnimationBindingHandler {
public:
    virtual ~AnimationBindingHandler() = default;
    // The attribute (a hash of the handler's choosing) of a curve's attribute name; false when the name is
    // not one of the handler's.
    virtual bool parseAttributeName(const char* name, bool isReference, uint32_t& attribute) = 0;
    // Binds the attribute on the object: its value kind, with the handler's index in outIndex; -1 when the
    // object has no such attribute.
    virtual int32_t bindAttribute(Object& object, uint32_t attribute, int32_t& outIndex) = 0;
    virtual float getValue(const AnimationBoundAttribute& binding) = 0;
    virtual void setValue(const AnimationBoundAttribute& binding, float value) = 0;
    // The attribute name of an index of the object, and of an index path; empty when there is none.
    virtual String getAttributeName(Object& object, int32_t index) = 0;
    virtual String getAttributeNameFromIndexPath(Object& object, const char* path) = 0;
};

class AnimationBindingRegistry {
public:
    // Replaces an earlier handler of the class and kind; null removes it.
    void registerCustomBinding(int32_t classId, int32_t bindingKind, AnimationBindingHandler* handler);
    // The handler of the class and kind, or null.
    AnimationBindingHandler* findCustomBinding(int32_t classId, int32_t bindingKind) const;

private:
    std::map<int64_t, AnimationBindingHandler*> handlers;
};

// The process-wide registry.
AnimationBindingRegistry& getAnimationBindingRegistry();

} // namespace vireo
