/*
 * Implements the two text asset classes: their text assignment, stored fields and class
 * registration. Script text passes through an installable UTF-8 check that decides whether it is
 * kept whole or reduced to plain bytes. Each class transfers its base's fields before its own and
 * makes sure its base class is registered first.
 */
#include "world/TextAsset.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "serialize/StringTransfers.h"

namespace vireo {

namespace {

TextAssetUtf8Check g_textAssetUtf8Check = nullptr;

} // namespace

void setTextAssetUtf8Check(TextAssetUtf8Check check) {
    g_textAssetUtf8Check = check;
}

TextAsset::TextAsset(MemoryLabel label, ObjectCreationMode mode) : NamedAsset(label, mode) {}

TextAsset::~TextAsset() = default;

// The source is assigned whole first and replaced only when the check rejects it and keepInvalid
// is false. The result is true in either case, so it does not tell whether bytes were dropped.
bool TextAsset::setScriptText(const String& source, bool keepInvalid) {
    text = source;
    const bool valid = g_textAssetUtf8Check == nullptr || g_textAssetUtf8Check(source);
    if (!valid && !keepInvalid) {
        String ascii;
        ascii.reserve(source.size());
        for (size_t i = 0; i < source.size(); ++i) {
            const unsigned char byte = static_cast<unsigned char>(source.c_str()[i]);
            // Multi-byte UTF-8 sequences consist of bytes from 0x80 up, so they vanish entirely:
            // the bytes 63 61 66 C3 A9 keep only 63 61 66. The byte 0x7F is dropped too.
            if (byte < 0x7f) {
                ascii.push_back(static_cast<char>(byte));
            }
        }
        text = ascii;
    }
    return true;
}

const String& TextAsset::emptyText() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const String empty;
    return empty;
}

template <typename Kind> void TextAsset::transfer(Kind& kind) {
    NamedAsset::transfer(kind);
    // The text is transferred before the path, the reverse of the members' declaration order.
    transferStringField(kind, text, kTextAssetTextFieldName);
    transferStringField(kind, path, kTextAssetPathFieldName);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(TextAsset, TextAsset::kClassName);

Object* createTextAssetObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(TextAsset, label, label, mode);
}

void registerTextAssetClassRecord() {
    if (findClassRecord(TextAsset::kClassId) != nullptr) {
        return;
    }
    if (findClassRecord(NamedAsset::kClassId) == nullptr) {
        registerNamedAssetClass();
    }
    addClassRecord(TextAsset::kClassId, NamedAsset::kClassId, TextAsset::kClassName,
                   static_cast<int32_t>(sizeof(TextAsset)), createTextAssetObject, false);
}

// ---- the text asset with two notes ----

NamedTextAsset::NamedTextAsset(MemoryLabel label, ObjectCreationMode mode) : TextAsset(label, mode) {}

NamedTextAsset::~NamedTextAsset() = default;

template <typename Kind> void NamedTextAsset::transfer(Kind& kind) {
    TextAsset::transfer(kind);
    transferStringField(kind, firstNote, kNamedTextAssetFirstNoteFieldName);
    transferStringField(kind, secondNote, kNamedTextAssetSecondNoteFieldName);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(NamedTextAsset, NamedTextAsset::kClassName);

Object* createNamedTextAssetObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(NamedTextAsset, label, label, mode);
}

void registerNamedTextAssetClass() {
    // Returns early when TextAsset is registered already, so either class may be registered first.
    registerTextAssetClassRecord();
    addClassRecord(NamedTextAsset::kClassId, TextAsset::kClassId, NamedTextAsset::kClassName,
                   static_cast<int32_t>(sizeof(NamedTextAsset)), createNamedTextAssetObject, false);
}

} // namespace vireo
