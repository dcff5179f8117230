#pragma once
// ControlContent: what an immediate-mode control shows: its text, its tooltip and an image. Scripts hand
// a content object (text, image wrapper, tooltip, in that order after the object header); the conversion
// borrows the script strings' units rather than copying them, so a converted content is valid while the
// script strings are.

#include "ui/gui/Utf16Text.h"

#include <cstdint>

namespace vireo {

class Object;
struct ManagedObject;
struct ManagedString;

struct ControlContent {
    Utf16Text text;
    Utf16Text tooltip;
    int32_t image = 0; // instance id of the image, 0 none
};

// The script content object's layout after the runtime's object header.
struct ScriptControlContent {
    void* runtimeHeader[2];
    ManagedString* text;
    ManagedObject* image; // a script wrapper of a texture, or null
    ManagedString* tooltip;
};

// Converts a script content object into out. A null content is reported and gives empty texts and no
// image. The image is the wrapper's cached native object's id when it caches one (its class is not
// checked), else the wrapper's id when it names a texture, else 0.
void convertControlContent(const ScriptControlContent* content, ControlContent& out);
// Converts into the one process-wide temporary content and returns it; valid until the next conversion.
ControlContent& getTemporaryControlContent(const ScriptControlContent* content);
// The object of the instance id when its class derives from Texture (class 27); else null.
Object* resolveTexture(int32_t instanceId);

} // namespace vireo
