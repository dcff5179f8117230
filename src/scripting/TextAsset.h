#pragma once
// The text asset as scripting sees it: the class itself lives in the world (shaders derive from it too); the
// scripting library gives it the managed runtime's UTF-8 check and registers its class callbacks.

#include "world/TextAsset.h"

namespace vireo {

// The runtime's word on a script text: its UTF-8 string constructor accepts it (every text while the
// runtime is not bound). Installed into the text asset when the runtime library loads.
bool isScriptTextValidUtf8(const String& text);

void registerTextAssetClass();

} // namespace vireo
