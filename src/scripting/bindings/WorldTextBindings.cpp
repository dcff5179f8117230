// The world-space text and the line renderer as scripts reach them: the text with its layout settings (each
// setter rebuilds the text's mesh only when the value changes) and the line's widths, colours, points and
// space. Script colours are packed to bytes, each channel clamped to [0, 1] and rounded, before the receiver
// is resolved.

#include "scripting/bindings/WorldTextBindings.h"

#include "core/containers/String.h"
#include "math/Color.h"
#include "math/Vector.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptWrappers.h"
#include "scripting/bindings/BindingFramework.h"
#include "ui/LineComponent.h"
#include "ui/WorldTextComponent.h"

#include <cstdint>

namespace vireo {

namespace {

// The instance id a wrapper carries, 0 for a null wrapper; the object is not resolved.
int32_t textLineBindingWrapperId(ManagedObject* wrapper) {
    // Reads the id from the wrapper alone, so it also works for a wrapper whose native object is
    // gone. Passing null is how a script clears the font: the component then gets id 0.
    return wrapper != nullptr ? getScriptWrapperInstanceId(asScriptWrapper(wrapper)) : 0;
}

// ---- the line renderer ----

LineComponent* lineBindingSelf(ManagedObject* self) {
    // The line bindings use the result without a test, so a receiver that cannot be resolved has
    // to be dealt with inside resolveBindingReceiver.
    return resolveBindingReceiver<LineComponent>(self);
}

void lineBindingSetWidths(ManagedObject* self, float start, float end) {
    lineBindingSelf(self)->setWidths(start, end);
}

// Colours come by pointer, matching the ByRef name in the table, and both go to the component in
// one call.
void lineBindingSetColors(ManagedObject* self, const ColorRGBA* start, const ColorRGBA* end) {
    lineBindingSelf(self)->setColors(*start, *end);
}

void lineBindingSetVertexCount(ManagedObject* self, int32_t count) {
    lineBindingSelf(self)->setVertexCount(count);
}

// The index is passed on as the script gave it, so any range rule is up to the component. The
// point arrives by pointer, like the colours.
void lineBindingSetPosition(ManagedObject* self, int32_t index, const Vector3* position) {
    lineBindingSelf(self)->setPosition(index, *position);
}

uint8_t lineBindingUseWorldSpace(ManagedObject* self) {
    // The field is compared with 0 first, so any nonzero value is told to the script as true.
    return bindingBoolResult(lineBindingSelf(self)->useWorldSpace != 0);
}

// A managed bool arrives as a 32-bit argument and is turned into a C++ bool before it reaches the
// component.
void lineBindingSetUseWorldSpace(ManagedObject* self, uint32_t value) {
    lineBindingSelf(self)->setUseWorldSpace(bindingBoolArgument(value));
}

// ---- world-space text ----

WorldTextComponent* worldTextBindingSelf(ManagedObject* self) {
    return resolveBindingReceiver<WorldTextComponent>(self);
}

ManagedString* worldTextBindingText(ManagedObject* self) {
    // Bound by reference, so the component's string is not copied before the managed one is made
    // from it.
    const String& text = worldTextBindingSelf(self)->text;
    return newManagedStringUtf8(text.data(), static_cast<uint32_t>(text.size()));
}

void worldTextBindingSetText(ManagedObject* self, ManagedString* value) {
    // The managed text is converted before the receiver is resolved. The local string must outlive
    // the setter call, which sees only a view of it.
    String text;
    managedStringToString(text, value);
    worldTextBindingSelf(self)->setText(text.view());
}

ManagedObject* worldTextBindingFont(ManagedObject* self) {
    return bindingWrapperResult(worldTextBindingSelf(self)->getFont());
}

// The wrapper's id is stored as it is; the font is looked up (and its class tested) when it is used.
void worldTextBindingSetFont(ManagedObject* self, ManagedObject* font) {
    // Taken before the receiver is resolved. No check is made here that the object is a font, so a
    // wrong object shows only when the text looks its font up.
    const int32_t id = textLineBindingWrapperId(font);
    worldTextBindingSelf(self)->setFont(id);
}

// The member pointer is a template argument, so each field gets a function of its own whose
// address can stand in the table. T must be the field's exact type: a 16-bit field does not fit
// the int32_t form, hence the separate reader below.
template <typename T, T WorldTextComponent::*Field> T worldTextBindingRead(ManagedObject* self) {
    return worldTextBindingSelf(self)->*Field;
}

// The 16-bit fields read sign-extended.
template <int16_t WorldTextComponent::*Field> int32_t worldTextBindingReadShort(ManagedObject* self) {
    // The return type widens the value with its sign: stored bits 0xFFFF reach the script as -1,
    // not 65535.
    return worldTextBindingSelf(self)->*Field;
}

// Like the setters after it, goes through the component's method and not straight to the field, as
// the method decides whether the mesh is rebuilt.
void worldTextBindingSetFontSize(ManagedObject* self, int32_t value) {
    worldTextBindingSelf(self)->setFontSize(value);
}

void worldTextBindingSetFontStyle(ManagedObject* self, int32_t value) {
    worldTextBindingSelf(self)->setFontStyle(value);
}

void worldTextBindingSetOffsetZ(ManagedObject* self, float value) {
    worldTextBindingSelf(self)->setOffsetZ(value);
}

// The 16-bit fields keep the low 16 bits of the value.
void worldTextBindingSetAlignment(ManagedObject* self, int32_t value) {
    // Narrowed before the component compares it with its current value: 65537 arrives as 1, so
    // setting it on a text whose alignment is already 1 is no change.
    worldTextBindingSelf(self)->setAlignment(static_cast<int16_t>(value));
}

void worldTextBindingSetAnchor(ManagedObject* self, int32_t value) {
    // Values beyond 16 bits wrap and do not clamp: 70000 arrives as 4464, and 40000 as -25536.
    worldTextBindingSelf(self)->setAnchor(static_cast<int16_t>(value));
}

void worldTextBindingSetCharacterSize(ManagedObject* self, float value) {
    worldTextBindingSelf(self)->setCharacterSize(value);
}

void worldTextBindingSetLineSpacing(ManagedObject* self, float value) {
    worldTextBindingSelf(self)->setLineSpacing(value);
}

void worldTextBindingSetTabSize(ManagedObject* self, float value) {
    worldTextBindingSelf(self)->setTabSize(value);
}

uint8_t worldTextBindingRichText(ManagedObject* self) {
    // Scripts know this setting as rich text while the component's field is markupEnabled; as with
    // the line's flag, any nonzero value reads as true.
    return bindingBoolResult(worldTextBindingSelf(self)->markupEnabled != 0);
}

void worldTextBindingSetRichText(ManagedObject* self, uint32_t value) {
    worldTextBindingSelf(self)->setRichText(bindingBoolArgument(value));
}

void worldTextBindingColor(ManagedObject* self, ColorRGBA* out) {
    // Unpacks the stored word into bytes and scales each to [0, 1], so a script may not read back
    // exactly what it wrote: 0.25 is stored as 64 and read as about 0.251, and 1.5 is read as 1.
    const ColorRGBA32 bytes = ColorRGBA32::fromWord(worldTextBindingSelf(self)->color);
    *out = ColorRGBA{bytes.r / 255.0f, bytes.g / 255.0f, bytes.b / 255.0f, bytes.a / 255.0f};
}

// The colour is packed before the receiver is resolved.
void worldTextBindingSetColor(ManagedObject* self, const ColorRGBA* value) {
    // The component compares packed words, so colours that round to the same bytes are equal to
    // it: red 0.25 and red 0.251 both pack to 64, and going from one to the other rebuilds
    // nothing.
    const uint32_t packed = ColorRGBA32::fromColor(*value).toWord();
    worldTextBindingSelf(self)->setColor(packed);
}

// Variadic: a template's argument list holds commas.
#define VIREO_TEXT_LINE_BINDING(name, ...)                                                                   \
    { "VireoEngine." name, reinterpret_cast<const void*>(&__VA_ARGS__) }

// Each row holds a name and its function side by side, and the macro puts the engine's namespace
// before the name. The cast drops the function's type, so its signature must be matched to the
// managed declaration by hand. Some script names differ from the fields they read: OffsetZ is
// depthOffset, CharacterSize is glyphScale and TabSize is tabWidth.
const BindingEntry kWorldTextBindingRows[] = {
    VIREO_TEXT_LINE_BINDING("WorldTextComponent::get_Text", worldTextBindingText),
    VIREO_TEXT_LINE_BINDING("WorldTextComponent::set_Text", worldTextBindingSetText),
    VIREO_TEXT_LINE_BINDING("WorldTextComponent::get_Font", worldTextBindingFont),
    VIREO_TEXT_LINE_BINDING("WorldTextComponent::set_Font", worldTextBindingSetFont),
    VIREO_TEXT_LINE_BINDING("WorldTextComponent::get_FontSize",
                            worldTextBindingRead<int32_t, &WorldTextComponent::fontSize>),
    VIREO_TEXT_LINE_BINDING("WorldTextComponent::set_FontSize", worldTextBindingSetFontSize),
    VIREO_TEXT_LINE_BINDING("WorldTextComponent::get_FontStyle",
                            worldTextBindingRead<int32_t, &WorldTextComponent::glyphStyle>),
    VIREO_TEXT_LINE_BINDING("WorldTextComponent::set_FontStyle", worldTextBindingSetFontStyle),
    VIREO_TEXT_LINE_BINDING("WorldTextComponent::get_OffsetZ",
                            worldTextBindingRead<float, &WorldTextComponent::depthOffset>),
    VIREO_TEXT_LINE_BINDING("WorldTextComponent::set_OffsetZ", worldTextBindingSetOffsetZ),
    VIREO_TEXT_LINE_BINDING("WorldTextComponent::get_Alignment",
                            worldTextBindingReadShort<&WorldTextComponent::alignment>),
    VIREO_TEXT_LINE_BINDING("WorldTextComponent::set_Alignment", worldTextBindingSetAlignment),
    VIREO_TEXT_LINE_BINDING("WorldTextComponent::get_Anchor",
                            worldTextBindingReadShort<&WorldTextComponent::anchor>),
    VIREO_TEXT_LINE_BINDING("WorldTextComponent::set_Anchor", worldTextBindingSetAnchor),
    VIREO_TEXT_LINE_BINDING("WorldTextComponent::get_CharacterSize",
                            worldTextBindingRead<float, &WorldTextComponent::glyphScale>),
    VIREO_TEXT_LINE_BINDING("WorldTextComponent::set_CharacterSize", worldTextBindingSetCharacterSize),
    VIREO_TEXT_LINE_BINDING("WorldTextComponent::get_LineSpacing",
                            worldTextBindingRead<float, &WorldTextComponent::lineSpacing>),
    VIREO_TEXT_LINE_BINDING("WorldTextComponent::set_LineSpacing", worldTextBindingSetLineSpacing),
    VIREO_TEXT_LINE_BINDING("WorldTextComponent::get_TabSize",
                            worldTextBindingRead<float, &WorldTextComponent::tabWidth>),
    VIREO_TEXT_LINE_BINDING("WorldTextComponent::set_TabSize", worldTextBindingSetTabSize),
    VIREO_TEXT_LINE_BINDING("WorldTextComponent::get_RichText", worldTextBindingRichText),
    VIREO_TEXT_LINE_BINDING("WorldTextComponent::set_RichText", worldTextBindingSetRichText),
    VIREO_TEXT_LINE_BINDING("WorldTextComponent::ReadColorByRef", worldTextBindingColor),
    VIREO_TEXT_LINE_BINDING("WorldTextComponent::WriteColorByRef", worldTextBindingSetColor),
    VIREO_TEXT_LINE_BINDING("LineComponent::SetWidths", lineBindingSetWidths),
    VIREO_TEXT_LINE_BINDING("LineComponent::SetColorsByRef", lineBindingSetColors),
    VIREO_TEXT_LINE_BINDING("LineComponent::SetVertexCount", lineBindingSetVertexCount),
    VIREO_TEXT_LINE_BINDING("LineComponent::SetPositionByRef", lineBindingSetPosition),
    VIREO_TEXT_LINE_BINDING("LineComponent::get_UseWorldSpace", lineBindingUseWorldSpace),
    VIREO_TEXT_LINE_BINDING("LineComponent::set_UseWorldSpace", lineBindingSetUseWorldSpace),
};

#undef VIREO_TEXT_LINE_BINDING

} // namespace

void registerWorldTextBindings() {
    // The table is a template argument and has no null row at its end, unlike the web request
    // tables, so a new binding needs only its own row.
    registerBindingRows<kWorldTextBindingRows>();
}

} // namespace vireo
