// The GUI unit's rows. Fonts: a font made by a script (named, reset and awakened, then bound to the
// script's object), its material, its character records as 52-byte script records, one character's look-up,
// the request of a text's characters and the face names of a dynamic font. Screen elements: the element
// base's hit test and screen rectangle against a camera's pixel rectangle (the screen's without a camera),
// the texture element's inset, texture, colour and border, the text element's settings (stored without a
// notification: the element lays out again when it is drawn), and the layer's hit test.

#include "scripting/bindings/GuiBindings.h"

#include "core/containers/String.h"
#include "core/memory/MemoryManager.h"
#include "gfx/shaders/Material.h"
#include "gfx/textures/Texture.h"
#include "math/Color.h"
#include "math/Rect.h"
#include "math/Vector.h"
#include "render/Camera.h"
#include "resources/BuiltinResources.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptWrappedRecords.h"
#include "scripting/ScriptWrappers.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/ShellBindingServices.h"
#include "ui/SideOffsets.h"
#include "ui/fonts/FontAsset.h"
#include "ui/gui/Utf16Text.h"
#include "ui/screen/ScreenElements.h"
#include "ui/screen/ScreenGui.h"

#include <cstdint>
#include <cstring>

namespace vireo {

namespace {

// The label of the border records handed to scripts.
constexpr MemoryLabel kMemLabelGuiBindingRecords = kMemLabelScriptHandlers;

int32_t guiBindingWrapperId(ManagedObject* wrapper) {
    return wrapper != nullptr ? getScriptWrapperInstanceId(asScriptWrapper(wrapper)) : 0;
}

ManagedClass* guiBindingEngineClass(const char* name) {
    return findManagedClass(kEngineScriptAssemblyName, kEngineScriptNamespace, name);
}

// ---- fonts ----

// The script's record of one character: the native record's first twelve words, then the flag byte in a
// word of its own.
struct CharacterInfoRecord {
    int32_t code;
    Rect uv;
    Rect vertex;
    float advance;
    int32_t size;
    int32_t style;
    int32_t flipped;
};
static_assert(sizeof(CharacterInfoRecord) == 52, "the script record has 13 words");

FontAsset* fontBindingSelf(ManagedObject* self) {
    return resolveBindingReceiver<FontAsset>(self);
}

void fontBindingCreate(ManagedObject* self, ManagedString* name) {
    auto* font =
        static_cast<FontAsset*>(produceObject(FontAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
    if (font == nullptr) {
        return;
    }
    font->reset();
    font->awake(0);
    String text;
    managedStringToString(text, name);
    font->setName(text.c_str());
    bindScriptWrapper(asScriptWrapper(self), font);
}

ManagedObject* fontBindingMaterial(ManagedObject* self) {
    return bindingWrapperResult(fontBindingSelf(self)->material.resolveChecked(Material::kClassId));
}

// The wrapper's id is stored as it is; its class is not tested.
void fontBindingSetMaterial(ManagedObject* self, ManagedObject* material) {
    const int32_t id = guiBindingWrapperId(material);
    fontBindingSelf(self)->material.instanceId = id;
}

uint8_t fontBindingHasCharacter(ManagedObject* self, int32_t character) {
    return bindingBoolResult(fontBindingSelf(self)->hasGlyph(static_cast<uint16_t>(character), 0, 0));
}

ManagedArray* fontBindingFaceNames(ManagedObject* self) {
    return stringVectorToManagedArray(fontBindingSelf(self)->faceNames);
}

void fontBindingSetFaceNames(ManagedObject* self, ManagedArray* names) {
    StringVector converted;
    const uint32_t count = names != nullptr ? managedArrayLength(names) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        String text;
        managedStringToString(text, reinterpret_cast<ManagedString*>(getManagedArrayElementRef(names, i)));
        converted.pushBack(text);
    }
    fontBindingSelf(self)->setFaceNames(converted);
}

ManagedArray* fontBindingCharacterInfo(ManagedObject* self) {
    FontAsset* font = fontBindingSelf(self);
    ManagedClass* recordClass = guiBindingEngineClass("CharacterInfo");
    const size_t count = font->glyphRecords.size();
    ManagedArray* array =
        recordClass != nullptr ? newManagedArray(recordClass, sizeof(CharacterInfoRecord), count) : nullptr;
    for (size_t i = 0; array != nullptr && i < count; ++i) {
        const GlyphRecord& glyph = font->glyphRecords[i];
        const CharacterInfoRecord record{glyph.index, glyph.uv,    glyph.vertex, glyph.advance,
                                         glyph.size,  glyph.style, glyph.flipped};
        std::memcpy(managedArrayElementAddress(array, i, sizeof(CharacterInfoRecord)), &record,
                    sizeof(record));
    }
    return array;
}

// The records replace the font's (their further word 0) and the look-up tables are built again.
void fontBindingSetCharacterInfo(ManagedObject* self, ManagedArray* records) {
    const uint32_t count = records != nullptr ? managedArrayLength(records) : 0;
    DynamicArray<GlyphRecord> converted(kMemLabelFont);
    converted.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        CharacterInfoRecord record;
        std::memcpy(&record, managedArrayElementAddress(records, i, sizeof(CharacterInfoRecord)),
                    sizeof(record));
        GlyphRecord glyph;
        glyph.index = record.code;
        glyph.uv = record.uv;
        glyph.vertex = record.vertex;
        glyph.advance = record.advance;
        glyph.size = record.size;
        glyph.style = record.style;
        glyph.frameStamp = 0;
        glyph.flipped = static_cast<uint8_t>(record.flipped);
        converted.pushBack(glyph);
    }
    FontAsset* font = fontBindingSelf(self);
    font->glyphRecords = converted;
    font->rebuildGlyphTables();
}

void fontBindingRequestCharacters(ManagedObject* self, ManagedString* text, int32_t size, int32_t style) {
    String bytes;
    managedStringToString(bytes, text);
    Utf16Text units = Utf16Text::fromUtf8(bytes.c_str());
    fontBindingSelf(self)->prepareGlyphs(units.units, static_cast<int32_t>(units.length), size, style,
                                         nullptr, 0);
    units.release();
}

// False leaves the record as it was.
uint8_t fontBindingGetCharacterInfo(ManagedObject* self, int32_t character, CharacterInfoRecord* out,
                                    int32_t size, int32_t style) {
    const uint32_t code = static_cast<uint16_t>(character);
    if (!fontBindingSelf(self)->hasGlyph(code, size, style)) {
        return bindingBoolResult(false);
    }
    out->code = static_cast<int32_t>(code);
    out->size = size;
    out->style = style;
    uint8_t flip = 0;
    fontBindingSelf(self)->lookupGlyph(code, size, style, out->vertex, out->uv, flip);
    out->flipped = flip;
    out->advance = fontBindingSelf(self)->glyphAdvance(code, size, style);
    return bindingBoolResult(true);
}

uint8_t fontBindingDynamic(ManagedObject* self) {
    return bindingBoolResult(fontBindingSelf(self)->isDynamic());
}

int32_t fontBindingFontSize(ManagedObject* self) {
    return fontBindingSelf(self)->fontSize;
}

// ---- screen elements ----

// The camera's pixel rectangle, or the screen's (from the origin) without a camera.
Rect guiBindingCameraRect(ManagedObject* camera) {
    if (auto* resolved = static_cast<Camera*>(resolveBindingArgument(camera, Camera::kClassId))) {
        return resolved->getScreenPixelRect(true);
    }
    const ShellBindingServices& shell = getShellBindingServices();
    const float width = shell.screenWidth != nullptr ? static_cast<float>(shell.screenWidth()) : 0.0f;
    const float height = shell.screenHeight != nullptr ? static_cast<float>(shell.screenHeight()) : 0.0f;
    return Rect{0.0f, 0.0f, width, height};
}

ScreenGuiElement* elementBindingSelf(ManagedObject* self) {
    return resolveBindingReceiver<ScreenGuiElement>(self);
}

uint8_t elementBindingHitTest(ManagedObject* self, const Vector2* point, ManagedObject* camera) {
    const Rect cameraRect = guiBindingCameraRect(camera);
    return bindingBoolResult(elementBindingSelf(self)->containsScreenPoint(*point, cameraRect));
}

void elementBindingScreenRect(ManagedObject* self, ManagedObject* camera, Rect* out) {
    const Rect cameraRect = guiBindingCameraRect(camera);
    *out = elementBindingSelf(self)->getScreenRect(cameraRect);
}

// ---- the texture element ----

ScreenTextureElement* textureElementBindingSelf(ManagedObject* self) {
    return resolveBindingReceiver<ScreenTextureElement>(self);
}

void textureElementBindingPixelInset(ManagedObject* self, Rect* out) {
    *out = textureElementBindingSelf(self)->pixelInset;
}

void textureElementBindingSetPixelInset(ManagedObject* self, const Rect* value) {
    textureElementBindingSelf(self)->pixelInset = *value;
}

ManagedObject* textureElementBindingTexture(ManagedObject* self) {
    return bindingWrapperResult(textureElementBindingSelf(self)->getTexture());
}

void textureElementBindingSetTexture(ManagedObject* self, ManagedObject* texture) {
    auto* resolved = static_cast<Texture*>(resolveBindingArgument(texture, Texture::kClassId));
    textureElementBindingSelf(self)->setTexture(resolved);
}

void textureElementBindingColor(ManagedObject* self, ColorRGBA* out) {
    *out = textureElementBindingSelf(self)->color;
}

void textureElementBindingSetColor(ManagedObject* self, const ColorRGBA* value) {
    textureElementBindingSelf(self)->setColor(*value);
}

// A new border record owned by a new managed object of the side-offsets class.
ManagedObject* textureElementBindingBorder(ManagedObject* self) {
    ScreenTextureElement* element = textureElementBindingSelf(self);
    ManagedClass* offsetsClass = guiBindingEngineClass("SideOffsets");
    ManagedObject* wrapper = offsetsClass != nullptr ? newManagedObject(offsetsClass) : nullptr;
    if (wrapper == nullptr) {
        return nullptr;
    }
    auto* record = VIREO_NEW(SideOffsets, kMemLabelGuiBindingRecords);
    record->left = element->borderLeft;
    record->right = element->borderRight;
    record->top = element->borderTop;
    record->bottom = element->borderBottom;
    setWrappedRecord(wrapper, record);
    return wrapper;
}

constexpr char kBorderRecordGoneText[] = "The border is null or its record has been released";

// Each side is copied after the handle is checked again and the receiver resolved again.
void textureElementBindingSetBorder(ManagedObject* self, ManagedObject* border) {
    int32_t SideOffsets::*const sides[4] = {&SideOffsets::left, &SideOffsets::right, &SideOffsets::top,
                                            &SideOffsets::bottom};
    int32_t ScreenTextureElement::*const targets[4] = {
        &ScreenTextureElement::borderLeft, &ScreenTextureElement::borderRight,
        &ScreenTextureElement::borderTop, &ScreenTextureElement::borderBottom};
    for (int side = 0; side < 4; ++side) {
        SideOffsets* record = border != nullptr ? getWrappedRecord<SideOffsets>(border) : nullptr;
        if (record == nullptr) {
            raiseNullReferenceErrorWithMessage(kBorderRecordGoneText);
        }
        textureElementBindingSelf(self)->*targets[side] = record->*sides[side];
    }
}

// ---- the text element ----

ScreenTextElement* textElementBindingSelf(ManagedObject* self) {
    return resolveBindingReceiver<ScreenTextElement>(self);
}

ManagedString* textElementBindingText(ManagedObject* self) {
    const String& text = textElementBindingSelf(self)->text;
    return newManagedStringUtf8(text.data(), static_cast<uint32_t>(text.size()));
}

void textElementBindingSetText(ManagedObject* self, ManagedString* value) {
    String text;
    managedStringToString(text, value);
    textElementBindingSelf(self)->text = text;
}

// The element's effective material (its own, else its font's, else the built-in font material) as an
// instance the element owns; stored as its material when it is new.
ManagedObject* textElementBindingMaterial(ManagedObject* self) {
    ScreenTextElement* element = textElementBindingSelf(self);
    Material* effective = static_cast<Material*>(element->material.resolveChecked(Material::kClassId));
    if (effective == nullptr) {
        if (FontAsset* font = element->getFont()) {
            effective = static_cast<Material*>(font->material.resolveChecked(Material::kClassId));
        }
    }
    if (effective == nullptr) {
        if (const BuiltinResourceIndex* index = getBuiltinResourceIndex()) {
            Object* found = index->find(Material::kClassId, kBuiltinFontResourceName);
            effective = found != nullptr ? static_cast<Material*>(found) : nullptr;
        }
    }
    if (effective == nullptr) {
        return nullptr;
    }
    Material* owned = Material::instantiateForOwner(effective, element, false);
    if (owned != nullptr && owned != effective) {
        element->material.instanceId = owned->getInstanceId();
    }
    return bindingWrapperResult(owned);
}

void textElementBindingSetMaterial(ManagedObject* self, ManagedObject* material) {
    auto* resolved = static_cast<Material*>(resolveBindingArgument(material, Material::kClassId));
    textElementBindingSelf(self)->material.instanceId = resolved != nullptr ? resolved->getInstanceId() : 0;
}

void textElementBindingPixelOffset(ManagedObject* self, Vector2* out) {
    *out = textElementBindingSelf(self)->screenShift;
}

void textElementBindingSetPixelOffset(ManagedObject* self, const Vector2* value) {
    textElementBindingSelf(self)->screenShift = *value;
}

ManagedObject* textElementBindingFont(ManagedObject* self) {
    return bindingWrapperResult(textElementBindingSelf(self)->getFont());
}

void textElementBindingSetFont(ManagedObject* self, ManagedObject* font) {
    const int32_t id = guiBindingWrapperId(font);
    textElementBindingSelf(self)->setFont(id);
}

template <int16_t ScreenTextElement::*Field> int32_t textElementBindingReadShort(ManagedObject* self) {
    return textElementBindingSelf(self)->*Field;
}

template <int16_t ScreenTextElement::*Field>
void textElementBindingWriteShort(ManagedObject* self, int32_t value) {
    textElementBindingSelf(self)->*Field = static_cast<int16_t>(value);
}

template <typename T, T ScreenTextElement::*Field> T textElementBindingRead(ManagedObject* self) {
    return textElementBindingSelf(self)->*Field;
}

template <typename T, T ScreenTextElement::*Field>
void textElementBindingWrite(ManagedObject* self, T value) {
    textElementBindingSelf(self)->*Field = value;
}

uint8_t textElementBindingRichText(ManagedObject* self) {
    return bindingBoolResult(textElementBindingSelf(self)->markupEnabled != 0);
}

void textElementBindingSetRichText(ManagedObject* self, uint32_t value) {
    const bool on = bindingBoolArgument(value);
    textElementBindingSelf(self)->markupEnabled = on ? 1 : 0;
}

void textElementBindingColor(ManagedObject* self, ColorRGBA* out) {
    const ColorRGBA32 bytes = ColorRGBA32::fromWord(textElementBindingSelf(self)->color);
    *out = ColorRGBA{bytes.r / 255.0f, bytes.g / 255.0f, bytes.b / 255.0f, bytes.a / 255.0f};
}

// The colour is packed before the receiver is resolved.
void textElementBindingSetColor(ManagedObject* self, const ColorRGBA* value) {
    const uint32_t packed = ColorRGBA32::fromColor(*value).toWord();
    textElementBindingSelf(self)->color = packed;
}

// ---- the layer ----

ManagedObject* layerBindingHitTest(ManagedObject* self, const Vector2* point) {
    return bindingWrapperResult(resolveBindingReceiver<ScreenGuiLayer>(self)->hitTest(*point));
}

#define VIREO_GUI_BINDING(name, ...)                                                                         \
    { "VireoEngine." name, reinterpret_cast<const void*>(&__VA_ARGS__) }

const BindingEntry kGuiBindingRows[] = {
    VIREO_GUI_BINDING("Font::CreateFont", fontBindingCreate),
    VIREO_GUI_BINDING("Font::get_Material", fontBindingMaterial),
    VIREO_GUI_BINDING("Font::set_Material", fontBindingSetMaterial),
    VIREO_GUI_BINDING("Font::HasCharacter", fontBindingHasCharacter),
    VIREO_GUI_BINDING("Font::get_FontNames", fontBindingFaceNames),
    VIREO_GUI_BINDING("Font::get_CharacterInfo", fontBindingCharacterInfo),
    VIREO_GUI_BINDING("Font::set_CharacterInfo", fontBindingSetCharacterInfo),
    VIREO_GUI_BINDING("Font::RequestCharacters", fontBindingRequestCharacters),
    VIREO_GUI_BINDING("Font::GetCharacterInfo", fontBindingGetCharacterInfo),
    VIREO_GUI_BINDING("Font::get_Dynamic", fontBindingDynamic),
    VIREO_GUI_BINDING("Font::get_FontSize", fontBindingFontSize),
    VIREO_GUI_BINDING("ScreenGuiElement::HitTestByRef", elementBindingHitTest),
    VIREO_GUI_BINDING("ScreenGuiElement::GetScreenRectByRef", elementBindingScreenRect),
    VIREO_GUI_BINDING("ScreenTextureElement::ReadPixelInsetByRef", textureElementBindingPixelInset),
    VIREO_GUI_BINDING("ScreenTextureElement::WritePixelInsetByRef", textureElementBindingSetPixelInset),
    VIREO_GUI_BINDING("ScreenTextureElement::get_Texture", textureElementBindingTexture),
    VIREO_GUI_BINDING("ScreenTextureElement::set_Texture", textureElementBindingSetTexture),
    VIREO_GUI_BINDING("ScreenTextureElement::ReadColorByRef", textureElementBindingColor),
    VIREO_GUI_BINDING("ScreenTextureElement::WriteColorByRef", textureElementBindingSetColor),
    VIREO_GUI_BINDING("ScreenTextureElement::get_Border", textureElementBindingBorder),
    VIREO_GUI_BINDING("ScreenTextureElement::set_Border", textureElementBindingSetBorder),
    VIREO_GUI_BINDING("ScreenTextElement::get_Text", textElementBindingText),
    VIREO_GUI_BINDING("ScreenTextElement::set_Text", textElementBindingSetText),
    VIREO_GUI_BINDING("ScreenTextElement::get_Material", textElementBindingMaterial),
    VIREO_GUI_BINDING("ScreenTextElement::set_Material", textElementBindingSetMaterial),
    VIREO_GUI_BINDING("ScreenTextElement::ReadPixelOffsetByRef", textElementBindingPixelOffset),
    VIREO_GUI_BINDING("ScreenTextElement::WritePixelOffsetByRef", textElementBindingSetPixelOffset),
    VIREO_GUI_BINDING("ScreenTextElement::get_Font", textElementBindingFont),
    VIREO_GUI_BINDING("ScreenTextElement::set_Font", textElementBindingSetFont),
    VIREO_GUI_BINDING("ScreenTextElement::get_Alignment",
                      textElementBindingReadShort<&ScreenTextElement::alignment>),
    VIREO_GUI_BINDING("ScreenTextElement::set_Alignment",
                      textElementBindingWriteShort<&ScreenTextElement::alignment>),
    VIREO_GUI_BINDING("ScreenTextElement::get_Anchor",
                      textElementBindingReadShort<&ScreenTextElement::anchor>),
    VIREO_GUI_BINDING("ScreenTextElement::set_Anchor",
                      textElementBindingWriteShort<&ScreenTextElement::anchor>),
    VIREO_GUI_BINDING("ScreenTextElement::get_LineSpacing",
                      textElementBindingRead<float, &ScreenTextElement::lineSpacing>),
    VIREO_GUI_BINDING("ScreenTextElement::set_LineSpacing",
                      textElementBindingWrite<float, &ScreenTextElement::lineSpacing>),
    VIREO_GUI_BINDING("ScreenTextElement::get_TabSize",
                      textElementBindingRead<float, &ScreenTextElement::tabWidth>),
    VIREO_GUI_BINDING("ScreenTextElement::set_TabSize",
                      textElementBindingWrite<float, &ScreenTextElement::tabWidth>),
    VIREO_GUI_BINDING("ScreenTextElement::get_FontSize",
                      textElementBindingRead<int32_t, &ScreenTextElement::fontSize>),
    VIREO_GUI_BINDING("ScreenTextElement::set_FontSize",
                      textElementBindingWrite<int32_t, &ScreenTextElement::fontSize>),
    VIREO_GUI_BINDING("ScreenTextElement::get_FontStyle",
                      textElementBindingRead<int32_t, &ScreenTextElement::glyphStyle>),
    VIREO_GUI_BINDING("ScreenTextElement::set_FontStyle",
                      textElementBindingWrite<int32_t, &ScreenTextElement::glyphStyle>),
    VIREO_GUI_BINDING("ScreenTextElement::get_RichText", textElementBindingRichText),
    VIREO_GUI_BINDING("ScreenTextElement::set_RichText", textElementBindingSetRichText),
    VIREO_GUI_BINDING("ScreenTextElement::ReadColorByRef", textElementBindingColor),
    VIREO_GUI_BINDING("ScreenTextElement::WriteColorByRef", textElementBindingSetColor),
    VIREO_GUI_BINDING("ScreenGuiLayer::HitTestByRef", layerBindingHitTest),
    VIREO_GUI_BINDING("Font::set_FontNames", fontBindingSetFaceNames),
};

#undef VIREO_GUI_BINDING

} // namespace

void registerGuiBindings() {
    registerBindingRows<kGuiBindingRows>();
}

} // namespace vireo
