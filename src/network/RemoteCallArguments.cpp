// Script remote-call arguments: the kinds of values, the checks of the sending side, the encoding, and the
// decoding arena and invocation of the receiving side.
#include "network/RemoteCallArguments.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/strings/StringUtilities.h"
#include "math/Quaternion.h"
#include "math/Vector.h"
#include "network/StateStream.h"
#include "network/peer/BitStream.h"
#include "network/peer/TextCompressor.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ManagedRuntimeApi.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptClassRecord.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptCoroutine.h"
#include "scripting/ScriptMethods.h"
#include "world/components/ScriptComponentServices.h"
#include "world/entities/Entity.h"

#include <cstring>

namespace vireo {

namespace {

// The runtime's element type codes of the parameters that remote calls accept.
constexpr int32_t kElementTypeBoolean = 2;
constexpr int32_t kElementTypeUnsignedByte = 5;
constexpr int32_t kElementTypeInt32 = 8;
constexpr int32_t kElementTypeFloat = 12;
constexpr int32_t kElementTypeString = 14;
constexpr int32_t kElementTypeValueType = 17;
// Only one-dimensional arrays carry this code; an array of more dimensions has another one and
// ends up as Unsupported.
constexpr int32_t kElementTypeSingleDimensionArray = 29;

constexpr size_t kRemoteCallArenaBlockBytes = 1024;
// The most parameters a remote method may declare: the decoded arguments' pointers live on the stack.
constexpr int32_t kMostRemoteCallParameters = 32;
// One less than the buffer that remoteCallReadText decodes into, which leaves room for the
// terminator.
constexpr uint32_t kRemoteCallLongestText = uint32_t(kStateStringCapacity - 1);
// The fewest bits one string of an array takes on the wire: the packed bit count of an empty text.
constexpr uint64_t kRemoteCallLeastStringBits = 8;
// The most strings one array argument may hold: the array of references is made before any string is
// read, so a count the message could hold must still not size an allocation a peer chooses freely.
constexpr int32_t kRemoteCallMostArrayStrings = 4096;

// Both sides derive the kind from the method's declared parameter types. The wire carries no kind,
// so the sender's and the receiver's declarations must agree for the bits to be read correctly.
enum class RemoteValueKind {
    Bool,
    Byte,
    Int,
    Float,
    String,
    Player,
    ReplicaId,
    Vector3,
    Quaternion,
    CallInfo,
    Array,
    Unsupported,
};

// The script-side classes that remote calls compare with, looked up in the engine's script assembly.
struct RemoteCallClasses {
    ManagedClass* player;
    ManagedClass* replicaId;
    ManagedClass* vector3;
    ManagedClass* quaternion;
    ManagedClass* callInfo;
    ManagedClass* attribute;
};

// Looked up afresh by each encode, each invoke and each findRemoteMethod that finds a method, so
// no class pointer is kept between calls. An entry may be null; the code that compares with it has
// to allow for that.
RemoteCallClasses remoteCallClasses() {
    auto find = [](const char* name) {
        return findManagedClass(kEngineScriptAssemblyName, kEngineScriptNamespace, name);
    };
    return RemoteCallClasses{
        find(kNetPlayerClassName), find(kNetViewIdClassName),   find("Vector3"),
        find("Quaternion"),        find(kNetCallInfoClassName), find(kRemoteCallAttributeClassName)};
}

RemoteValueKind remoteValueKindOfClass(ManagedClass* managedClass, const RemoteCallClasses& classes);

RemoteValueKind remoteValueKindOfType(ManagedType* type, const RemoteCallClasses& classes) {
    if (type == nullptr) {
        return RemoteValueKind::Unsupported;
    }
    // The type code alone settles the simple kinds. All structs share one code, so they need their
    // class compared as well. An array is reported as Array whatever it holds: callers must check
    // its element kind separately.
    switch (managedTypeCode(type)) {
    case kElementTypeBoolean:
        return RemoteValueKind::Bool;
    case kElementTypeUnsignedByte:
        return RemoteValueKind::Byte;
    case kElementTypeInt32:
        return RemoteValueKind::Int;
    case kElementTypeFloat:
        return RemoteValueKind::Float;
    case kElementTypeString:
        return RemoteValueKind::String;
    case kElementTypeValueType:
        return remoteValueKindOfClass(managedTypeClass(type), classes);
    case kElementTypeSingleDimensionArray:
        return RemoteValueKind::Array;
    default:
        return RemoteValueKind::Unsupported;
    }
}

RemoteValueKind remoteValueKindOfClass(ManagedClass* managedClass, const RemoteCallClasses& classes) {
    // This test has to come first: a null class would otherwise equal a null entry of the table
    // and be taken for a player or a vector.
    if (managedClass == nullptr) {
        return RemoteValueKind::Unsupported;
    }
    if (managedClass == classes.player) {
        return RemoteValueKind::Player;
    }
    if (managedClass == classes.replicaId) {
        return RemoteValueKind::ReplicaId;
    }
    if (managedClass == classes.vector3) {
        return RemoteValueKind::Vector3;
    }
    if (managedClass == classes.quaternion) {
        return RemoteValueKind::Quaternion;
    }
    if (managedClass == classes.callInfo) {
        return RemoteValueKind::CallInfo;
    }
    return RemoteValueKind::Unsupported;
}

// Bytes are accepted only as array elements; every value kind but the call information may be one.
bool remoteValueKindIsElement(RemoteValueKind kind) {
    return kind != RemoteValueKind::Array && kind != RemoteValueKind::CallInfo &&
           kind != RemoteValueKind::Unsupported;
}

// Arrays are accepted here but not as elements, so int[] can travel and int[][] cannot; with bytes
// it is the other way round, and byte[] travels where a single byte does not. The call information
// is refused because the receiver fills it in itself.
bool remoteValueKindIsParameter(RemoteValueKind kind) {
    return kind != RemoteValueKind::Byte && kind != RemoteValueKind::CallInfo &&
           kind != RemoteValueKind::Unsupported;
}

// The element class of an array parameter or argument type, and its kind.
ManagedClass* remoteArrayElementClass(ManagedType* arrayType) {
    ManagedClass* arrayClass = managedTypeClass(arrayType);
    return arrayClass != nullptr ? managedElementClass(arrayClass) : nullptr;
}

// The returned text may point into storage, so it lasts only as long as that string, and a message
// naming two types needs two storages. The runtime's own copy of the name is released here, once
// it has been copied.
const char* remoteCallTypeName(ManagedType* type, String& storage) {
    if (type == nullptr) {
        return "(none)";
    }
    char* name = managedTypeName(type);
    storage.assign(name != nullptr ? name : "(unnamed)");
    if (name != nullptr) {
        getManagedRuntimeApi().freeText(name);
    }
    return storage.c_str();
}

void remoteCallReport(const String& text) {
    VIREO_REPORT_ERROR(text.c_str());
}

bool remoteCallIsScriptComponent(Component* component) {
    return component != nullptr && isDerivedFrom(component->getClassId(), kScriptComponentClassId);
}

// ---- the sending side ----

// One argument against its parameter: present, of the parameter's type code, of a supported kind and (for
// values and arrays) of the parameter's class or element class.
bool remoteCallCheckArgument(ManagedMethod* method, int32_t index, ManagedObject* argument,
                             const RemoteCallClasses& classes) {
    String text;
    ManagedType* parameterType = managedMethodParameterType(method, index);
    // Null is refused for every kind, strings included, because the wire has no mark for it. Null
    // strings inside an array are handled differently: remoteCallWriteArray sends them as empty.
    if (argument == nullptr) {
        remoteCallReport(formatString(text, "Argument %d of the remote call %s is null", index,
                                      managedMethodName(method)));
        return false;
    }
    ManagedClass* argumentClass = managedObjectClass(argument);
    ManagedType* argumentType = managedClassType(argumentClass);
    // Equal codes are necessary but not enough. They tell an int from a float, yet a Vector3 and a
    // Quaternion are both plain value types, and arrays of any element type look alike; the class
    // comparison at the end separates those.
    if (parameterType == nullptr || managedTypeCode(argumentType) != managedTypeCode(parameterType)) {
        String given, expected;
        remoteCallReport(formatString(text, "Argument %d of the remote call %s is a %s, not a %s", index,
                                      managedMethodName(method), remoteCallTypeName(argumentType, given),
                                      remoteCallTypeName(parameterType, expected)));
        return false;
    }
    const RemoteValueKind kind = remoteValueKindOfType(parameterType, classes);
    bool supported = remoteValueKindIsParameter(kind);
    // For an array the element kind decides as well: an array of call information or of some other
    // struct is refused here, before anything is written.
    if (supported && kind == RemoteValueKind::Array) {
        ManagedClass* element = remoteArrayElementClass(parameterType);
        supported = remoteValueKindIsElement(remoteValueKindOfType(managedClassType(element), classes));
    }
    if (!supported) {
        String name;
        remoteCallReport(
            formatString(text, "Parameter %d of the remote call %s has a type that cannot travel: %s", index,
                         managedMethodName(method), remoteCallTypeName(parameterType, name)));
        return false;
    }
    ManagedClass* expectedClass = kind == RemoteValueKind::Array ? remoteArrayElementClass(parameterType)
                                                                 : managedTypeClass(parameterType);
    ManagedClass* givenClass =
        kind == RemoteValueKind::Array ? managedElementClass(argumentClass) : argumentClass;
    // The remaining kinds are fully identified by their type code. Classes must be identical: a
    // float[] given for an int[] passes the code check, since both are arrays, and is refused here
    // because the element classes differ.
    const bool needsClass =
        kind == RemoteValueKind::Array || managedTypeCode(parameterType) == kElementTypeValueType;
    if (needsClass && givenClass != expectedClass) {
        String given, expected;
        remoteCallReport(formatString(text, "Argument %d of the remote call %s is a %s, not a %s", index,
                                      managedMethodName(method), remoteCallTypeName(argumentType, given),
                                      remoteCallTypeName(parameterType, expected)));
        return false;
    }
    return true;
}

bool remoteCallCheckArguments(ManagedMethod* method, ManagedObject* const* arguments, int32_t count,
                              const RemoteCallClasses& classes) {
    const int32_t declared = managedMethodParameterCount(method);
    String text;
    // Checked by the sender too, because remoteCallInvokeOn has room for no more argument pointers
    // and would reject the call on arrival.
    if (declared > kMostRemoteCallParameters) {
        remoteCallReport(
            formatString(text, "The remote call %s declares %d parameters, more than the %d that can travel",
                         managedMethodName(method), declared, kMostRemoteCallParameters));
        return false;
    }
    // One parameter more than the arguments is allowed for the call information. A method
    // declaring (int, string, info) is called with 2 arguments; with 3, the count passes but the
    // third is refused, since call information is no parameter kind a sender may fill.
    if (declared != count && declared != count + 1) {
        remoteCallReport(formatString(text, "The remote call %s takes %d arguments, not %d",
                                      managedMethodName(method), declared, count));
        return false;
    }
    for (int32_t i = 0; i < declared; ++i) {
        // Reached only when the method declares one parameter more than was given, so this is the
        // last one and the check can end here.
        if (i == count) {
            ManagedType* last = managedMethodParameterType(method, i);
            if (last == nullptr || managedTypeCode(last) != kElementTypeValueType ||
                managedTypeClass(last) != classes.callInfo) {
                remoteCallReport(
                    formatString(text,
                                 "The last parameter of the remote call %s, which no argument fills, "
                                 "must be the call information",
                                 managedMethodName(method)));
                return false;
            }
            return true;
        }
        if (!remoteCallCheckArgument(method, i, arguments[i], classes)) {
            return false;
        }
    }
    return true;
}

void* remoteCallUnbox(ManagedObject* boxed) {
    return getManagedRuntimeApi().unboxValue(boxed);
}

void remoteCallWriteText(StateStream& out, ManagedString* managed) {
    String text;
    managedStringToString(text, managed);
    // Only the report is made here; the text is handed on whole to serializeString. The call is
    // not refused for its length.
    if (std::strlen(text.c_str()) > kRemoteCallLongestText) {
        String report;
        remoteCallReport(formatString(report, "A remote call's string of %zu bytes is cut to %u", text.size(),
                                      kRemoteCallLongestText));
    }
    out.serializeString(text);
}

void remoteCallWriteReplicaId(StateStream& out, const void* value) {
    int32_t words[3];
    // The boxed value is read as three 32-bit words in the order of ReplicaId's fields. The
    // receiving side passes a ReplicaId's own bytes to the runtime, so the script struct and
    // ReplicaId must keep the same layout.
    std::memcpy(words, value, sizeof(words));
    ReplicaId id{uint32_t(words[0]), uint32_t(words[1]), uint32_t(words[2])};
    out.serializeReplicaId(id);
}

// On the wire an array is its count as an int32, then either each string in turn or the elements'
// memory as one run of bytes. The raw form skips the per-value serializers, so element size and
// layout must be the same on both sides. remoteCallReadArray reads exactly this order.
bool remoteCallWriteArray(StateStream& out, ManagedArray* array, const RemoteCallClasses& classes) {
    ManagedClass* element = managedElementClass(managedObjectClass(reinterpret_cast<ManagedObject*>(array)));
    const RemoteValueKind kind = remoteValueKindOfType(managedClassType(element), classes);
    const uint32_t length = managedArrayLength(array);
    int32_t count = int32_t(length);
    out.serializeInt32(count);
    if (kind == RemoteValueKind::String) {
        for (uint32_t i = 0; i < length; ++i) {
            ManagedObject* item = getManagedArrayElementRef(array, i);
            if (item != nullptr) {
                remoteCallWriteText(out, reinterpret_cast<ManagedString*>(item));
            } else {
                // An empty text takes the null string's place, so the strings after it keep their
                // positions. The receiver gets an empty string there, not null.
                String empty;
                out.serializeString(empty);
            }
        }
        return true;
    }
    // Multiplied in 64 bits because serializeBytes takes a 32-bit size. For example, 400,000,000
    // elements of 12 bytes make 4,800,000,000 bytes, which is above 4,294,967,295 and refused
    // instead of wrapping to a smaller size.
    const uint64_t bytes = uint64_t(length) * uint64_t(managedArrayElementSize(element));
    if (bytes > 0xFFFFFFFFu) {
        String text;
        remoteCallReport(
            formatString(text, "A remote call's array of %u elements is too large to send", length));
        return false;
    }
    // An empty array has no first element to point at, so its count of 0 is all that is sent.
    if (bytes > 0) {
        out.serializeBytes(reinterpret_cast<uint8_t*>(managedArrayElementAddress(array, 0, 1)),
                           uint32_t(bytes));
    }
    return true;
}

// Each case must mirror the one in remoteCallReadValue: same serializer, same order, same
// tolerance. Changing one side alone shifts every later argument of the call.
bool remoteCallWriteValue(StateStream& out, ManagedType* parameterType, ManagedObject* argument,
                          const RemoteCallClasses& classes) {
    switch (remoteValueKindOfType(parameterType, classes)) {
    case RemoteValueKind::Bool: {
        // Read as a byte and compared with 0, since a C++ bool may not hold any value but 0 and 1.
        bool value = *static_cast<uint8_t*>(remoteCallUnbox(argument)) != 0;
        out.serializeBool(value);
        return true;
    }
    case RemoteValueKind::Int:
    // A player travels as a single int32: the first four bytes of its boxed struct.
    case RemoteValueKind::Player: {
        int32_t value;
        std::memcpy(&value, remoteCallUnbox(argument), sizeof(value));
        out.serializeInt32(value);
        return true;
    }
    case RemoteValueKind::Float: {
        float value;
        std::memcpy(&value, remoteCallUnbox(argument), sizeof(value));
        out.serializeFloat(value, 0.0f);
        return true;
    }
    case RemoteValueKind::String:
        remoteCallWriteText(out, reinterpret_cast<ManagedString*>(argument));
        return true;
    case RemoteValueKind::ReplicaId:
        remoteCallWriteReplicaId(out, remoteCallUnbox(argument));
        // A failed replica id stops the encoding at once. The other kinds leave stream errors to
        // the isOk check at the end of encodeCallArguments.
        return out.isOk();
    case RemoteValueKind::Vector3: {
        Vector3 value;
        std::memcpy(&value, remoteCallUnbox(argument), sizeof(value));
        out.serializeVector3(value, 0.0f);
        return true;
    }
    case RemoteValueKind::Quaternion: {
        Quaternion value;
        std::memcpy(&value, remoteCallUnbox(argument), sizeof(value));
        out.serializeQuaternion(value, 0.0f);
        return true;
    }
    case RemoteValueKind::Array:
        return remoteCallWriteArray(out, reinterpret_cast<ManagedArray*>(argument), classes);
    // Not reached for arguments that passed remoteCallCheckArgument, which refuses bytes, call
    // information and unsupported types first.
    default:
        return false;
    }
}

// ---- the receiving side ----

// The memory of one call's decoded values: blocks of at least 1024 bytes from the temporary label,
// released together (newest first) when the call is done.
class RemoteCallArena {
public:
    RemoteCallArena() = default;
    // Runs when remoteCallInvokeOn returns, so decoded values and the handles on managed objects
    // last through the method's invocation, and are also released when decoding stops half-way.
    ~RemoteCallArena() {
        for (int32_t i = blockCount - 1; i >= 0; --i) {
            VIREO_FREE(kMemLabelTemp, blocks[i].start);
        }
        for (uint32_t handle : handles) {
            freeGcHandle(handle);
        }
    }
    RemoteCallArena(const RemoteCallArena&) = delete;
    RemoteCallArena& operator=(const RemoteCallArena&) = delete;

    // Takes the next aligned place in the newest block. With 5 bytes used and an alignment of 4,
    // the offset is 8; a value of 12 bytes then leaves 20 used. If it does not fit, a new block is
    // begun and the rest of the old one stays unused. Earlier pointers stay valid because blocks
    // never move or grow.
    void* allocate(size_t size, size_t alignment) {
        if (blockCount > 0) {
            Block& last = blocks[blockCount - 1];
            const size_t offset = (last.used + alignment - 1) / alignment * alignment;
            if (offset + size <= last.capacity) {
                last.used = offset + size;
                return last.start + offset;
            }
        }
        // Null here reaches the caller as a value that could not be read, so the call is refused
        // as mismatched.
        if (blockCount == kMostBlocks) {
            return nullptr;
        }
        // A value larger than 1024 bytes gets a block of exactly its size. Blocks start on a
        // 16-byte boundary, so the first value needs no offset for alignments up to 16.
        const size_t capacity = size > kRemoteCallArenaBlockBytes ? size : kRemoteCallArenaBlockBytes;
        Block& block = blocks[blockCount++];
        block.start = static_cast<uint8_t*>(VIREO_MALLOC_ALIGNED(kMemLabelTemp, capacity, 16));
        block.capacity = capacity;
        block.used = size;
        return block.start;
    }

    // Keeps a managed object made for the call alive until the call is done: the arena's memory is not
    // among the places the collector scans.
    bool keepAlive(ManagedObject* object) {
        // The destructor frees each handle. The result is always true, which lets callers join
        // this call to their null checks.
        handles.push_back(newStrongGcHandle(object));
        return true;
    }

private:
    // used is the offset of the first free byte, and used <= capacity holds after each allocation.
    struct Block {
        uint8_t* start;
        size_t capacity;
        size_t used;
    };
    // Each parameter adds at most one block.
    static constexpr int32_t kMostBlocks = kMostRemoteCallParameters + 1;
    // Only the first blockCount entries are set; the rest are uninitialised and must not be read
    // or freed.
    Block blocks[kMostBlocks];
    int32_t blockCount = 0;
    DynamicArray<uint32_t> handles{kMemLabelTemp};
};

// Copies bytes, so T must be a plain value without a destructor to run: the arena frees the memory
// and destroys nothing in it.
template <typename T> void* remoteCallArenaValue(RemoteCallArena& arena, const T& value) {
    void* at = arena.allocate(sizeof(T), alignof(T));
    if (at != nullptr) {
        std::memcpy(at, &value, sizeof(T));
    }
    return at;
}

ManagedString* remoteCallReadText(StateStream& in, RemoteCallArena& arena) {
    char buffer[kStateStringCapacity];
    const SharedTextCompressorUse compressor;
    // Decodes straight from the underlying bit stream, so a failure shows in this return value and
    // callers test for null, not in.isOk(). The buffer bounds the text whatever length the message
    // claims.
    if (!compressor.get()->decodeText(buffer, kStateStringCapacity, *in.getStream(), 0)) {
        return nullptr;
    }
    ManagedString* text = newManagedString(buffer);
    return text != nullptr && arena.keepAlive(reinterpret_cast<ManagedObject*>(text)) ? text : nullptr;
}

// An array parameter: its count, bounded by the bits the message still holds before anything is made.
ManagedArray* remoteCallReadArray(StateStream& in, ManagedType* parameterType, RemoteCallArena& arena,
                                  const RemoteCallClasses& classes) {
    ManagedClass* element = remoteArrayElementClass(parameterType);
    const RemoteValueKind kind = remoteValueKindOfType(managedClassType(element), classes);
    // Checked again on arrival: the element type comes from this process's own method, which need
    // not match the one the sender checked.
    if (!remoteValueKindIsElement(kind)) {
        return nullptr;
    }
    int32_t count = 0;
    in.serializeInt32(count);
    // Taken after the count has been read, so it measures only what is left for the elements and
    // any later arguments.
    const uint64_t bitsLeft = in.getStream()->unreadBits();
    const int32_t elementSize = managedArrayElementSize(element);
    // A negative count would turn into a huge unsigned one below, and an element size of 0 would
    // make any count appear to fit the message.
    if (!in.isOk() || count < 0 || elementSize <= 0) {
        return nullptr;
    }
    const bool strings = kind == RemoteValueKind::String;
    if (strings && count > kRemoteCallMostArrayStrings) {
        String text;
        remoteCallReport(formatString(text,
                                      "A remote call's string array holds %d strings; at most %d may travel",
                                      count, kRemoteCallMostArrayStrings));
        return nullptr;
    }
    // Any element other than a string costs its size in bytes.
    const uint64_t leastBits =
        strings ? uint64_t(count) * kRemoteCallLeastStringBits : uint64_t(count) * uint64_t(elementSize) * 8;
    // Compared before the array is made, so a count alone cannot cause a large allocation. 1000
    // elements of 12 bytes need 96,000 bits; with 800 left, the call is refused here. 100 strings
    // need at least 800 bits and would just pass, though reading them may still fail.
    if (leastBits > bitsLeft) {
        String text;
        remoteCallReport(
            formatString(text, "A remote call's array of %d elements is longer than its message", count));
        return nullptr;
    }
    ManagedArray* array = newManagedArray(element, elementSize, uintptr_t(count));
    // The handle is taken before any string is made, because each new string may start a
    // collection and the array must survive it.
    if (array == nullptr || !arena.keepAlive(reinterpret_cast<ManagedObject*>(array))) {
        return nullptr;
    }
    if (kind == RemoteValueKind::String) {
        for (int32_t i = 0; i < count; ++i) {
            ManagedString* text = remoteCallReadText(in, arena);
            // One unreadable string gives up the whole array, since the position of everything
            // after it is unknown. The arena still holds what was made so far and lets it go at
            // the end.
            if (text == nullptr) {
                return nullptr;
            }
            setManagedArrayElementRef(array, uintptr_t(i), reinterpret_cast<ManagedObject*>(text));
        }
        return array;
    }
    if (count > 0) {
        // The product stays within the bits checked above, so the bytes read are those the message
        // holds.
        in.serializeBytes(reinterpret_cast<uint8_t*>(managedArrayElementAddress(array, 0, 1)),
                          uint32_t(count) * uint32_t(elementSize));
    }
    return in.isOk() ? array : nullptr;
}

// One parameter decoded into the arena; the argument pointer the runtime takes for it, or null when the
// value cannot be read.
void* remoteCallReadValue(StateStream& in, ManagedType* parameterType, RemoteCallArena& arena,
                          const RemoteCallContext& context, const RemoteCallClasses& classes) {
    // Null from any case means the value could not be read and never stands for a null argument.
    // That is why remoteCallInvokeOn can use the pointer itself as its success test.
    switch (remoteValueKindOfType(parameterType, classes)) {
    case RemoteValueKind::Bool: {
        bool value = false;
        in.serializeBool(value);
        // Stored as one byte of 0 or 1, the size of a script bool.
        return in.isOk() ? remoteCallArenaValue(arena, uint8_t(value ? 1 : 0)) : nullptr;
    }
    case RemoteValueKind::Int:
    case RemoteValueKind::Player: {
        int32_t value = 0;
        in.serializeInt32(value);
        return in.isOk() ? remoteCallArenaValue(arena, value) : nullptr;
    }
    case RemoteValueKind::Float: {
        float value = 0;
        in.serializeFloat(value, 0.0f);
        return in.isOk() ? remoteCallArenaValue(arena, value) : nullptr;
    }
    case RemoteValueKind::String:
        // Strings and arrays are returned as the managed object itself, while values are returned
        // as a pointer to their bytes in the arena: the runtime takes the two in these different
        // forms.
        return remoteCallReadText(in, arena);
    case RemoteValueKind::ReplicaId: {
        ReplicaId value;
        in.serializeReplicaId(value);
        return in.isOk() ? remoteCallArenaValue(arena, value) : nullptr;
    }
    case RemoteValueKind::Vector3: {
        Vector3 value{0, 0, 0};
        in.serializeVector3(value, 0.0f);
        return in.isOk() ? remoteCallArenaValue(arena, value) : nullptr;
    }
    case RemoteValueKind::Quaternion: {
        Quaternion value{0, 0, 0, 0};
        in.serializeQuaternion(value, 0.0f);
        return in.isOk() ? remoteCallArenaValue(arena, value) : nullptr;
    }
    case RemoteValueKind::CallInfo:
        // Takes nothing from the stream: the receiver builds this value from the context it was
        // given, so the sender's arguments are not its source.
        return remoteCallArenaValue(
            arena, RemoteCallInfoValue{context.timestamp, context.senderPlayerId, context.replicaId});
    case RemoteValueKind::Array:
        return remoteCallReadArray(in, parameterType, arena, classes);
    default:
        return nullptr;
    }
}

// Invoked ends the search through the components, while the other two let the next script try.
// Threw is kept apart from Mismatched because it clears the sender of blame.
enum class RemoteCallOutcome { Invoked, Mismatched, Threw };

// Decodes and runs the method on one component.
RemoteCallOutcome remoteCallInvokeOn(ScriptComponent* component, const ScriptMethodHandle& method,
                                     ManagedClass* scriptClass, BitStream& stream, uint32_t argumentsStart,
                                     const RemoteCallContext& context, const RemoteCallClasses& classes) {
    // An earlier component may have read part or all of the arguments, so each attempt goes back
    // to where they start.
    stream.setReadOffset(argumentsStart);
    const int32_t declared = managedMethodParameterCount(method.method);
    RemoteCallArena arena;
    void* pointers[kMostRemoteCallParameters + 1] = {};
    StateStream in(&stream, true);
    // Has to be known before the loop, which writes to pointers by parameter index. The receiving
    // method is local and may declare more than the sender's did.
    bool valid = declared >= 0 && declared <= kMostRemoteCallParameters;
    // Stops at the first value that fails, since the next one would be read from the wrong
    // position.
    for (int32_t i = 0; i < declared && valid; ++i) {
        pointers[i] =
            remoteCallReadValue(in, managedMethodParameterType(method.method, i), arena, context, classes);
        valid = pointers[i] != nullptr;
    }
    if (!valid) {
        String text;
        remoteCallReport(
            formatString(text, "The remote call %s of %s was received with arguments that do not match",
                         managedMethodName(method.method), managedClassName(scriptClass)));
        return RemoteCallOutcome::Mismatched;
    }
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    if (api.threadMayRunManagedCode() == 0) {
        VIREO_REPORT_ERROR("A remote call cannot run script code on this thread");
        // Reported as Invoked although nothing ran: the arguments were sound, so the sender is not
        // blamed, and trying further components on this thread would meet the same refusal.
        return RemoteCallOutcome::Invoked;
    }
    ManagedObject* exception = nullptr;
    // A static method gets no instance. The arguments are pointers into the arena or managed
    // objects it keeps alive, so the arena must outlive this call.
    ManagedObject* result = api.invokeMethod(
        method.method, method.isInstance ? component->instance() : nullptr, pointers, &exception);
    if (exception != nullptr) {
        logManagedException(exception, component->getInstanceId(), nullptr);
        return RemoteCallOutcome::Threw;
    }
    // A method that returns something may be a coroutine, so its result is handed on to be started
    // as one; a method returning nothing gives null and is finished.
    if (result != nullptr) {
        startScriptCoroutineFromEnumerator(component, method, result);
    }
    return RemoteCallOutcome::Invoked;
}

} // namespace

// Returns 1 when the method is found and marked, 0 when this script has no method of that name,
// and -1 after reporting a problem. With 0 or 1 both outputs are set; with -1 they may be
// untouched, so callers set them to empty values first.
int32_t findRemoteMethod(Component* component, const char* name, ScriptMethodHandle* method,
                         ManagedClass** scriptClass) {
    String text;
    if (!remoteCallIsScriptComponent(component)) {
        VIREO_REPORT_ERROR("Remote calls reach script components only");
        return -1;
    }
    auto* script = static_cast<ScriptComponent*>(component);
    ManagedObject* instance = script->instance();
    if (instance == nullptr) {
        remoteCallReport(formatString(
            text, "The remote call %s reached a script component without a script instance", name));
        return -1;
    }
    *scriptClass = managedObjectClass(instance);
    *method = script->findMethod(name);
    // Not reported here, because another script of the same entity may have the method. The
    // callers report it once, when no script had it.
    if (method->isEmpty()) {
        return 0;
    }
    const RemoteCallClasses classes = remoteCallClasses();
    // The name may come from the network, so only marked methods may be reached by it. If the
    // attribute class itself was not found, every method counts as unmarked.
    if (classes.attribute == nullptr || !methodHasAttribute(method->method, classes.attribute)) {
        remoteCallReport(formatString(text, "The method %s of %s is not marked as a remote call", name,
                                      managedClassName(*scriptClass)));
        return -1;
    }
    return 1;
}

bool encodeCallArguments(Entity& entity, const char* name, BitStream& stream, ManagedObject* const* arguments,
                         int32_t argumentCount) {
    const RemoteCallClasses classes = remoteCallClasses();
    // Every script with the call checks the arguments before anything is written: a refusal leaves the
    // call's stream as it was.
    ManagedMethod* first = nullptr;
    for (size_t i = 0; i < entity.getComponentCount(); ++i) {
        Component* component = entity.getComponentAt(i);
        if (!remoteCallIsScriptComponent(component)) {
            continue;
        }
        ScriptMethodHandle method = g_emptyScriptMethodHandle;
        ManagedClass* scriptClass = nullptr;
        const int32_t lookup = findRemoteMethod(component, name, &method, &scriptClass);
        // One script with an unmarked method of this name, or without an instance, refuses the
        // whole call even if another script could take it.
        if (lookup < 0) {
            return false;
        }
        if (lookup == 0) {
            continue;
        }
        if (!remoteCallCheckArguments(method.method, arguments, argumentCount, classes)) {
            return false;
        }
        // The first match supplies the parameter types for writing. Every other match passed the
        // same checks against the same arguments, so its types agree and the single encoding fits
        // them all.
        if (first == nullptr) {
            first = method.method;
        }
    }
    if (first == nullptr) {
        String text;
        remoteCallReport(
            formatString(text, "No script of %s has the remote call %s", entity.getName(), name));
        return false;
    }
    // Written into a scratch stream first, so that a value that cannot travel leaves the call's stream as
    // it was.
    BitStream values;
    StateStream out(&values, false);
    // Goes by the arguments given, not the parameters declared, so a trailing call information
    // parameter is never written.
    for (int32_t a = 0; a < argumentCount; ++a) {
        if (!remoteCallWriteValue(out, managedMethodParameterType(first, a), arguments[a], classes)) {
            return false;
        }
    }
    if (!out.isOk()) {
        return false;
    }
    // Copies the exact number of bits used, without rounding to bytes: the receiver reads on bit
    // by bit from where its arguments start.
    stream.appendBitsFrom(values, values.getBitsUsed());
    return true;
}

// Returns true once a script has taken the call, and later scripts with the same method are then
// not tried. A script whose arguments mismatch or whose method throws passes the call on to the
// next one.
bool invokeRemoteMethod(Entity& entity, const char* name, BitStream& stream, const RemoteCallContext& context,
                        bool* malformed) {
    const RemoteCallClasses classes = remoteCallClasses();
    // Kept so that every attempt can read the same arguments again from their first bit.
    const uint32_t argumentsStart = stream.getReadOffset();
    bool found = false;
    bool threw = false;
    if (malformed != nullptr) {
        *malformed = false;
    }
    for (size_t i = 0; i < entity.getComponentCount(); ++i) {
        Component* component = entity.getComponentAt(i);
        if (!remoteCallIsScriptComponent(component)) {
            continue;
        }
        ScriptMethodHandle method = g_emptyScriptMethodHandle;
        ManagedClass* scriptClass = nullptr;
        const int32_t lookup = findRemoteMethod(component, name, &method, &scriptClass);
        if (lookup < 0) {
            if (malformed != nullptr) {
                *malformed = true;
            }
            // A method that exists but is not marked, or a script without an instance, ends the
            // call at once as malformed, before later components are looked at.
            return false;
        }
        if (lookup == 0) {
            continue;
        }
        found = true;
        const RemoteCallOutcome outcome =
            remoteCallInvokeOn(static_cast<ScriptComponent*>(component), method, scriptClass, stream,
                               argumentsStart, context, classes);
        if (outcome == RemoteCallOutcome::Invoked) {
            return true;
        }
        // One throw is remembered over all attempts. If the first script mismatches and the second
        // throws, the arguments did fit somewhere, so the message is not called malformed.
        threw = threw || outcome == RemoteCallOutcome::Threw;
    }
    // With no script found nothing can have thrown, so the call also counts as malformed below.
    if (!found) {
        String text;
        remoteCallReport(
            formatString(text, "No script of %s has the remote call %s", entity.getName(), name));
    }
    // A method that ran and threw is the receiving script's own failure, not the sender's.
    if (malformed != nullptr) {
        *malformed = !threw;
    }
    return false;
}

} // namespace vireo
