#include "scripting/TextAsset.h"

#include "core/objects/ClassRegistry.h"
#include "scripting/ManagedRuntimeApi.h"

namespace vireo {

bool isScriptTextValidUtf8(const String& text) {
    // The runtime's UTF-8 constructor refuses malformed text; the string it makes is only a test.
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    return api.newStringFromUtf8 == nullptr || api.newStringFromUtf8(text.c_str()) != nullptr;
}

void registerTextAssetClass() {
    setTextAssetUtf8Check(isScriptTextValidUtf8);
    registerClassCallbacks(TextAsset::kClassId, registerTextAssetClassRecord, nullptr, nullptr, nullptr);
}

} // namespace vireo
