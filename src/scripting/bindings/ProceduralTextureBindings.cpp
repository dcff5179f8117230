// Procedural materials and their output textures as scripts reach them (the procedural texture unit): the
// graph's inputs by name, input marks, quality, rebuilding, the disk cache, the input text, the output
// textures, the readable pixels and the description of every input. Input names are converted before the
// receiver is resolved; a null or dead receiver raises the null-reference error.

#include "core/containers/StringVector.h"
#include "core/log/Log.h"
#include "gfx/textures/Texture2D.h"
#include "math/Color.h"
#include "math/Vector.h"
#include "proctex/engine/ProceduralMaterial.h"
#include "proctex/engine/ProceduralTextureAsset.h"
#include "proctex/engine/ProceduralTextureService.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"

#include <cstdint>

namespace vireo {

namespace {

// The most pixels one read of a procedural texture's readable copy may ask for (an array of four bytes
// each): script arguments size the array, so their product is counted in 64 bits and capped.
constexpr uint64_t kProceduralReadPixelsMaxCount = uint64_t{1} << 24;

// The entries of one input in the description array: name, label, group, the numbers (kind, clamp flag,
// minimum, maximum, step), the enumeration labels and the option texts.
constexpr uint32_t kProceduralDescriptionEntries = 6;
// The script-side description reports this bit as a plain 0 or 1. Flags of 0x13 contain 0x10 and
// count as clamped, while 0x03 does not.
constexpr uint32_t kProceduralInputFlagClampBit = 0x10;

// Copies script text into a native String. A null script string leaves the result empty, so
// callers can take its view without a null check of their own. The input text goes through here as
// well as the names.
String proceduralBindingName(ManagedString* text) {
    String out;
    if (text != nullptr) {
        managedStringToString(out, text);
    }
    return out;
}

// Resolves the receiver of the material rows. Callers dereference the result at once, relying on
// the null-reference error being raised here and never on a null return.
ProceduralMaterial* proceduralBindingSelf(ManagedObject* self) {
    return resolveBindingReceiver<ProceduralMaterial>(self);
}

// The counterpart of proceduralBindingSelf for the rows whose receiver is an output texture.
ProceduralTextureAsset* proceduralBindingTexture(ManagedObject* self) {
    return resolveBindingReceiver<ProceduralTextureAsset>(self);
}

// Finds an engine script class by its bare name, for use as the element class of a managed array.
// The assembly and namespace are fixed, so only engine classes can be asked for.
ManagedClass* proceduralBindingEngineClass(const char* name) {
    return findCachedClass(name, kEngineScriptAssemblyName, kEngineScriptNamespace);
}

// ---- inputs ----

uint8_t proceduralBindingHasInput(ManagedObject* self, ManagedString* name) {
    // The String has to be a named local: the view passed below points into its characters, and
    // they must stay alive until the material's call returns. The other rows that take a name keep
    // the same pattern.
    const String input = proceduralBindingName(name);
    // Results cross to scripts as one byte and arguments arrive as a 32-bit word, so booleans go
    // through bindingBoolResult and bindingBoolArgument instead of being cast in place.
    return bindingBoolResult(proceduralBindingSelf(self)->hasInput(input.view()));
}

uint8_t proceduralBindingGetBool(ManagedObject* self, ManagedString* name) {
    const String input = proceduralBindingName(name);
    return bindingBoolResult(proceduralBindingSelf(self)->getInputBool(input.view()));
}

void proceduralBindingSetBool(ManagedObject* self, ManagedString* name, uint32_t value) {
    const String input = proceduralBindingName(name);
    proceduralBindingSelf(self)->setInputBool(input.view(), bindingBoolArgument(value));
}

float proceduralBindingGetFloat(ManagedObject* self, ManagedString* name) {
    const String input = proceduralBindingName(name);
    return proceduralBindingSelf(self)->getInputFloat(input.view());
}

void proceduralBindingSetFloat(ManagedObject* self, ManagedString* name, float value) {
    const String input = proceduralBindingName(name);
    proceduralBindingSelf(self)->setInputFloat(input.view(), value);
}

// Also bound as the colour getter, so a colour's four components travel in x, y, z, w order. The
// script's vector is written through the out pointer, not returned by value.
void proceduralBindingGetVector(ManagedObject* self, ManagedString* name, Vector4* out) {
    const String input = proceduralBindingName(name);
    float values[4];
    // The material fills a local array first, and the script's vector is written only afterwards.
    // When the receiver is dead the error comes before that write, and the script's value stays as
    // it was.
    proceduralBindingSelf(self)->getInputVector(input.view(), values);
    *out = Vector4{values[0], values[1], values[2], values[3]};
}

void proceduralBindingSetVector(ManagedObject* self, ManagedString* name, const Vector4* value) {
    const String input = proceduralBindingName(name);
    // The material takes a plain float array, so the components are laid out in the order in which
    // the getter reads them back. Changing the order in one of the two would swap components on a
    // round trip.
    const float values[4] = {value->x, value->y, value->z, value->w};
    proceduralBindingSelf(self)->setInputVector(input.view(), values);
}

int32_t proceduralBindingGetEnum(ManagedObject* self, ManagedString* name) {
    const String input = proceduralBindingName(name);
    return proceduralBindingSelf(self)->getInputEnum(input.view());
}

void proceduralBindingSetEnum(ManagedObject* self, ManagedString* name, int32_t index) {
    const String input = proceduralBindingName(name);
    proceduralBindingSelf(self)->setInputEnum(input.view(), index);
}

ManagedObject* proceduralBindingGetTexture(ManagedObject* self, ManagedString* name) {
    const String input = proceduralBindingName(name);
    return bindingWrapperResult(proceduralBindingSelf(self)->getInputTexture(input.view()));
}

// A texture argument is resolved differently from the receiver: a null or dead texture does not
// raise the null-reference error but reaches the material as a null source.
void proceduralBindingSetTexture(ManagedObject* self, ManagedString* name, ManagedObject* texture) {
    const String input = proceduralBindingName(name);
    // The argument is resolved before the receiver, so both conversions are finished by the time
    // the material is touched.
    Texture2D* source = resolveBindingArgument<Texture2D>(texture);
    proceduralBindingSelf(self)->setInputTexture(input.view(), source);
}

uint8_t proceduralBindingIsMarked(ManagedObject* self, ManagedString* name) {
    const String input = proceduralBindingName(name);
    return bindingBoolResult(proceduralBindingSelf(self)->isInputMarked(input.view()));
}

void proceduralBindingSetMarked(ManagedObject* self, ManagedString* name, uint32_t on) {
    const String input = proceduralBindingName(name);
    proceduralBindingSelf(self)->setInputMarked(input.view(), bindingBoolArgument(on));
}

void proceduralBindingClearMarks(ManagedObject* self) {
    proceduralBindingSelf(self)->clearMarksAndRegenerate();
}

// ---- quality, animation, rebuilding and the cache ----

int32_t proceduralBindingPassIndex(ManagedObject* self) {
    return proceduralBindingSelf(self)->getPassIndex();
}

void proceduralBindingSetQuality(ManagedObject* self, int32_t quality) {
    proceduralBindingSelf(self)->setTargetQuality(quality);
}

int32_t proceduralBindingAnimationRate(ManagedObject* self) {
    // The rate is a plain field, read and written directly by this pair. Storing a new rate does
    // nothing else here; in particular it starts no rebuild.
    return proceduralBindingSelf(self)->animationRate;
}

void proceduralBindingSetAnimationRate(ManagedObject* self, int32_t rate) {
    proceduralBindingSelf(self)->animationRate = rate;
}

void proceduralBindingRebuild(ManagedObject* self) {
    proceduralBindingSelf(self)->rebuild();
}

void proceduralBindingRebuildNow(ManagedObject* self) {
    proceduralBindingSelf(self)->rebuildNow();
}

// Asks the service, not the material, whether work is pending. Without a service the answer is
// false.
uint8_t proceduralBindingIsBusy(ManagedObject* self) {
    // The receiver is resolved before the service is looked up, so a dead material raises its
    // error even when there is no service to ask.
    ProceduralMaterial* material = proceduralBindingSelf(self);
    ProceduralTextureService* service = getProceduralTextureService();
    return bindingBoolResult(service != nullptr && service->isMaterialBusy(material));
}

uint8_t proceduralBindingIsCached(ManagedObject* self) {
    // The cache query is a static function taking a reference, so the receiver is dereferenced
    // here. That is valid only because resolving it raises instead of returning null. The text and
    // output lookups depend on the same rule.
    return bindingBoolResult(ProceduralMaterial::isCached(*proceduralBindingSelf(self)));
}

// Maps a boolean onto the loading behaviour: zero selects loading on request, any other value
// selects linking while loading. Only the field changes; no load is started here.
void proceduralBindingSetLoading(ManagedObject* self, uint32_t on) {
    proceduralBindingSelf(self)->loadingBehaviour =
        bindingBoolArgument(on) ? kProceduralLoadLinkWhileLoading : kProceduralLoadOnRequest;
}

// Tests for anything other than loading on request, not for the one value the setter writes. A
// material whose behaviour was set elsewhere to a further mode therefore also reads as true.
uint8_t proceduralBindingIsLoading(ManagedObject* self) {
    return bindingBoolResult(proceduralBindingSelf(self)->loadingBehaviour != kProceduralLoadOnRequest);
}

// ---- text, outputs, readable copies ----

ManagedString* proceduralBindingInputsAsText(ManagedObject* self) {
    // The local String owns the characters until the managed string has been built from them on
    // the next line.
    const String text = ProceduralMaterial::getInputsAsText(*proceduralBindingSelf(self));
    // The length is passed explicitly, in bytes of UTF-8, so the managed string's extent does not
    // depend on finding a terminator.
    return newManagedStringUtf8(text.c_str(), static_cast<uint32_t>(text.size()));
}

// Takes the whole input text in one call, the reverse of proceduralBindingInputsAsText. Null text
// is handed on as empty text, not rejected.
void proceduralBindingSetInputsFromText(ManagedObject* self, ManagedString* text) {
    const String inputs = proceduralBindingName(text);
    ProceduralMaterial::setInputsFromText(*proceduralBindingSelf(self), inputs.view());
}

// Builds a new managed array on each call, with one wrapper per output texture in the material's
// own order. Changing the returned array does not change the material's list.
ManagedArray* proceduralBindingOutputs(ManagedObject* self) {
    ProceduralMaterial* material = proceduralBindingSelf(self);
    const uintptr_t count = material->outputTextures.size();
    // Elements are references, hence the pointer size. The element class is the general Texture
    // class, not the procedural one.
    ManagedArray* array = newManagedArray(proceduralBindingEngineClass("Texture"), sizeof(void*), count);
    // The null test belongs to the loop condition so that a failed allocation skips every store
    // and the null array is returned as it is.
    for (uintptr_t i = 0; i < count && array != nullptr; ++i) {
        // References go in through the setter and not by a raw write, because the collector has to
        // see each store into a managed array.
        setManagedArrayElementRef(array, i, bindingWrapperResult(material->outputTextures[i]));
    }
    return array;
}

ManagedObject* proceduralBindingFindOutput(ManagedObject* self, ManagedString* name) {
    const String output = proceduralBindingName(name);
    return bindingWrapperResult(
        ProceduralMaterial::findOutputTexture(*proceduralBindingSelf(self), output.view()));
}

// Reads one bit of the material's flags. The comparison with zero reduces the masked value to a
// true boolean before it is narrowed to a byte, so the result does not depend on the bit's
// position.
uint8_t proceduralBindingKeepsReadable(ManagedObject* self) {
    return bindingBoolResult((proceduralBindingSelf(self)->flags & kProceduralMaterialKeepReadable) != 0);
}

void proceduralBindingSetKeepsReadable(ManagedObject* self, uint32_t on) {
    ProceduralMaterial* material = proceduralBindingSelf(self);
    // Sets or clears just this bit and carries the others over, since the same word holds the
    // material's other flags. Pixels are neither copied nor dropped at this point.
    material->flags = bindingBoolArgument(on) ? material->flags | kProceduralMaterialKeepReadable
                                              : material->flags & ~kProceduralMaterialKeepReadable;
}

// The numbers of an input's description: kind, clamp flag (0 or 1), minimum, maximum and step.
ManagedArray* proceduralBindingInputNumbers(const ProceduralInputDesc& input) {
    // All five numbers share one float array, so the integer kind and the flag are converted too.
    // The order must match what the script side reads by index: a clamped input from 0 to 1 with
    // step 0.25 gives kind, 1, 0, 1, 0.25.
    ManagedArray* numbers =
        newManagedArray(getScriptClassHandleHolder()->commonClasses().singleClass, sizeof(float), 5);
    // When the allocation fails the null is passed back, and proceduralBindingDescribeInputs
    // stores it as that input's numbers entry.
    if (numbers != nullptr) {
        // Floats hold no references, so they may be written straight into the array's memory
        // without the write barrier that the object arrays need.
        auto* values = reinterpret_cast<float*>(managedArrayElementAddress(numbers, 0, sizeof(float)));
        values[0] = static_cast<float>(input.kind);
        values[1] = (input.flags & kProceduralInputFlagClampBit) != 0 ? 1.0f : 0.0f;
        values[2] = input.minimum;
        values[3] = input.maximum;
        values[4] = input.step;
    }
    return numbers;
}

// Makes a managed string and returns it as a plain object, the type the array store accepts. The
// cast changes only the pointer's type.
ManagedObject* proceduralBindingText(const String& text) {
    return reinterpret_cast<ManagedObject*>(
        newManagedStringUtf8(text.c_str(), static_cast<uint32_t>(text.size())));
}

// Every input as six entries of an object array, which the script side turns into its descriptions; each
// store goes through the collector's write barrier.
ManagedArray* proceduralBindingDescribeInputs(ManagedObject* self) {
    // The receiver is resolved before the lock is taken, so the null-reference error is raised
    // without the lock being held.
    ProceduralMaterial* material = proceduralBindingSelf(self);
    // Held to the end of the function: the size is read once, and the loop then keeps references
    // into the input list, which must not be resized or moved meanwhile.
    MutexLock lock(getProceduralInputLock());
    const uintptr_t count = material->inputs.size();
    // A flat array of plain objects, because the entries of one input mix strings, a float array
    // and string arrays. Two inputs give 12 slots.
    ManagedArray* array = newManagedArray(getScriptClassHandleHolder()->commonClasses().coreObjectClass,
                                          sizeof(void*), count * kProceduralDescriptionEntries);
    for (uintptr_t i = 0; i < count && array != nullptr; ++i) {
        const ProceduralInputDesc& input = material->inputs[i];
        // Declared inside the loop so that each input starts with an empty list. An input without
        // enumeration entries yields an empty label list, not the labels of the input before it.
        StringVector enumLabels;
        for (const ProceduralEnumEntry& entry : input.enumEntries) {
            enumLabels.pushBack(entry.label);
        }
        // First slot of this input: for i = 2 it is 12, and the input fills slots 12 to 17. Adding
        // an entry means raising kProceduralDescriptionEntries and changing the script side's
        // reading together.
        const uintptr_t at = i * kProceduralDescriptionEntries;
        setManagedArrayElementRef(array, at, proceduralBindingText(input.name));
        setManagedArrayElementRef(array, at + 1, proceduralBindingText(input.label));
        setManagedArrayElementRef(array, at + 2, proceduralBindingText(input.group));
        setManagedArrayElementRef(array, at + 3,
                                  reinterpret_cast<ManagedObject*>(proceduralBindingInputNumbers(input)));
        setManagedArrayElementRef(array, at + 4,
                                  reinterpret_cast<ManagedObject*>(stringVectorToManagedArray(enumLabels)));
        setManagedArrayElementRef(
            array, at + 5, reinterpret_cast<ManagedObject*>(stringVectorToManagedArray(input.optionTexts)));
    }
    return array;
}

// ---- output textures ----

int32_t proceduralTextureBindingOutputId(ManagedObject* self) {
    return proceduralBindingTexture(self)->outputIdentifier;
}

ManagedObject* proceduralTextureBindingMaterial(ManagedObject* self) {
    return bindingWrapperResult(proceduralBindingTexture(self)->getMaterial());
}

// Decides from the output type alone and inspects no pixels, so an RGBA output that is fully
// opaque still reports alpha.
uint8_t proceduralTextureBindingHasAlpha(ManagedObject* self) {
    const int32_t type = proceduralBindingTexture(self)->outputType;
    return bindingBoolResult(type == kProceduralOutputCompressedAlpha || type == kProceduralOutputRgba);
}

// True only in the generated upload state; every other state, whatever it is, reads as false.
uint8_t proceduralTextureBindingIsGenerated(ManagedObject* self) {
    return bindingBoolResult(proceduralBindingTexture(self)->uploadState == kProceduralUploadGenerated);
}

// The array is made first, sized by the script's rectangle (at least one pixel a side); only the part of
// the rectangle inside the readable copy is written.
ManagedArray* proceduralTextureBindingReadPixels(ManagedObject* self, int32_t x, int32_t y, int32_t width,
                                                 int32_t height) {
    // Sides of zero or less count as one before the widening cast, since a negative int32_t cast
    // to uint64_t would become a huge number. A width of -3 gives one column.
    const uint64_t columns = width > 1 ? static_cast<uint64_t>(width) : 1u;
    const uint64_t rows = height > 1 ? static_cast<uint64_t>(height) : 1u;
    // The product of two int32_t sides always fits in 64 bits. In 32 bits, 65536 by 65536 would
    // wrap to 0 and pass the test. A rectangle of 4096 by 4096 is exactly the cap and is allowed;
    // one more row is refused.
    if (columns * rows > kProceduralReadPixelsMaxCount) {
        VIREO_REPORT("ProceduralTexture.GetPixels32: the rectangle holds too many pixels", kDiagnosticError,
                     0);
        // This return comes before the receiver is resolved, so an oversized rectangle is reported
        // and gives null even on a dead texture.
        return nullptr;
    }
    ManagedArray* array =
        newManagedArray(proceduralBindingEngineClass("Color32"), sizeof(ColorRGBA32), columns * rows);
    // Resolved outside the null test below, so a dead texture raises its error even if the array
    // could not be made.
    ProceduralTextureAsset* texture = proceduralBindingTexture(self);
    if (array != nullptr) {
        // The script's own width and height are passed, not the raised ones. A width of 0
        // allocates one column, but readPixels still sees 0.
        texture->readPixels(x, y, width, height, managedArrayElementAddress(array, 0, sizeof(ColorRGBA32)));
    }
    return array;
}

// Pairs a script name with a function address stripped of its type. The compiler therefore cannot
// check a function's signature against its script declaration; the two must be kept in step by
// hand.
#define VIREO_PROCEDURAL_BINDING(name, function)                                                             \
    { "VireoEngine." name, reinterpret_cast<const void*>(&function) }

// The colour rows reuse the vector functions, so changing either vector function changes colours
// as well. Each name must match the script declaration exactly, prefix included.
const BindingEntry kProceduralTextureBindingRows[] = {
    VIREO_PROCEDURAL_BINDING("ProceduralMaterial::HasInput", proceduralBindingHasInput),
    VIREO_PROCEDURAL_BINDING("ProceduralMaterial::GetInputBool", proceduralBindingGetBool),
    VIREO_PROCEDURAL_BINDING("ProceduralMaterial::SetInputBool", proceduralBindingSetBool),
    VIREO_PROCEDURAL_BINDING("ProceduralMaterial::GetInputFloat", proceduralBindingGetFloat),
    VIREO_PROCEDURAL_BINDING("ProceduralMaterial::SetInputFloat", proceduralBindingSetFloat),
    VIREO_PROCEDURAL_BINDING("ProceduralMaterial::GetInputVectorByRef", proceduralBindingGetVector),
    VIREO_PROCEDURAL_BINDING("ProceduralMaterial::SetInputVectorByRef", proceduralBindingSetVector),
    VIREO_PROCEDURAL_BINDING("ProceduralMaterial::GetInputColorByRef", proceduralBindingGetVector),
    VIREO_PROCEDURAL_BINDING("ProceduralMaterial::SetInputColorByRef", proceduralBindingSetVector),
    VIREO_PROCEDURAL_BINDING("ProceduralMaterial::GetInputEnum", proceduralBindingGetEnum),
    VIREO_PROCEDURAL_BINDING("ProceduralMaterial::SetInputEnum", proceduralBindingSetEnum),
    VIREO_PROCEDURAL_BINDING("ProceduralMaterial::GetInputTexture", proceduralBindingGetTexture),
    VIREO_PROCEDURAL_BINDING("ProceduralMaterial::SetInputTexture", proceduralBindingSetTexture),
    VIREO_PROCEDURAL_BINDING("ProceduralMaterial::IsInputMarked", proceduralBindingIsMarked),
    VIREO_PROCEDURAL_BINDING("ProceduralMaterial::SetInputMarked", proceduralBindingSetMarked),
    VIREO_PROCEDURAL_BINDING("ProceduralMaterial::ClearMarksAndRegenerate", proceduralBindingClearMarks),
    VIREO_PROCEDURAL_BINDING("ProceduralMaterial::get_PassIndex", proceduralBindingPassIndex),
    VIREO_PROCEDURAL_BINDING("ProceduralMaterial::SetTargetQuality", proceduralBindingSetQuality),
    VIREO_PROCEDURAL_BINDING("ProceduralMaterial::get_AnimationRate", proceduralBindingAnimationRate),
    VIREO_PROCEDURAL_BINDING("ProceduralMaterial::set_AnimationRate", proceduralBindingSetAnimationRate),
    VIREO_PROCEDURAL_BINDING("ProceduralMaterial::Rebuild", proceduralBindingRebuild),
    VIREO_PROCEDURAL_BINDING("ProceduralMaterial::RebuildNow", proceduralBindingRebuildNow),
    VIREO_PROCEDURAL_BINDING("ProceduralMaterial::get_IsBusy", proceduralBindingIsBusy),
    VIREO_PROCEDURAL_BINDING("ProceduralMaterial::get_IsCached", proceduralBindingIsCached),
    VIREO_PROCEDURAL_BINDING("ProceduralMaterial::set_LinksWhileLoading", proceduralBindingSetLoading),
    VIREO_PROCEDURAL_BINDING("ProceduralMaterial::get_LinksWhileLoading", proceduralBindingIsLoading),
    VIREO_PROCEDURAL_BINDING("ProceduralMaterial::GetInputsAsText", proceduralBindingInputsAsText),
    VIREO_PROCEDURAL_BINDING("ProceduralMaterial::SetInputsFromText", proceduralBindingSetInputsFromText),
    VIREO_PROCEDURAL_BINDING("ProceduralMaterial::GetOutputTextures", proceduralBindingOutputs),
    VIREO_PROCEDURAL_BINDING("ProceduralMaterial::FindOutputTexture", proceduralBindingFindOutput),
    VIREO_PROCEDURAL_BINDING("ProceduralMaterial::get_KeepsReadablePixels", proceduralBindingKeepsReadable),
    VIREO_PROCEDURAL_BINDING("ProceduralMaterial::set_KeepsReadablePixels",
                             proceduralBindingSetKeepsReadable),
    VIREO_PROCEDURAL_BINDING("ProceduralMaterial::DescribeInputsNative", proceduralBindingDescribeInputs),
    VIREO_PROCEDURAL_BINDING("ProceduralTexture::get_OutputId", proceduralTextureBindingOutputId),
    VIREO_PROCEDURAL_BINDING("ProceduralTexture::get_Material", proceduralTextureBindingMaterial),
    VIREO_PROCEDURAL_BINDING("ProceduralTexture::get_HasAlpha", proceduralTextureBindingHasAlpha),
    VIREO_PROCEDURAL_BINDING("ProceduralTexture::get_IsGenerated", proceduralTextureBindingIsGenerated),
    VIREO_PROCEDURAL_BINDING("ProceduralTexture::GetPixels32", proceduralTextureBindingReadPixels),
};

#undef VIREO_PROCEDURAL_BINDING

} // namespace

void registerProceduralTextureBindings() {
    // The table is a template argument, so it must have static storage, and its length is known
    // from its type without a separate count.
    registerBindingRows<kProceduralTextureBindingRows>();
}

} // namespace vireo
