// The wrapping script classes' native records: each class's constructor makes a default record (a
// gradient of two opaque white keys, an empty curve with both wrap modes clamped, zero offsets, a default
// style) and its finalizer frees it. Finalizers run on the runtime's finalizer thread; the memory manager
// takes frees from any thread.

#include "core/memory/MemoryManager.h"
#include "math/AnimationCurve.h"
#include "math/ColorGradient.h"
#include "scripting/ScriptWrappedRecords.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"
#include "ui/ControlStyle.h"
#include "ui/SideOffsets.h"

#include <type_traits>

namespace vireo {

namespace {

// The label of the records, and of the curve's keys.
constexpr MemoryLabel kMemLabelWrappedRecords = kMemLabelScriptHandlers;

template <typename Record> Record* wrappedRecordBindingsNew() {
    if constexpr (std::is_same_v<Record, KeyframeCurve>) {
        return VIREO_NEW(KeyframeCurve, kMemLabelWrappedRecords, kMemLabelWrappedRecords);
    } else {
        return VIREO_NEW(Record, kMemLabelWrappedRecords);
    }
}

// A second construction of the same object keeps its first record.
template <typename Record> void wrappedRecordBindingsInit(ManagedObject* self) {
    if (self == nullptr || getWrappedRecord<Record>(self) != nullptr) {
        return;
    }
    setWrappedRecord(self, wrappedRecordBindingsNew<Record>());
}

template <typename Record> void wrappedRecordBindingsCleanup(ManagedObject* self) {
    Record* record = getWrappedRecord<Record>(self);
    if (record == nullptr) {
        return;
    }
    setWrappedRecord<Record>(self, nullptr);
    VIREO_DELETE(record, kMemLabelWrappedRecords);
}

template <typename Function> const void* wrappedRecordBindingsFunction(Function function) {
    return reinterpret_cast<const void*>(function);
}

const char* const kWrappedRecordBindingsNames[] = {
    "VireoEngine.AnimationCurve::Init",
    "VireoEngine.AnimationCurve::Cleanup",
    "VireoEngine.Gradient::Init",
    "VireoEngine.Gradient::Cleanup",
    "VireoEngine.SideOffsets::Init",
    "VireoEngine.SideOffsets::Cleanup",
    "VireoEngine.ControlStyle::Init",
    "VireoEngine.ControlStyle::Cleanup",
    nullptr,
};
const void* const kWrappedRecordBindingsFunctions[] = {
    wrappedRecordBindingsFunction(&wrappedRecordBindingsInit<KeyframeCurve>),
    wrappedRecordBindingsFunction(&wrappedRecordBindingsCleanup<KeyframeCurve>),
    wrappedRecordBindingsFunction(&wrappedRecordBindingsInit<ColorGradient>),
    wrappedRecordBindingsFunction(&wrappedRecordBindingsCleanup<ColorGradient>),
    wrappedRecordBindingsFunction(&wrappedRecordBindingsInit<SideOffsets>),
    wrappedRecordBindingsFunction(&wrappedRecordBindingsCleanup<SideOffsets>),
    wrappedRecordBindingsFunction(&wrappedRecordBindingsInit<ControlStyle>),
    wrappedRecordBindingsFunction(&wrappedRecordBindingsCleanup<ControlStyle>),
    nullptr,
};

} // namespace

void registerWrappedRecordBindings() {
    registerBindingTable(kWrappedRecordBindingsNames, kWrappedRecordBindingsFunctions);
}

} // namespace vireo
