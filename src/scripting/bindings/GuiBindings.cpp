// The GUI unit's rows. Fonts: a font made by a script (named, reset and awakened, then bound to the
// script's object), its material, its character records as 52-byte script records, one character's look-up,
// the request of a text's characters and the face names of a dynamic font. The text generator: a script's
// text laid out once into a record its handle owns, and its vertices, characters and lines read into new
// arrays or scripts' lists. Screen elements: the element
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
#include "scripting/ManagedExceptions.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ManagedRuntimeApi.h"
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
#include "ui/text/ScriptTextLayout.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vireo {

namespace {

// The label of the border records handed to scripts.
constexpr MemoryLabel kMemLabelGuiBindingRecords = kMemLabelScriptHandlers;

// Nothing here resolves the native object or looks at its class: the id is read off the wrapper,
// and a null wrapper gives 0. The two font setters rely on this to store or pass on an id as it
// came.
int32_t guiBindingWrapperId(ManagedObject* wrapper) {
    return wrapper != nullptr ? getScriptWrapperInstanceId(asScriptWrapper(wrapper)) : 0;
}

// The result may be null, so each caller tests it before it allocates an array or an object of the
// class.
ManagedClass* guiBindingEngineClass(const char* name) {
    return findManagedClass(kEngineScriptAssemblyName, kEngineScriptNamespace, name);
}

// ---- fonts ----

// The script's record of one character: the native record's first twelve words, then the flag byte in a
// word of its own.
struct CharacterInfoRecord {
    // The order and widths are the contract with the script side, as whole records are copied to
    // and from managed arrays. The words fall at byte 0 (code), 4 (uv), 20 (vertex), 36 (advance),
    // 40 (size), 44 (style) and 48 (flipped).
    int32_t code;
    Rect uv;
    Rect vertex;
    float advance;
    int32_t size;
    int32_t style;
    int32_t flipped;
};
// 1 word of code, 4 of uv, 4 of vertex and 4 single words make 13, and 13 * 4 = 52. The size is
// also the stride between array elements, so a field added here alone would shift each element
// after the first.
static_assert(sizeof(CharacterInfoRecord) == 52, "the script record has 13 words");

// The receiver is resolved anew in each row and no row keeps the pointer between calls. Creation
// does not come through here, since its wrapper has no font until its last step.
FontAsset* fontBindingSelf(ManagedObject* self) {
    return resolveBindingReceiver<FontAsset>(self);
}

// Binding comes last, so the script's object refers to the font only when it has been reset,
// awakened and named.
void fontBindingCreate(ManagedObject* self, ManagedString* name) {
    auto* font =
        static_cast<FontAsset*>(produceObject(FontAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
    // When no font could be produced the function leaves without touching the wrapper, and the
    // script gets no error from this row.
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

// The font keeps only an instance id, so the material is looked up at each read. The class is
// asked for here, because the setter stores whatever id it is given.
ManagedObject* fontBindingMaterial(ManagedObject* self) {
    return bindingWrapperResult(fontBindingSelf(self)->material.resolveChecked(Material::kClassId));
}

// The wrapper's id is stored as it is; its class is not tested.
void fontBindingSetMaterial(ManagedObject* self, ManagedObject* material) {
    // A null material stores 0. The id is read before the receiver is resolved.
    const int32_t id = guiBindingWrapperId(material);
    fontBindingSelf(self)->material.instanceId = id;
}

// The character is cut to its low 16 bits, one UTF-16 unit: 65601 (0x10041) is asked for as 65
// (0x41). Size and style are passed as 0, unlike the look-up of one character's record, which
// passes the script's own.
uint8_t fontBindingHasCharacter(ManagedObject* self, int32_t character) {
    return bindingBoolResult(fontBindingSelf(self)->hasGlyph(static_cast<uint16_t>(character), 0, 0));
}

ManagedArray* fontBindingFaceNames(ManagedObject* self) {
    return stringVectorToManagedArray(fontBindingSelf(self)->faceNames);
}

// The whole list is converted before the font is resolved, and the font then gets it in one call.
// A null array counts as an empty one, so it passes on an empty list rather than leaving the names
// alone.
void fontBindingSetFaceNames(ManagedObject* self, ManagedArray* names) {
    StringVector converted;
    const uint32_t count = names != nullptr ? managedArrayLength(names) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        String text;
        // The elements are string references, so they are fetched as object references and
        // converted one at a time, not copied as raw bytes like the character records.
        managedStringToString(text, reinterpret_cast<ManagedString*>(getManagedArrayElementRef(names, i)));
        converted.pushBack(text);
    }
    fontBindingSelf(self)->setFaceNames(converted);
}

// Each call makes a new array, so a script that changes the result changes nothing in the font
// until it hands the array to the setter. The result is null when the record class is not found or
// the array cannot be made; a font without records gives an array of length 0.
ManagedArray* fontBindingCharacterInfo(ManagedObject* self) {
    FontAsset* font = fontBindingSelf(self);
    ManagedClass* recordClass = guiBindingEngineClass("CharacterInfo");
    const size_t count = font->glyphRecords.size();
    ManagedArray* array =
        recordClass != nullptr ? newManagedArray(recordClass, sizeof(CharacterInfoRecord), count) : nullptr;
    for (size_t i = 0; array != nullptr && i < count; ++i) {
        const GlyphRecord& glyph = font->glyphRecords[i];
        // The initialisers follow the declared order of the script record, and the flag byte
        // widens to a full word. The native frameStamp has no place in the record, so it is lost
        // when an array is read and set again.
        const CharacterInfoRecord record{glyph.index, glyph.uv,    glyph.vertex, glyph.advance,
                                         glyph.size,  glyph.style, glyph.flipped};
        // A plain byte copy is enough because the record holds numbers only; a managed reference
        // in it would need the collector's write barrier.
        std::memcpy(managedArrayElementAddress(array, i, sizeof(CharacterInfoRecord)), &record,
                    sizeof(record));
    }
    return array;
}

// The records replace the font's (their further word 0) and the look-up tables are built again.
void fontBindingSetCharacterInfo(ManagedObject* self, ManagedArray* records) {
    // A null array is read as length 0 and so empties the font's records, just as an empty array
    // does.
    const uint32_t count = records != nullptr ? managedArrayLength(records) : 0;
    // The new records are gathered in a separate array first, so the font is not touched while the
    // script's array is being read.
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
        // Only the low byte of the script's word is kept: 1 stays 1, while 256 becomes 0.
        glyph.flipped = static_cast<uint8_t>(record.flipped);
        converted.pushBack(glyph);
    }
    FontAsset* font = fontBindingSelf(self);
    // The records must be in place before the rebuild, which works from them; tables left from the
    // old records would describe characters that may have moved or gone.
    font->glyphRecords = converted;
    font->rebuildGlyphTables();
}

// The text passes from a managed string to UTF-8 and then to UTF-16 units. The count handed on is
// in units, not characters, so a character beyond 0xFFFF takes two of them.
void fontBindingRequestCharacters(ManagedObject* self, ManagedString* text, int32_t size, int32_t style) {
    String bytes;
    managedStringToString(bytes, text);
    Utf16Text units = Utf16Text::fromUtf8(bytes.c_str());
    fontBindingSelf(self)->prepareGlyphs(units.units, static_cast<int32_t>(units.length), size, style,
                                         nullptr, 0);
    // The units are given back by hand, so this has to stay after the request that reads them, and
    // a return added in between would need its own release.
    units.release();
}

// False leaves the record as it was.
uint8_t fontBindingGetCharacterInfo(ManagedObject* self, int32_t character, CharacterInfoRecord* out,
                                    int32_t size, int32_t style) {
    // The same cut to 16 bits as in the character test. The record gets the cut value, so a
    // request for 65601 comes back with code 65.
    const uint32_t code = static_cast<uint16_t>(character);
    // The test comes before the first write to the record; that order is what keeps the record
    // unchanged when the glyph is missing.
    if (!fontBindingSelf(self)->hasGlyph(code, size, style)) {
        return bindingBoolResult(false);
    }
    out->code = static_cast<int32_t>(code);
    // Size and style are the values asked for, not ones read back from the glyph.
    out->size = size;
    out->style = style;
    // The look-up fills a single byte, while the script's field is a whole word. Going through a
    // local and then widening it sets all four bytes of the field.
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

// ---- the text generator ----

// A managed text generator's first field holds the layout record it owns: its constructor makes it and its
// finalizer frees it.
constexpr char kTextGeneratorGoneText[] = "The text generator has been released or was never made";
constexpr char kTextGeneratorNullListText[] = "The list to fill is null";
// Raised when one of the three fields named below is not found on the object's class.
constexpr char kTextGeneratorNotListText[] = "The list to fill is not a generic list";
// These are the private field names of the managed runtime's generic list. The list is filled by
// writing to them directly, so they must match that class letter for letter.
constexpr char kTextGeneratorListItems[] = "_items";
constexpr char kTextGeneratorListCount[] = "_size";
constexpr char kTextGeneratorListVersion[] = "_version";
// The script classes of the three record kinds.
constexpr char kTextGeneratorVertexClass[] = "TextVertex";
// The class names are named arrays because they serve as template arguments below, where C++ does
// not accept a string literal.
constexpr char kTextGeneratorCharacterClass[] = "TextCharacter";
constexpr char kTextGeneratorLineClass[] = "TextLine";

// Rows that need a layout record come through here, so a generator without one raises an error in
// the script. The raise must not return, as the line after it dereferences the pointer. Destroying
// does not use this, because it has to accept a missing record.
ScriptTextLayout& textGeneratorBindingState(ManagedObject* self) {
    ScriptTextLayout* state = getWrappedRecord<ScriptTextLayout>(self);
    if (state == nullptr) {
        raiseNullReferenceErrorWithMessage(kTextGeneratorGoneText);
    }
    return *state;
}

// A null object or one without a record is accepted in silence, so a second call does nothing.
void textGeneratorBindingDestroy(ManagedObject* self) {
    ScriptTextLayout* state = self != nullptr ? getWrappedRecord<ScriptTextLayout>(self) : nullptr;
    if (state == nullptr) {
        return;
    }
    // The handle is cleared before the record is freed, so the managed object does not hold a
    // pointer to freed memory; later rows then find null and raise.
    setWrappedRecord<ScriptTextLayout>(self, nullptr);
    VIREO_DELETE(state, kMemLabelFont);
}

// The record is made under the same memory label that destroying frees it with; the two have to
// change together.
void textGeneratorBindingInit(ManagedObject* self) {
    setWrappedRecord(self, VIREO_NEW(ScriptTextLayout, kMemLabelFont));
}

// The origin is fixed at 0, 0 and only the size comes from the layout. The populated flag is not
// looked at, unlike in the count and array rows.
void textGeneratorBindingRect(ManagedObject* self, Rect* out) {
    const ScriptTextLayout& state = textGeneratorBindingState(self);
    *out = Rect{0.0f, 0.0f, state.width, state.height};
}

// A new array of the record class holding count records copied from records.
ManagedArray* textGeneratorBindingArray(const char* className, const void* records, size_t recordSize,
                                        size_t count) {
    // Null is returned when the class is not found or the array cannot be made. The record size is
    // used as the element stride, so it must equal the size of the script's structure.
    ManagedClass* recordClass = guiBindingEngineClass(className);
    ManagedArray* array = recordClass != nullptr
                              ? newManagedArray(recordClass, static_cast<int32_t>(recordSize), count)
                              : nullptr;
    // With no records there is no element 0 to address and the source pointer may be null, so the
    // copy is skipped and the empty array is returned.
    if (array != nullptr && count != 0) {
        std::memcpy(managedArrayElementAddress(array, 0, recordSize), records, recordSize * count);
    }
    return array;
}

// The list's items become the records (a new items array of exactly their count when the list's is
// shorter; items after them keep what they held), its count their count and its version one more.
void textGeneratorBindingFillList(ManagedObject* list, const char* className, const void* records,
                                  size_t recordSize, size_t count) {
    // The list's element type is not known here at compile time, so the fields are found by name
    // on the object's own class. All three are looked up before anything is written.
    ManagedClass* listClass = managedObjectClass(list);
    ManagedField* itemsField = findManagedField(listClass, kTextGeneratorListItems);
    ManagedField* countField = findManagedField(listClass, kTextGeneratorListCount);
    ManagedField* versionField = findManagedField(listClass, kTextGeneratorListVersion);
    if (itemsField == nullptr || countField == nullptr || versionField == nullptr) {
        raiseArgumentError(kTextGeneratorNotListText);
    }
    char* fields = reinterpret_cast<char*>(list);
    ManagedArray* items = nullptr;
    // The reference is read by copying its bytes from the field's offset, counted from the start
    // of the object.
    std::memcpy(&items, fields + managedFieldOffset(itemsField), sizeof(items));
    // With 6 records, a list whose items array has 4 places gets a new array of 6. One with 8
    // places keeps its array: places 0 to 5 are overwritten and 6 and 7 stay as they were, beyond
    // the new count.
    if (items == nullptr || managedArrayLength(items) < count) {
        items = textGeneratorBindingArray(className, records, recordSize, count);
        // Nothing has been written yet, so a failed allocation leaves the list with its old items,
        // count and version.
        if (items == nullptr) {
            return;
        }
        // Storing a reference inside a managed object goes through the write barrier, so that the
        // garbage collector learns of it. The count and version are plain integers and can be
        // copied in directly.
        getManagedRuntimeApi().writeBarrierSetField(list, fields + managedFieldOffset(itemsField),
                                                    reinterpret_cast<ManagedObject*>(items));
    } else if (count != 0) {
        std::memcpy(managedArrayElementAddress(items, 0, recordSize), records, recordSize * count);
    }
    // This is reached for zero records too, where no item is copied and the list simply becomes
    // empty.
    const int32_t size = static_cast<int32_t>(count);
    std::memcpy(fields + managedFieldOffset(countField), &size, sizeof(size));
    // The runtime's list enumerators compare this number with the one they started from, so
    // raising it makes an enumeration already under way notice the change.
    int32_t version = 0;
    std::memcpy(&version, fields + managedFieldOffset(versionField), sizeof(version));
    ++version;
    std::memcpy(fields + managedFieldOffset(versionField), &version, sizeof(version));
}

// The list's argument is checked before the generator.
template <typename Record, DynamicArray<Record> ScriptTextLayout::*Records, const char* ClassName>
void textGeneratorBindingFill(ManagedObject* self, ManagedObject* list) {
    if (list == nullptr) {
        raiseArgumentError(kTextGeneratorNullListText);
    }
    // The records are borrowed by reference and copied straight into the list. The array's full
    // size is passed, without the populated test or vertex count that the array rows apply.
    const DynamicArray<Record>& records = textGeneratorBindingState(self).*Records;
    textGeneratorBindingFillList(list, ClassName, records.data(), sizeof(Record), records.size());
}

// The records of a valid layout (the vertices up to the count written), else none.
template <typename Record, DynamicArray<Record> ScriptTextLayout::*Records, const char* ClassName>
ManagedArray* textGeneratorBindingRecords(ManagedObject* self) {
    const ScriptTextLayout& state = textGeneratorBindingState(self);
    const DynamicArray<Record>& records = state.*Records;
    size_t count = state.populated != 0 ? records.size() : 0;
    // Vertices have a written count of their own, which can be lower than the array's size: 400
    // stored with 360 written gives 360 records. Characters and lines go by the size alone.
    if constexpr (std::is_same_v<Record, TextVertex>) {
        // A negative count is raised to 0 before the cast. Cast as it is, -1 would become the
        // largest size_t and the minimum would then choose the whole array.
        count = state.populated != 0
                    ? std::min(records.size(), static_cast<size_t>(std::max(state.vertexCount, 0)))
                    : 0;
    }
    return textGeneratorBindingArray(ClassName, records.data(), sizeof(Record), count);
}

// This is the layout's own count, not the array's size, which is why vertices do not use the
// shared count template below.
int32_t textGeneratorBindingVertexCount(ManagedObject* self) {
    const ScriptTextLayout& state = textGeneratorBindingState(self);
    return state.populated != 0 ? state.vertexCount : 0;
}

// Serves the characters and the lines. A layout that is not populated reports 0 even if its arrays
// still hold records.
template <typename Record, DynamicArray<Record> ScriptTextLayout::*Records>
int32_t textGeneratorBindingCount(ManagedObject* self) {
    const ScriptTextLayout& state = textGeneratorBindingState(self);
    return state.populated != 0 ? static_cast<int32_t>((state.*Records).size()) : 0;
}

int32_t textGeneratorBindingFontSizeUsed(ManagedObject* self) {
    return textGeneratorBindingState(self).fontSizeUsed;
}

// Extents and pivot come by reference, as every structure argument of these rows does.
uint8_t textGeneratorBindingPopulate(ManagedObject* self, ManagedString* text, ManagedObject* font,
                                     const ColorRGBA* color, int32_t fontSize, float scaleFactor,
                                     float lineSpacing, int32_t style, uint32_t richText, uint32_t fitSize,
                                     int32_t smallestSize, int32_t largestSize, int32_t verticalOverflow,
                                     int32_t horizontalOverflow, uint32_t fitExtents, int32_t anchor,
                                     const Vector2* extents, const Vector2* pivot, uint32_t allowOverflow) {
    // The text, the colour and the font are converted before the generator is resolved, so the
    // layout record is fetched only once the arguments are ready.
    String utf8;
    managedStringToString(utf8, text);
    // The script's four floats become one packed 32-bit word, the form the settings hold.
    const uint32_t packed = ColorRGBA32::fromColor(*color).toWord();
    const auto* resolved = static_cast<const FontAsset*>(resolveBindingArgument(font, FontAsset::kClassId));
    ScriptTextLayout& state = textGeneratorBindingState(self);
    ScriptTextSettings settings;
    settings.color = packed;
    settings.fontSize = fontSize;
    settings.scaleFactor = scaleFactor;
    settings.lineSpacing = lineSpacing;
    settings.style = style;
    // Booleans arrive from the script as 32-bit words and are turned into native ones here and for
    // the other three flags below.
    settings.markupEnabled = bindingBoolArgument(richText);
    settings.fitSize = bindingBoolArgument(fitSize);
    settings.smallestSize = smallestSize;
    settings.largestSize = largestSize;
    settings.verticalOverflow = verticalOverflow;
    settings.horizontalOverflow = horizontalOverflow;
    settings.fitExtents = bindingBoolArgument(fitExtents);
    settings.anchor = anchor;
    settings.extents = *extents;
    settings.pivot = *pivot;
    settings.deviceColorOrder = false;
    settings.allowOverflow = bindingBoolArgument(allowOverflow);
    // The converted text is a local, so the pointer passed here is valid only until this function
    // returns; a layout record that outlives the call must not depend on it.
    layoutTextForScript(state, utf8.c_str(), resolved, settings);
    // The flag is read after the layout has run. It is the same one the count and array rows test,
    // so a script told false here gets 0 and empty arrays from them.
    return bindingBoolResult(state.populated != 0);
}

// ---- screen elements ----

// The camera's pixel rectangle, or the screen's (from the origin) without a camera.
Rect guiBindingCameraRect(ManagedObject* camera) {
    // A camera that resolves to nothing is treated like no camera, and the whole screen is used.
    if (auto* resolved = static_cast<Camera*>(resolveBindingArgument(camera, Camera::kClassId))) {
        return resolved->getScreenPixelRect(true);
    }
    const ShellBindingServices& shell = getShellBindingServices();
    // The shell's services are optional callbacks. A missing one gives 0 for its side, so with
    // neither set the rectangle is empty; an 800 by 600 screen gives 0, 0, 800, 600.
    const float width = shell.screenWidth != nullptr ? static_cast<float>(shell.screenWidth()) : 0.0f;
    const float height = shell.screenHeight != nullptr ? static_cast<float>(shell.screenHeight()) : 0.0f;
    return Rect{0.0f, 0.0f, width, height};
}

ScreenGuiElement* elementBindingSelf(ManagedObject* self) {
    return resolveBindingReceiver<ScreenGuiElement>(self);
}

// The camera is resolved before the element. The hit test and the screen rectangle take their
// pixel rectangle from the same helper, so both judge an element against the same area for a given
// camera.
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
    // The inset is written straight into the field, whereas the texture and the colour go through
    // the element's setters.
    textureElementBindingSelf(self)->pixelInset = *value;
}

ManagedObject* textureElementBindingTexture(ManagedObject* self) {
    return bindingWrapperResult(textureElementBindingSelf(self)->getTexture());
}

void textureElementBindingSetTexture(ManagedObject* self, ManagedObject* texture) {
    // The argument is resolved with its class before the receiver, and the native pointer, not the
    // wrapper's id, goes to the setter.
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
    // The test comes before the native record is made, so no record is left without an owner when
    // the managed object cannot be created.
    if (wrapper == nullptr) {
        return nullptr;
    }
    auto* record = VIREO_NEW(SideOffsets, kMemLabelGuiBindingRecords);
    // The record is a copy of the element's four sides. Changing it in a script does not move the
    // element's border until the object is passed to the border setter.
    record->left = element->borderLeft;
    record->right = element->borderRight;
    record->top = element->borderTop;
    record->bottom = element->borderBottom;
    // From here the managed object holds the record; the function keeps no other pointer to it.
    setWrappedRecord(wrapper, record);
    return wrapper;
}

constexpr char kBorderRecordGoneText[] = "The border is null or its record has been released";

// Each side is copied after the handle is checked again and the receiver resolved again.
void textureElementBindingSetBorder(ManagedObject* self, ManagedObject* border) {
    // The two tables are paired by index, so left, right, top and bottom must stand in the same
    // order in both, or a side would be copied into another.
    int32_t SideOffsets::*const sides[4] = {&SideOffsets::left, &SideOffsets::right, &SideOffsets::top,
                                            &SideOffsets::bottom};
    int32_t ScreenTextureElement::*const targets[4] = {
        &ScreenTextureElement::borderLeft, &ScreenTextureElement::borderRight,
        &ScreenTextureElement::borderTop, &ScreenTextureElement::borderBottom};
    for (int side = 0; side < 4; ++side) {
        // A null border fails in the first pass, before any side has been written.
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
    // The length is passed along with the bytes, so the string does not end early at a zero byte
    // inside the text. Each read makes a new managed string.
    return newManagedStringUtf8(text.data(), static_cast<uint32_t>(text.size()));
}

// The text is converted in full before the element is resolved, and then replaces the old text in
// one assignment.
void textElementBindingSetText(ManagedObject* self, ManagedString* value) {
    String text;
    managedStringToString(text, value);
    textElementBindingSelf(self)->text = text;
}

// The element's effective material (its own, else its font's, else the built-in font material) as an
// instance the element owns; stored as its material when it is new.
ManagedObject* textElementBindingMaterial(ManagedObject* self) {
    // Reading this property can change the element: a material taken from the font or the built-in
    // resources is replaced by the element's own instance, so a script's edits to it need not
    // alter the shared one.
    ScreenTextElement* element = textElementBindingSelf(self);
    Material* effective = static_cast<Material*>(element->material.resolveChecked(Material::kClassId));
    if (effective == nullptr) {
        if (FontAsset* font = element->getFont()) {
            effective = static_cast<Material*>(font->material.resolveChecked(Material::kClassId));
        }
    }
    if (effective == nullptr) {
        if (const BuiltinResourceIndex* index = getBuiltinResourceIndex()) {
            // The index was asked for the material class, which is what makes the downcast of the
            // found object valid.
            Object* found = index->find(Material::kClassId, kBuiltinFontResourceName);
            effective = found != nullptr ? static_cast<Material*>(found) : nullptr;
        }
    }
    if (effective == nullptr) {
        return nullptr;
    }
    Material* owned = Material::instantiateForOwner(effective, element, false);
    // The same pointer coming back means no new instance was made, and the stored id stays. A new
    // one has its id stored, so the next read finds it in the first step and skips the fallbacks.
    if (owned != nullptr && owned != effective) {
        element->material.instanceId = owned->getInstanceId();
    }
    return bindingWrapperResult(owned);
}

void textElementBindingSetMaterial(ManagedObject* self, ManagedObject* material) {
    auto* resolved = static_cast<Material*>(resolveBindingArgument(material, Material::kClassId));
    // The id comes from the resolved native object, not from the wrapper as in the font's material
    // setter. Null stores 0, after which a read falls back to the font's material and then the
    // built-in one.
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

// Only the id is passed on, 0 for null; the object behind it is not resolved here.
void textElementBindingSetFont(ManagedObject* self, ManagedObject* font) {
    const int32_t id = guiBindingWrapperId(font);
    textElementBindingSelf(self)->setFont(id);
}

// The field is a template argument, so each property gets a function of its own whose address can
// stand in the table of rows. The 16-bit value widens to the 32 bits the script expects.
template <int16_t ScreenTextElement::*Field> int32_t textElementBindingReadShort(ManagedObject* self) {
    return textElementBindingSelf(self)->*Field;
}

template <int16_t ScreenTextElement::*Field>
void textElementBindingWriteShort(ManagedObject* self, int32_t value) {
    // Only the low 16 bits are kept and no range is tested: 65537 is stored as 1, and 40000 as
    // -25536.
    textElementBindingSelf(self)->*Field = static_cast<int16_t>(value);
}

template <typename T, T ScreenTextElement::*Field> T textElementBindingRead(ManagedObject* self) {
    return textElementBindingSelf(self)->*Field;
}

// The value is stored as given, with no limits applied. The type must match the script's
// declaration of the property, since the table drops the function's signature.
template <typename T, T ScreenTextElement::*Field>
void textElementBindingWrite(ManagedObject* self, T value) {
    textElementBindingSelf(self)->*Field = value;
}

uint8_t textElementBindingRichText(ManagedObject* self) {
    return bindingBoolResult(textElementBindingSelf(self)->markupEnabled != 0);
}

void textElementBindingSetRichText(ManagedObject* self, uint32_t value) {
    const bool on = bindingBoolArgument(value);
    // The field is a number rather than a bool, so it is written as exactly 1 or 0 and the reader
    // tests it against 0.
    textElementBindingSelf(self)->markupEnabled = on ? 1 : 0;
}

void textElementBindingColor(ManagedObject* self, ColorRGBA* out) {
    // The element keeps its colour as four bytes in one word, so channels come back as multiples
    // of 1/255. A script that sets 0.5 does not read exactly 0.5, as 0.5 * 255 = 127.5 is not a
    // whole byte.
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
    // The layer's own test picks the element under the point, and the script receives that
    // element's wrapper.
    return bindingWrapperResult(resolveBindingReceiver<ScreenGuiLayer>(self)->hitTest(*point));
}

// The function is taken as a variable argument because template instantiations contain commas,
// which would otherwise split it into several macro arguments. The cast to an untyped pointer
// removes the signature, so the compiler cannot notice a row whose parameters differ from the
// script's declaration.
#define VIREO_GUI_BINDING(name, ...)                                                                         \
    { "VireoEngine." name, reinterpret_cast<const void*>(&__VA_ARGS__) }

// Each row pairs a full script name, such as VireoEngine.Font::CreateFont, with a function's
// address. The names have to match the script side exactly, and a new binding is reachable only
// once it has a row here.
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
    VIREO_GUI_BINDING("TextGenerator::Destroy", textGeneratorBindingDestroy),
    VIREO_GUI_BINDING("TextGenerator::Init", textGeneratorBindingInit),
    VIREO_GUI_BINDING("TextGenerator::ReadRectByRef", textGeneratorBindingRect),
    VIREO_GUI_BINDING("TextGenerator::get_VertexCount", textGeneratorBindingVertexCount),
    VIREO_GUI_BINDING(
        "TextGenerator::FillVertices",
        textGeneratorBindingFill<TextVertex, &ScriptTextLayout::vertices, kTextGeneratorVertexClass>),
    VIREO_GUI_BINDING(
        "TextGenerator::GetVerticesArray",
        textGeneratorBindingRecords<TextVertex, &ScriptTextLayout::vertices, kTextGeneratorVertexClass>),
    VIREO_GUI_BINDING("TextGenerator::get_CharacterCount",
                      textGeneratorBindingCount<ScriptTextCharacter, &ScriptTextLayout::characters>),
    VIREO_GUI_BINDING("TextGenerator::FillCharacters",
                      textGeneratorBindingFill<ScriptTextCharacter, &ScriptTextLayout::characters,
                                               kTextGeneratorCharacterClass>),
    VIREO_GUI_BINDING("TextGenerator::GetCharactersArray",
                      textGeneratorBindingRecords<ScriptTextCharacter, &ScriptTextLayout::characters,
                                                  kTextGeneratorCharacterClass>),
    VIREO_GUI_BINDING("TextGenerator::get_LineCount",
                      textGeneratorBindingCount<ScriptTextLine, &ScriptTextLayout::lines>),
    VIREO_GUI_BINDING(
        "TextGenerator::FillLines",
        textGeneratorBindingFill<ScriptTextLine, &ScriptTextLayout::lines, kTextGeneratorLineClass>),
    VIREO_GUI_BINDING(
        "TextGenerator::GetLinesArray",
        textGeneratorBindingRecords<ScriptTextLine, &ScriptTextLayout::lines, kTextGeneratorLineClass>),
    VIREO_GUI_BINDING("TextGenerator::get_FontSizeUsedForBestFit", textGeneratorBindingFontSizeUsed),
    VIREO_GUI_BINDING("TextGenerator::PopulateByRef", textGeneratorBindingPopulate),
    VIREO_GUI_BINDING("ScreenGuiLayer::HitTestByRef", layerBindingHitTest),
    VIREO_GUI_BINDING("Font::set_FontNames", fontBindingSetFaceNames),
};

#undef VIREO_GUI_BINDING

} // namespace

// The functions above have internal linkage, so scripts reach them only through the table
// registered here. The table is passed as a template argument, which works because it has static
// storage and keeps its address for the whole run.
void registerGuiBindings() {
    registerBindingRows<kGuiBindingRows>();
}

} // namespace vireo
