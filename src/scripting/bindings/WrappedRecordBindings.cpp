// The wrapping script classes' native records: each class's constructor makes a default record (a
// gradient of two opaque white keys, an empty curve with both wrap modes clamped, zero offsets, a default
// style) and its finalizer frees it. Finalizers run on the runtime's finalizer thread; the memory manager
// takes frees from any thread. The registration also installs the script-field handlers of the records
// that live above the bridge (side offsets, control styles: a style's references are visited by the remap,
// and its object is told to refresh after every read).

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/strings/StringHelpers.h"
#include "math/AnimationCurve.h"
#include "math/ColorGradient.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ManagedInvocation.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptFieldsWrappedHandlers.h"
#include "scripting/ScriptWrappedRecords.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"
#include "serialize/ReferenceRemapper.h"
#include "ui/ControlStyle.h"
#include "ui/SideOffsets.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace vireo {

namespace {

// The label of the records, and of the curve's keys.
constexpr MemoryLabel kMemLabelWrappedRecords = kMemLabelScriptHandlers;

// The new record is in its default state. A curve takes the label twice, once for the record's own
// allocation and once as its constructor's argument; the other record types have no constructor
// argument here. wrappedRecordBindingsCleanup frees under the same label, so the two have to
// change together.
template <typename Record> Record* wrappedRecordBindingsNew() {
    if constexpr (std::is_same_v<Record, KeyframeCurve>) {
        return VIREO_NEW(KeyframeCurve, kMemLabelWrappedRecords, kMemLabelWrappedRecords);
    } else {
        return VIREO_NEW(Record, kMemLabelWrappedRecords);
    }
}

// A second construction of the same object keeps its first record.
template <typename Record> void wrappedRecordBindingsInit(ManagedObject* self) {
    // A null object is ignored without a report. Replacing an existing record here would leak it,
    // since the object's pointer is the one reference the finalizer later frees through.
    if (self == nullptr || getWrappedRecord<Record>(self) != nullptr) {
        return;
    }
    // From here on the script object owns the record, and wrappedRecordBindingsCleanup gives it
    // back.
    setWrappedRecord(self, wrappedRecordBindingsNew<Record>());
}

// An object whose constructor never attached a record, or one already cleaned up, has a null
// pointer here and nothing is freed.
template <typename Record> void wrappedRecordBindingsCleanup(ManagedObject* self) {
    Record* record = getWrappedRecord<Record>(self);
    if (record == nullptr) {
        return;
    }
    // The pointer is cleared before the record is freed, so the object does not refer to freed
    // memory and a second cleanup finds null and returns.
    setWrappedRecord<Record>(self, nullptr);
    VIREO_DELETE(record, kMemLabelWrappedRecords);
}

// ---- the colour gradient's keys ----

// The scales the gradient's setters multiply by: a colour channel to its byte, a time to 16 bits.
constexpr float kGradientByteScale = 255.0f;
// These divide the stored values on the way out: a stored time of 32768 reads as 32768 / 65535,
// about 0.500008, so a key read back can differ slightly from the one a script set.
constexpr float kGradientTimeScale = 65535.0f;

// Resolves the script object to its record for the gradient bindings. The dereference at the end
// relies on the raise not coming back here when the record is null.
ColorGradient& gradientBindingSelf(ManagedObject* self) {
    ColorGradient* gradient = getWrappedRecord<ColorGradient>(self);
    if (gradient == nullptr) {
        raiseNullReferenceErrorWithMessage("The gradient is null or has been released");
    }
    return *gradient;
}

// Copies up to eight script keys into out; -1 with a report for a null array or one of nine or more.
template <typename Key>
int32_t gradientBindingReadKeys(ManagedArray* array, Key (&out)[kMaxGradientKeys], const char* what) {
    // The caller's text is what gets reported, so each caller names the array that was missing.
    if (array == nullptr) {
        VIREO_REPORT_ERROR(what);
        return -1;
    }
    const uint32_t length = managedArrayLength(array);
    // The limit also bounds the copy below, because out has room for exactly kMaxGradientKeys
    // keys. Eight keys pass and nine are refused whole rather than cut short, which leaves the
    // gradient as it was.
    if (length > static_cast<uint32_t>(kMaxGradientKeys)) {
        VIREO_REPORT(
            formatTempString("Gradient keys: %u keys given, at most %d are kept", length, kMaxGradientKeys)
                .c_str(),
            kDiagnosticError, 0);
        return -1;
    }
    // An empty array has no element 0 to take the address of, so the copy is skipped and a count
    // of 0 goes on to the setter as a valid result.
    if (length != 0) {
        // The elements are copied as raw bytes, so the script's key structure must have the same
        // size and field order as the native Key.
        std::memcpy(out, managedArrayElementAddress(array, 0, sizeof(Key)), length * sizeof(Key));
    }
    return static_cast<int32_t>(length);
}

void gradientBindingEvaluate(ManagedObject* self, float time, ColorRGBA* out) {
    // Times outside the range take the end colours: 1.5 is evaluated at 1.0. The gradient answers
    // in bytes, so each returned channel is a multiple of 1/255; a byte of 128 becomes about
    // 0.502.
    const ColorRGBA32 color = gradientBindingSelf(self).evaluate(std::clamp(time, 0.0f, 1.0f));
    *out = ColorRGBA{color.r / kGradientByteScale, color.g / kGradientByteScale, color.b / kGradientByteScale,
                     color.a / kGradientByteScale};
}

void gradientBindingSetColorKeys(ManagedObject* self, ManagedArray* keys) {
    GradientColorKey native[kMaxGradientKeys];
    // The keys go through a local buffer that is not initialised; just the first count entries
    // hold values, so count must travel with it. The array is checked before the gradient is
    // looked up, so a bad array is reported first.
    const int32_t count = gradientBindingReadKeys(keys, native, "Gradient colour keys: the array is null");
    if (count < 0) {
        return;
    }
    gradientBindingSelf(self).setColorKeys(native, count);
}

void gradientBindingSetAlphaKeys(ManagedObject* self, ManagedArray* keys) {
    GradientAlphaKey native[kMaxGradientKeys];
    const int32_t count = gradientBindingReadKeys(keys, native, "Gradient alpha keys: the array is null");
    if (count < 0) {
        return;
    }
    gradientBindingSelf(self).setAlphaKeys(native, count);
}

// Both arrays are read and checked before the gradient is touched. A valid colour array with a
// null alpha array thus changes neither set of keys.
void gradientBindingSetKeys(ManagedObject* self, ManagedArray* colorKeys, ManagedArray* alphaKeys) {
    GradientColorKey colors[kMaxGradientKeys];
    const int32_t colorCount =
        gradientBindingReadKeys(colorKeys, colors, "Gradient colour keys: the array is null");
    if (colorCount < 0) {
        return;
    }
    GradientAlphaKey alphas[kMaxGradientKeys];
    const int32_t alphaCount =
        gradientBindingReadKeys(alphaKeys, alphas, "Gradient alpha keys: the array is null");
    if (alphaCount < 0) {
        return;
    }
    // The two counts are independent, for example two colour keys with five alpha keys.
    gradientBindingSelf(self).setKeys(colors, colorCount, alphas, alphaCount);
}

// Looks a key structure up by name in the engine's script assembly. Both getters handle a null
// result by returning a null array.
ManagedClass* gradientBindingKeyClass(const char* name) {
    return findCachedClass(name, kEngineScriptAssemblyName, kEngineScriptNamespace);
}

// Builds a new script array on each call, so changing its elements does not change the gradient
// until the array is passed to a setter. The result is null when the key class or the array cannot
// be had.
ManagedArray* gradientBindingColorKeys(ManagedObject* self) {
    const ColorGradient& gradient = gradientBindingSelf(self);
    ManagedClass* keyClass = gradientBindingKeyClass("GradientColorKey");
    ManagedArray* array = keyClass != nullptr
                              ? newManagedArray(keyClass, sizeof(GradientColorKey), gradient.colorKeyCount)
                              : nullptr;
    // The null test sits in the loop condition, so a failed allocation skips the copying and falls
    // through to the return.
    for (uint32_t i = 0; array != nullptr && i < gradient.colorKeyCount; ++i) {
        // Alpha is given as 1.0 because the alpha byte of keys[i] belongs to alpha key i, which
        // has its own time and may lie elsewhere on the gradient.
        const GradientColorKey key{ColorRGBA{gradient.keys[i].r / kGradientByteScale,
                                             gradient.keys[i].g / kGradientByteScale,
                                             gradient.keys[i].b / kGradientByteScale, 1.0f},
                                   gradient.colorTimes[i] / kGradientTimeScale};
        // The key is copied as bytes into the element, with the same size that the array was
        // created with.
        std::memcpy(managedArrayElementAddress(array, i, sizeof(GradientColorKey)), &key, sizeof(key));
    }
    return array;
}

// The counterpart of gradientBindingColorKeys for the other track. Alpha key i shares keys[i] with
// colour key i but is placed by alphaTimes and counted by alphaKeyCount, so the two getters can
// return arrays of different lengths.
ManagedArray* gradientBindingAlphaKeys(ManagedObject* self) {
    const ColorGradient& gradient = gradientBindingSelf(self);
    ManagedClass* keyClass = gradientBindingKeyClass("GradientAlphaKey");
    ManagedArray* array = keyClass != nullptr
                              ? newManagedArray(keyClass, sizeof(GradientAlphaKey), gradient.alphaKeyCount)
                              : nullptr;
    for (uint32_t i = 0; array != nullptr && i < gradient.alphaKeyCount; ++i) {
        const GradientAlphaKey key{gradient.keys[i].a / kGradientByteScale,
                                   gradient.alphaTimes[i] / kGradientTimeScale};
        std::memcpy(managedArrayElementAddress(array, i, sizeof(GradientAlphaKey)), &key, sizeof(key));
    }
    return array;
}

// Erases the signature so that functions of different types fit in one table. The compiler
// therefore cannot compare a binding's parameters with the script's declaration, and the two must
// be kept in step by hand.
template <typename Function> const void* wrappedRecordBindingsFunction(Function function) {
    return reinterpret_cast<const void*>(function);
}

// Paired by position with kWrappedRecordBindingsFunctions: index 5 is set_ColorKeys here and
// gradientBindingSetColorKeys there. An entry added to one table needs its partner at the same
// index of the other, before the closing null.
const char* const kWrappedRecordBindingsNames[] = {
    "VireoEngine.AnimationCurve::Init",
    "VireoEngine.AnimationCurve::Cleanup",
    "VireoEngine.Gradient::Init",
    "VireoEngine.Gradient::Cleanup",
    "VireoEngine.Gradient::EvaluateByRef",
    "VireoEngine.Gradient::set_ColorKeys",
    "VireoEngine.Gradient::get_ColorKeys",
    "VireoEngine.Gradient::set_AlphaKeys",
    "VireoEngine.Gradient::get_AlphaKeys",
    "VireoEngine.Gradient::SetKeys",
    "VireoEngine.SideOffsets::Init",
    "VireoEngine.SideOffsets::Cleanup",
    "VireoEngine.ControlStyle::Init",
    "VireoEngine.ControlStyle::Cleanup",
    nullptr,
};
// Taking the addresses of the Init and Cleanup templates here also instantiates them for the four
// record types.
const void* const kWrappedRecordBindingsFunctions[] = {
    wrappedRecordBindingsFunction(&wrappedRecordBindingsInit<KeyframeCurve>),
    wrappedRecordBindingsFunction(&wrappedRecordBindingsCleanup<KeyframeCurve>),
    wrappedRecordBindingsFunction(&wrappedRecordBindingsInit<ColorGradient>),
    wrappedRecordBindingsFunction(&wrappedRecordBindingsCleanup<ColorGradient>),
    wrappedRecordBindingsFunction(&gradientBindingEvaluate),
    wrappedRecordBindingsFunction(&gradientBindingSetColorKeys),
    wrappedRecordBindingsFunction(&gradientBindingColorKeys),
    wrappedRecordBindingsFunction(&gradientBindingSetAlphaKeys),
    wrappedRecordBindingsFunction(&gradientBindingAlphaKeys),
    wrappedRecordBindingsFunction(&gradientBindingSetKeys),
    wrappedRecordBindingsFunction(&wrappedRecordBindingsInit<SideOffsets>),
    wrappedRecordBindingsFunction(&wrappedRecordBindingsCleanup<SideOffsets>),
    wrappedRecordBindingsFunction(&wrappedRecordBindingsInit<ControlStyle>),
    wrappedRecordBindingsFunction(&wrappedRecordBindingsCleanup<ControlStyle>),
    nullptr,
};

// ---- the script-field handlers of the UI's records ----

// Tells a style object that its record changed: the style class's refresh method (when it has one) runs on
// it with no arguments. An exception in it is logged.
void scriptFieldsRefreshStyle(ManagedObject* style) {
    // A null style or a style class without the method is a normal case and is passed over
    // silently.
    ManagedMethod* method = getScriptFieldClasses().styleRefreshMethod;
    if (style == nullptr || method == nullptr) {
        return;
    }
    ScriptInvocation invocation(ScriptMethodHandle{method, true});
    invocation.target = style;
    invocation.logExceptions = true;
    invocation.invokeNoArgs();
}

// Describes the side offsets to scriptFieldsWrappedChoose, which takes this type as a template
// argument, so the members are found by name at compile time. Nothing about references or
// refreshing is declared here; that is left to the plain-record base.
struct ScriptFieldsSideOffsetsRecord : ScriptFieldsPlainRecord {
    using Record = SideOffsets;
    static constexpr const char* kTypeName = kSideOffsetsTypeName;
    static constexpr uint32_t kMinimumBytes = kStoredSideOffsetsBytes;
    static Record make() { return SideOffsets(); }
    // swapped selects the variant for data stored in the opposite byte order; both fill the same
    // record.
    static void read(StreamReader& reader, Record& record, bool swapped) {
        swapped ? transferSideOffsetsStreamReadSwapped(reader, record)
                : transferSideOffsetsStreamRead(reader, record);
    }
    static void write(StreamWriter& writer, const Record& record) {
        transferSideOffsetsStreamWrite(writer, record);
    }
    // Used with the reader that matches fields against a stored type tree, in place of the fixed
    // field order of read.
    static void convert(ConvertingReader& reader, Record& record) {
        transferSideOffsetsConvertingRead(reader, record);
    }
    static void tree(TypeTreeBuilder& builder, Record& record) {
        transferSideOffsetsTypeTree(builder, record);
    }
};

// Has the same shape as the side offsets' description but no base, so it states both flags itself.
// kHoldsReferences goes with remap and kRefreshesObjects with refresh; a flag and its function
// should be changed together.
struct ScriptFieldsControlStyleRecord {
    using Record = ControlStyle;
    static constexpr const char* kTypeName = kControlStyleTypeName;
    static constexpr uint32_t kMinimumBytes = kStoredControlStyleMinimumBytes;
    static constexpr bool kHoldsReferences = true;
    static constexpr bool kRefreshesObjects = true;
    static Record make() { return ControlStyle(); }
    static void read(StreamReader& reader, Record& record, bool swapped) {
        swapped ? transferControlStyleStreamReadSwapped(reader, record)
                : transferControlStyleStreamRead(reader, record);
    }
    static void write(StreamWriter& writer, const Record& record) {
        transferControlStyleStreamWrite(writer, record);
    }
    static void convert(ConvertingReader& reader, Record& record) {
        transferControlStyleConvertingRead(reader, record);
    }
    static void tree(TypeTreeBuilder& builder, Record& record) {
        transferControlStyleTypeTree(builder, record);
    }
    static void remap(ReferenceRemapper& remapper, Record& record) {
        transferControlStyleRemap(remapper, record);
    }
    static void refresh(ManagedObject* object) { scriptFieldsRefreshStyle(object); }
};

// Both handler tables have static storage, so the pointers handed out at registration stay valid
// for as long as the program runs.
const ScriptFieldsRecordHandlers kScriptFieldsSideOffsetsHandlers = {
    ScriptFieldsSideOffsetsRecord::kMinimumBytes, scriptFieldsWrappedChoose<ScriptFieldsSideOffsetsRecord>};
const ScriptFieldsRecordHandlers kScriptFieldsControlStyleHandlers = {
    ScriptFieldsControlStyleRecord::kMinimumBytes, scriptFieldsWrappedChoose<ScriptFieldsControlStyleRecord>};

} // namespace

// Installs the function table and then the two handler tables, which are passed by address and not
// built here.
void registerWrappedRecordBindings() {
    registerBindingTable(kWrappedRecordBindingsNames, kWrappedRecordBindingsFunctions);
    // The category is called kEdgeInsets, while the record and its script class are called
    // SideOffsets; both mean the same field type.
    setScriptFieldsRecordHandlers(ScriptFieldCategory::kEdgeInsets, &kScriptFieldsSideOffsetsHandlers);
    setScriptFieldsRecordHandlers(ScriptFieldCategory::kControlStyle, &kScriptFieldsControlStyleHandlers);
}

} // namespace vireo
