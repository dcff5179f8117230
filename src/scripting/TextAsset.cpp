#include "scripting/TextAsset.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "scripting/ManagedRuntimeApi.h"
#include "serialize/StringTransfers.h"

namespace vireo {

TextAsset::TextAsset(MemoryLabel label, ObjectCreationMode mode) : NamedAsset(label, mode) {}

TextAsset::~TextAsset() = default;

bool TextAsset::setScriptText(const String& source, bool keepInvalid) {
    text = source;
    // The runtime's UTF-8 constructor refuses malformed text; the string it makes is only a test.
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    const bool valid = api.newStringFromUtf8 == nullptr || api.newStringFromUtf8(source.c_str()) != nullptr;
    if (!valid && !keepInvalid) {
        String ascii;
        ascii.reserve(source.size());
        for (size_t i = 0; i < source.size(); ++i) {
            const unsigned char byte = static_cast<unsigned char>(source.c_str()[i]);
            if (byte < 0x7f) {
                ascii.push_back(static_cast<char>(byte));
            }
        }
        text = ascii;
    }
    return true;
}

const String& TextAsset::emptyText() {
    static const String empty;
    return empty;
}

template <typename Kind> void TextAsset::transfer(Kind& kind) {
    NamedAsset::transfer(kind);
    transferStringField(kind, text, kTextAssetTextFieldName);
    transferStringField(kind, path, kTextAssetPathFieldName);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(TextAsset, TextAsset::kClassName);

Object* createTextAssetObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(TextAsset, label, label, mode);
}

namespace {

void textAssetRegisterClass() {
    if (findClassRecord(NamedAsset::kClassId) == nullptr) {
        registerNamedAssetClass();
    }
    addClassRecord(TextAsset::kClassId, NamedAsset::kClassId, TextAsset::kClassName,
                   static_cast<int32_t>(sizeof(TextAsset)), createTextAssetObject, false);
}

} // namespace

void registerTextAssetClass() {
    registerClassCallbacks(TextAsset::kClassId, textAssetRegisterClass, nullptr, nullptr, nullptr);
}

} // namespace vireo
