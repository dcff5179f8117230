// The script-field handlers of the wrapping classes of the math library (curves, gradients), and the
// handlers of the wrapping classes above the bridge (side offsets, control styles) as the bindings install
// them. The handlers themselves are ScriptFieldsWrappedHandlers.h.

#include "scripting/ScriptFieldsWrappedHandlers.h"

#include "core/memory/MemoryLabel.h"
#include "math/AnimationCurve.h"
#include "math/ColorGradient.h"
#include "serialize/CurveTransfers.h"

namespace vireo {

namespace {

// ---- the records ----

struct ScriptFieldsCurveRecord : ScriptFieldsPlainRecord {
    using Record = KeyframeCurve;
    static constexpr const char* kTypeName = kKeyframeCurveTypeName;
    // The array reader multiplies this by the stored count and asks the cursor for that many bytes
    // before it makes the array. It must not exceed the smallest stored curve: a larger value
    // would turn a valid count into 0.
    static constexpr uint32_t kMinimumBytes = kStoredKeyframeCurveMinimumBytes;
    // An empty curve whose keys take the scripting label; both wrap modes clamp.
    static Record make() { return KeyframeCurve(kMemLabelScriptHandlers); }
    // The swapped flag comes from the handler's template argument, so one handler serves one byte
    // order. An array read passes the same record for each element in turn, so whatever a transfer
    // leaves untouched carries over from the element before.
    static void read(StreamReader& reader, Record& record, bool swapped) {
        swapped ? transferKeyframeCurveStreamReadSwapped(reader, record)
                : transferKeyframeCurveStreamRead(reader, record);
    }
    static void write(StreamWriter& writer, const Record& record) {
        transferKeyframeCurveStreamWrite(writer, record);
    }
    static void convert(ConvertingReader& reader, Record& record) {
        transferKeyframeCurveConvertingRead(reader, record);
    }
    // The record arrives non-const and is the static prototype, since the builder keeps its
    // address beyond this call.
    static void tree(TypeTreeBuilder& builder, Record& record) {
        transferKeyframeCurveTypeTree(builder, record);
    }
};

// The plain base sets kHoldsReferences to false, so asking for a remap handler for gradients, as
// for curves, yields null.
struct ScriptFieldsGradientRecord : ScriptFieldsPlainRecord {
    using Record = ColorGradient;
    static constexpr const char* kTypeName = kColorGradientTypeName;
    static constexpr uint32_t kMinimumBytes = kStoredColorGradientBytes;
    static Record make() { return ColorGradient(); }
    static void read(StreamReader& reader, Record& record, bool swapped) {
        swapped ? transferColorGradientStreamReadSwapped(reader, record)
                : transferColorGradientStreamRead(reader, record);
    }
    static void write(StreamWriter& writer, const Record& record) {
        transferColorGradientStreamWrite(writer, record);
    }
    static void convert(ConvertingReader& reader, Record& record) {
        transferColorGradientConvertingRead(reader, record);
    }
    static void tree(TypeTreeBuilder& builder, Record& record) {
        transferColorGradientTypeTree(builder, record);
    }
};

// Both tables stay null until installed. Only the pointer is kept, so a table must live as long as
// lookups can reach it.
const ScriptFieldsRecordHandlers* g_scriptFieldsEdgeInsetsHandlers = nullptr;
const ScriptFieldsRecordHandlers* g_scriptFieldsControlStyleHandlers = nullptr;

// Null means either that nothing is installed or that the category has no slot here. Curves and
// gradients fall in the second group, as callers handle them first.
const ScriptFieldsRecordHandlers* scriptFieldsInstalledHandlers(ScriptFieldCategory category) {
    switch (category) {
    case ScriptFieldCategory::kEdgeInsets:
        return g_scriptFieldsEdgeInsetsHandlers;
    case ScriptFieldCategory::kControlStyle:
        return g_scriptFieldsControlStyleHandlers;
    default:
        return nullptr;
    }
}

} // namespace

// A later call replaces the earlier table and null removes it; other categories are ignored.
// Handler functions already handed out are unaffected, since the table is consulted at lookup.
void setScriptFieldsRecordHandlers(ScriptFieldCategory category, const ScriptFieldsRecordHandlers* handlers) {
    switch (category) {
    case ScriptFieldCategory::kEdgeInsets:
        g_scriptFieldsEdgeInsetsHandlers = handlers;
        break;
    case ScriptFieldCategory::kControlStyle:
        g_scriptFieldsControlStyleHandlers = handlers;
        break;
    default:
        break;
    }
}

// The answer doesn't depend on installation: side offsets and control styles count as wrapped even
// while their handler lookup still returns null.
bool isScriptFieldsWrappedCategory(ScriptFieldCategory category) {
    return category == ScriptFieldCategory::kCurve || category == ScriptFieldCategory::kGradient ||
           category == ScriptFieldCategory::kEdgeInsets || category == ScriptFieldCategory::kControlStyle;
}

// A result of 0 means no known minimum, not an empty record.
uint32_t scriptFieldsWrappedMinimumBytes(ScriptFieldCategory category) {
    switch (category) {
    case ScriptFieldCategory::kCurve:
        return ScriptFieldsCurveRecord::kMinimumBytes;
    case ScriptFieldCategory::kGradient:
        return ScriptFieldsGradientRecord::kMinimumBytes;
    default: {
        const ScriptFieldsRecordHandlers* handlers = scriptFieldsInstalledHandlers(category);
        return handlers != nullptr ? handlers->minimumBytes : 0;
    }
    }
}

// For example, kCurve with kManagedKindStreamReadSwapped and array true gives
// scriptFieldsWrappedReadArray<ScriptFieldsCurveRecord, true>. Callers must expect null, both for
// kinds without a handler and for categories without an installed table.
ManagedFieldHandlerFunction scriptFieldsWrappedHandlerFor(ManagedTransferKindCode kind,
                                                          ScriptFieldCategory category, bool array) {
    switch (category) {
    case ScriptFieldCategory::kCurve:
        return scriptFieldsWrappedChoose<ScriptFieldsCurveRecord>(kind, array);
    case ScriptFieldCategory::kGradient:
        return scriptFieldsWrappedChoose<ScriptFieldsGradientRecord>(kind, array);
    default: {
        const ScriptFieldsRecordHandlers* handlers = scriptFieldsInstalledHandlers(category);
        return handlers != nullptr ? handlers->handlerFor(kind, array) : nullptr;
    }
    }
}

} // namespace vireo
