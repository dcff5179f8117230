#pragma once
// Serialization of the fields of script objects. For each managed class and transfer kind a flat list of
// fixed-size handler entries is built once from the runtime's reflection data (base classes first, nested
// serializable records spliced in after a nested-object entry that counts them) and then run over every
// object of that class. Lists of the cached kinds are kept in a per-class cache published by one atomic
// compare-exchange; the byte-swapped read builds its list at every call. The stream kinds are in
// ScriptFields.cpp, the converting read, the type tree and the reference remap in ScriptFieldsKinds.cpp.

#include "core/containers/DynamicArray.h"
#include "core/memory/MemoryLabel.h"
#include "scripting/ManagedRuntimeApi.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vireo {

class ConvertingReader;
class ReferenceRemapper;
class StreamReader;
class StreamWriter;
class TypeTreeBuilder;

// Transfer kind codes; bit 8 marks a list that keeps only the handlers that can reach a reference.
using ManagedTransferKindCode = uint16_t;
inline constexpr ManagedTransferKindCode kManagedKindStreamRead = 1;
inline constexpr ManagedTransferKindCode kManagedKindStreamReadSwapped = 2;
inline constexpr ManagedTransferKindCode kManagedKindStreamWrite = 3;
inline constexpr ManagedTransferKindCode kManagedKindConvertingRead = 5;
inline constexpr ManagedTransferKindCode kManagedKindTypeTree = 6;
inline constexpr ManagedTransferKindCode kManagedKindRemapReferences = 0x107;
inline constexpr ManagedTransferKindCode kManagedKindReferencesOnly = 0x100;

inline constexpr uint32_t kScriptFieldMetaFlags = 0x800;
inline constexpr uint32_t kScriptFieldBooleanMetaFlag = 0x100;
inline constexpr int32_t kManagedMaxNestingDepth = 7;
inline constexpr char kSerializationHooksInterfaceName[] = "ISerializationHooks";
// The method of the style class that a style object runs once its record was read or remapped.
inline constexpr char kStyleRefreshMethodName[] = "RefreshFromRecord";
inline constexpr char kBeforeStoreMethodName[] = "BeforeStore";
inline constexpr char kAfterLoadMethodName[] = "AfterLoad";
// Field names that contain this text are compiler-generated (backing fields and the like).
inline constexpr char kCompilerGeneratedFieldMarker[] = "k__BackingField";

// Type-tree texts of the layer mask: its node type and the field of its bits.
inline constexpr char kLayerMaskTypeName[] = "LayerMask";
inline constexpr char kLayerMaskBitsFieldName[] = "bits";
// The reference type name is "Link<$", the bare class name and ">", built in a buffer of this size; longer
// class names are cut.
inline constexpr size_t kReferenceTypeNameCapacity = 128;

// ECMA-335 element type codes used by the field walk.
inline constexpr int32_t kManagedTypeBoolean = 2;
inline constexpr int32_t kManagedTypeChar = 3;
inline constexpr int32_t kManagedTypeInt8 = 4;
inline constexpr int32_t kManagedTypeUInt8 = 5;
inline constexpr int32_t kManagedTypeInt16 = 6;
inline constexpr int32_t kManagedTypeUInt16 = 7;
inline constexpr int32_t kManagedTypeInt32 = 8;
inline constexpr int32_t kManagedTypeUInt32 = 9;
inline constexpr int32_t kManagedTypeInt64 = 10;
inline constexpr int32_t kManagedTypeUInt64 = 11;
inline constexpr int32_t kManagedTypeFloat = 12;
inline constexpr int32_t kManagedTypeDouble = 13;
inline constexpr int32_t kManagedTypeString = 14;
inline constexpr int32_t kManagedTypeValueType = 17;
inline constexpr int32_t kManagedTypeClass = 18;
inline constexpr int32_t kManagedTypeArray = 29;

// The category of a value (a single field, or the elements of an array or list field).
enum class ScriptFieldCategory : int32_t {
    kNone = 0,
    kByte, // boolean, unsigned byte, enumeration over a byte
    kInt8,
    kInt16, // char, 16-bit (list elements only)
    kInt32, // 32-bit signed and unsigned, enumeration over int32
    kInt64, // 64-bit (list elements only)
    kFloat,
    kDouble,
    kString,
    kVector2,
    kVector3,
    kVector4, // also the rotation, the rectangle and the four-float colour
    kMatrix4x4,
    kBox,
    kColor32,
    kLayerMask,
    kGradient,     // wrapping class of a colour gradient
    kCurve,        // wrapping class of a keyframe curve
    kEdgeInsets,   // wrapping class of side offsets
    kControlStyle, // wrapping class of a GUI control style (holds references)
    kReference,    // engine-object reference
    kNested,       // serializable record of a script assembly
};

// The engine script types that the field walk recognises by class identity; looked up by name in the
// engine's script assembly when a class handle holder exists.
struct ScriptFieldClasses {
    ManagedClass* vector2Class;
    ManagedClass* vector3Class;
    ManagedClass* vector4Class;
    ManagedClass* quaternionClass;
    ManagedClass* rectClass;
    ManagedClass* colorClass;
    ManagedClass* color32Class;
    ManagedClass* matrixClass;
    ManagedClass* boundsClass;
    ManagedClass* layerMaskClass;
    // Classes whose objects wrap a native record (ScriptWrappedRecords.h).
    ManagedClass* gradientClass;
    ManagedClass* curveClass;
    ManagedClass* edgeInsetsClass;
    ManagedClass* widgetStyleClass;
    // The style class's parameterless method that a style object runs after its record was read or its
    // references remapped (null when the class has none).
    ManagedMethod* styleRefreshMethod;
    ManagedClass* engineObjectClass;
    ManagedClass* delegateClass;           // fields of delegate types are never stored
    ManagedClass* serializeFieldAttribute; // a private field carrying it is stored
    ManagedClass* stopClasses[3];          // base classes whose fields are never visited
    ManagedClass* callbackInterface;       // told before a store and after a load
    ManagedMethod* beforeStoreMethod;
    ManagedMethod* afterLoadMethod;
};

// The table of the running class handle holder, filled on first use; all null without one.
const ScriptFieldClasses& getScriptFieldClasses();
// Forgets the looked-up handles (after a domain reload).
void resetScriptFieldClasses();

// What one handler knows of its field.
struct ManagedFieldInfo {
    ManagedField* field;
    const char* fieldName;
    const char* typeName;
    ManagedClass* fieldClass;
    int32_t typeCode;
    uint32_t offset; // in a boxed object, header included
    uint32_t metaFlags;
    ManagedClass* valueClass; // the element class for array and list fields
    int32_t valueTypeCode;
    ScriptFieldCategory category; // of the value (the element for arrays)
    uint32_t nestedCount;         // entries that follow and belong to a nested record
    int32_t isList;               // array entries: 1 for a list field
    // Serialization callback entries: the class's implementation and which of the two it is.
    ManagedMethod* callbackMethod;
    uint8_t callbackIsInstance; // the runtime's answer with the method: its signature takes an instance
    uint8_t callbackBefore;
    uint8_t callbackAfter;
};

struct ManagedHandlerFrame;
using ManagedFieldHandlerFunction = void (*)(const ManagedFieldInfo& info, ManagedHandlerFrame& frame);

// The handlers of a wrapping-class category whose record lives above the bridge (kEdgeInsets: the UI's side
// offsets, kControlStyle: its control styles): the fewest stored bytes of one record and the value or
// whole-array handler of a transfer kind (null: the kind has none). The bindings install them
// (setScriptFieldsRecordHandlers, kept by address; null uninstalls); until then such fields have no handler.
struct ScriptFieldsRecordHandlers {
    uint32_t minimumBytes;
    ManagedFieldHandlerFunction (*handlerFor)(ManagedTransferKindCode kind, bool array);
};
// Only kEdgeInsets and kControlStyle take handlers; other categories are ignored.
void setScriptFieldsRecordHandlers(ScriptFieldCategory category, const ScriptFieldsRecordHandlers* handlers);

struct ManagedFieldHandler {
    ManagedFieldHandlerFunction handler;
    ManagedFieldInfo info;
};

struct ManagedFieldHandlerList {
    explicit ManagedFieldHandlerList(bool reported = false)
        : handlers(kMemLabelScriptHandlers), depthLimitReported(reported) {}

    void append(const ManagedFieldHandler& entry) { handlers.pushBack(entry); }
    void appendAll(const ManagedFieldHandlerList& other) {
        for (const ManagedFieldHandler& entry : other.handlers) {
            handlers.pushBack(entry);
        }
    }

    DynamicArray<ManagedFieldHandler> handlers;
    bool depthLimitReported;
};

// {boxed, address, class}: a field's address is address + offset, less the object header when the data
// is not a boxed object.
struct ManagedValueLocation {
    bool isObject;
    char* data;
    ManagedClass* managedClass;
};

struct ManagedHandlerCursor {
    const ManagedFieldHandler* first;
    const ManagedFieldHandler* current;
    const ManagedFieldHandler* end;
    size_t remaining;
};

struct ManagedArraySlot {
    ManagedArray* array;
    int32_t count; // -1: no array
};

struct ManagedHandlerFrame {
    ManagedValueLocation location;
    ManagedHandlerCursor cursor;
    void* context;
    ManagedArraySlot array;
};

// The lists of one class for the cached kinds: stream read, stream write, type tree, remap and converting
// read, in this order.
struct ManagedClassHandlerCache {
    static constexpr int kSlotCount = 7;
    struct Slot {
        ManagedTransferKindCode kind = 0;
        ManagedFieldHandlerList list;
    };

    const ManagedFieldHandlerList* find(ManagedTransferKindCode kind) const;

    uint32_t count = 0;
    Slot slots[kSlotCount];
};

// Where a class keeps its cache (the script class record holds one such cell).
using ManagedHandlerCacheCell = std::atomic<ManagedClassHandlerCache*>;

ManagedClassHandlerCache* buildManagedClassHandlerCache(ManagedClass* managedClass, bool& depthReported);
void destroyManagedClassHandlerCache(ManagedClassHandlerCache* cache);
// The cached list of the kind, building the class's cache on first use and installing it with one
// compare-exchange (a losing copy is destroyed); null for a null cell or an uncached kind.
const ManagedFieldHandlerList* findManagedFieldHandlers(ManagedHandlerCacheCell* cell,
                                                        ManagedClass* managedClass,
                                                        ManagedTransferKindCode kind, bool& depthReported);

// Builds the list of one class for one kind at depth 0.
void buildManagedFieldHandlers(ManagedClass* managedClass, ManagedTransferKindCode kind,
                               ManagedFieldHandlerList& list);

// Runs a list over a location.
void runManagedFieldHandlers(const ManagedFieldHandler* first, const ManagedFieldHandler* end, void* context,
                             const ManagedValueLocation& location);

// The entry points: the fields of one managed object in the kind; cell may be null (no cache).
void transferManagedFieldsStreamRead(StreamReader& reader, ManagedObject* object, ManagedClass* managedClass,
                                     ManagedHandlerCacheCell* cell);
void transferManagedFieldsStreamReadSwapped(StreamReader& reader, ManagedObject* object,
                                            ManagedClass* managedClass, ManagedHandlerCacheCell* cell);
void transferManagedFieldsStreamWrite(StreamWriter& writer, ManagedObject* object, ManagedClass* managedClass,
                                      ManagedHandlerCacheCell* cell);
// Reads the fields by name through a converting reader that stands inside the object's stored node.
void transferManagedFieldsConvertingRead(ConvertingReader& reader, ManagedObject* object,
                                         ManagedClass* managedClass, ManagedHandlerCacheCell* cell);
// Adds one node per field under the builder's current node.
void transferManagedFieldsTypeTree(TypeTreeBuilder& builder, ManagedObject* object,
                                   ManagedClass* managedClass, ManagedHandlerCacheCell* cell);
// Passes every reference the fields hold (inside arrays, lists and nested records too) through the
// remapper's function; the answers are stored only when the remapper writes back.
void transferManagedFieldsRemapReferences(ReferenceRemapper& remapper, ManagedObject* object,
                                          ManagedClass* managedClass, ManagedHandlerCacheCell* cell);

// Writes the reference type name of the class into buffer (kReferenceTypeNameCapacity bytes) and returns it.
const char* buildReferenceTypeName(char* buffer, ManagedClass* managedClass);

// References to engine objects go through the script wrappers: the instance id a wrapper holds (0 for
// null), and the wrapper of an instance id (resolved, and loaded when stored, first; null for id 0 and
// for ids that name nothing).
int32_t scriptFieldWrapperInstanceId(ManagedObject* wrapper);
ManagedObject* scriptFieldWrapperForInstanceId(int32_t instanceId);

} // namespace vireo
