// Control contents converted from script content objects, and the texture cast scripts use for images.

#include "ui/gui/ControlContent.h"

#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/Object.h"
#include "core/objects/ObjectReference.h"
#include "gfx/textures/Texture.h"
#include "scripting/ScriptWrappers.h"

namespace vireo {

namespace {

// Turns a script's content object into the form the controls draw from, with borrowed text and the
// image reduced to an instance id that resolveTexture can turn back into an object. The one
// temporary below is shared by every getTemporaryControlContent call, so a second conversion
// overwrites what the first returned.
ControlContent g_temporaryControlContent;

} // namespace

Object* resolveTexture(int32_t instanceId) {
    Object* object = ObjectReference::resolve(instanceId);
    if (object == nullptr || !isDerivedFrom(object->getClassId(), Texture::kClassId)) {
        return nullptr;
    }
    return object;
}

void convertControlContent(const ScriptControlContent* content, ControlContent& out) {
    if (content == nullptr) {
        VIREO_REPORT_ERROR("A GUI content is null");
        // out may be the reused temporary, so the units borrowed for an earlier content are let go
        // here.
        out.text.release();
        out.tooltip.release();
        out.image = 0;
        return;
    }
    out.text.borrowManaged(content->text);
    out.tooltip.borrowManaged(content->tooltip);
    // Cleared before the early return, or a reused out would keep the previous control's image.
    out.image = 0;
    if (content->image == nullptr) {
        return;
    }
    const ScriptWrapper* wrapper = asScriptWrapper(content->image);
    if (wrapper->cachedObject != nullptr) {
        out.image = wrapper->cachedObject->getInstanceId();
        return;
    }
    // An id that resolves to nothing, or to an object of another class, leaves the image at 0.
    if (Object* texture = resolveTexture(wrapper->instanceId)) {
        out.image = texture->getInstanceId();
    }
}

ControlContent& getTemporaryControlContent(const ScriptControlContent* content) {
    convertControlContent(content, g_temporaryControlContent);
    return g_temporaryControlContent;
}

} // namespace vireo
