#pragma once
// Managed strings, arrays and type objects as the bridge reads and writes them: the runtime's memory
// layouts, the conversions between managed strings and engine Strings, creation through the runtime's
// root domain, element access, and one-line forwards of the runtime's class, field and method queries.

#include "core/containers/String.h"
#include "scripting/ManagedRuntimeApi.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

// The runtime's object header: two pointer-sized words that the engine never touches.
inline constexpr size_t kManagedObjectHeaderSize = 2 * sizeof(void*);

// A managed string: header, 32-bit count of UTF-16 units, then the units (no terminator relied on).
struct ManagedString {
    void* runtimeHeader[2];
    int32_t length;

    const uint16_t* characters() const {
        return reinterpret_cast<const uint16_t*>(reinterpret_cast<const char*>(this) + kCharactersOffset);
    }
    static constexpr size_t kCharactersOffset = kManagedObjectHeaderSize + sizeof(int32_t);
};

// A one-dimensional managed array: header, bounds (null for one dimension), 32-bit element count, then
// the packed elements from the first 8-byte boundary after the count.
struct ManagedArray {
    void* runtimeHeader[2];
    void* bounds;
    uint32_t length;

    static constexpr size_t kElementsOffset = 4 * sizeof(void*);
};

static_assert(offsetof(ManagedString, length) == kManagedObjectHeaderSize);
static_assert(offsetof(ManagedArray, length) == kManagedObjectHeaderSize + sizeof(void*));

// The holder in which bindings receive a managed string argument (null allowed).
struct ManagedStringRef {
    ManagedString* string;

    static bool isNull(const ManagedStringRef& ref) { return ref.string == nullptr; }
    // The referenced string's length word; the string must not be null.
    static int32_t length(const ManagedStringRef& ref) { return ref.string->length; }
    static void set(ManagedStringRef& ref, ManagedString* string) { ref.string = string; }
};

// ---- Strings ----

// Never null: text that the runtime refuses (null, or not valid UTF-8) gives the empty string.
ManagedString* newManagedString(const char* text);
ManagedString* newManagedStringUtf8(const char* bytes, uint32_t byteCount);
// Null gives the empty String. Short ASCII strings (at most 256 units, all below 128) are copied without a
// runtime call; others are converted by the runtime.
void managedStringToString(String& out, const ManagedString* managedString);
void readManagedStringRef(const ManagedStringRef& ref, String& out);
void managedStringRefToString(const ManagedStringRef& ref, String& out);

// ---- Arrays ----

// The element size argument is not used by the creation itself (callers pass the element's size).
ManagedArray* newManagedArray(ManagedClass* elementClass, int32_t elementSize, uintptr_t length);
ManagedArray* newManagedArray2D(ManagedClass* elementClass, int32_t elementSize, uintptr_t length0,
                                uintptr_t length1);
ManagedArray* newManagedArray3D(ManagedClass* elementClass, int32_t elementSize, uintptr_t length0,
                                uintptr_t length1, uintptr_t length2);
ManagedClass* managedArrayClass(ManagedClass* elementClass, uint32_t rank);

inline uint32_t managedArrayLengthUnchecked(const ManagedArray* array) {
    return array->length;
}
inline uint32_t managedArrayLength(const ManagedArray* array) {
    return array != nullptr ? array->length : 0;
}
// No bound checks: callers check indices against the length first.
inline char* managedArrayElementAddress(ManagedArray* array, uintptr_t index, size_t elementSize) {
    return reinterpret_cast<char*>(array) + ManagedArray::kElementsOffset + index * elementSize;
}
// Object-reference elements are pointer-sized here.
inline ManagedObject** managedArrayElementRef(ManagedArray* array, uintptr_t index) {
    return reinterpret_cast<ManagedObject**>(
        managedArrayElementAddress(array, index, sizeof(ManagedObject*)));
}
inline ManagedObject* getManagedArrayElementRef(ManagedArray* array, uintptr_t index) {
    return *managedArrayElementRef(array, index);
}
// Stores through the collector's write barrier (a plain store into an array of an older generation
// would hide the reference from the next young collection); returns the element's address.
ManagedObject** setManagedArrayElementRef(ManagedArray* array, uintptr_t index, ManagedObject* value);

// ---- Objects and type objects ----

// No constructor runs.
ManagedObject* newManagedObject(ManagedClass* managedClass);
ManagedObject* managedTypeObjectForClass(ManagedClass* managedClass);
ManagedClass* classFromTypeObject(const ManagedObject* typeObject);

// One-line forwards of the runtime's queries.
ManagedClass* managedObjectClass(ManagedObject* object);
const char* managedClassName(ManagedClass* managedClass);
const char* managedClassNamespace(ManagedClass* managedClass);
ManagedClass* managedClassParent(ManagedClass* managedClass);
const char* managedClassImageName(ManagedClass* managedClass);
ManagedImage* managedClassImage(ManagedClass* managedClass);
ManagedType* managedClassType(ManagedClass* managedClass);
uint32_t managedClassFlags(ManagedClass* managedClass);
// Interfaces included.
bool isManagedSubclassOf(ManagedClass* managedClass, ManagedClass* base);
ManagedClass* managedTypeClass(ManagedType* type);
int32_t managedTypeCode(ManagedType* type);
ManagedClass* managedElementClass(ManagedClass* managedClass);
int32_t managedArrayElementSize(ManagedClass* elementClass);
const char* managedFieldName(ManagedField* field);
ManagedClass* managedFieldParent(ManagedField* field);
ManagedType* managedFieldType(ManagedField* field);
uint32_t managedFieldOffset(ManagedField* field);
uint32_t managedFieldFlags(ManagedField* field);
const char* managedMethodName(ManagedMethod* method);
ManagedClass* managedMethodClass(ManagedMethod* method);
int32_t managedMethodParameterCount(ManagedMethod* method);
ManagedType* managedMethodReturnType(ManagedMethod* method);
// The type of parameter index (null past the last one).
ManagedType* managedMethodParameterType(ManagedMethod* method, int32_t index);
bool methodHasAttribute(ManagedMethod* method, ManagedClass* attributeClass);
bool classHasAttribute(ManagedClass* managedClass, ManagedClass* attributeClass);
bool fieldHasAttribute(ManagedClass* managedClass, ManagedField* field, ManagedClass* attributeClass);
ManagedClass* findManagedClassInImage(ManagedImage* image, const char* namespaceText, const char* name);
ManagedImage* coreLibraryImage();
uint32_t newStrongGcHandle(ManagedObject* object);
ManagedObject* gcHandleTarget(uint32_t handle);
void freeGcHandle(uint32_t handle);
ManagedDomain* getRuntimeDomain();
bool isManagedValueType(ManagedClass* managedClass);
bool isManagedEnum(ManagedClass* managedClass);
ManagedType* managedEnumBaseType(ManagedClass* managedClass);
bool managedClassShapeOne(ManagedClass* managedClass);
bool managedClassShapeTwo(ManagedClass* managedClass);
bool managedClassShapeFour(ManagedClass* managedClass);
int32_t managedInstanceSize(ManagedClass* managedClass);
ManagedField* findManagedField(ManagedClass* managedClass, const char* name);
int32_t managedArrayClassElementSize(ManagedClass* arrayClass);
// The caller releases the text with ManagedRuntimeApi::freeText.
char* managedTypeName(ManagedType* type);
ManagedThread* attachRuntimeThread(ManagedDomain* domain);
void detachRuntimeThread(ManagedThread* registration);
ManagedObjectWalk* beginManagedObjectWalk(ManagedClass* filterClass, int32_t capacity,
                                          ManagedObjectWalkCallback callback, void* userData);
void walkManagedRoots(ManagedObjectWalk* walk);
void walkManagedObject(ManagedObject* object, ManagedObjectWalk* walk);
void endManagedObjectWalk(ManagedObjectWalk* walk);

// The core library's generic list class, which the script-object serializer treats like an array.
inline constexpr char kCoreListClassName[] = "List`1";
bool isCoreListClass(ManagedClass* managedClass);
// The list's element array: the second field the runtime lists for the class; null for other classes.
ManagedField* coreListItemsField(ManagedClass* managedClass);
// (flags & 15) == 6: the public access value of a field's attribute word.
inline bool isPublicFieldFlags(uint32_t flags) {
    return (flags & 15u) == 6u;
}
// "<field type> <field name> (in <declaring class>)", for serializer error texts.
void describeManagedField(String& out, ManagedField* field);

} // namespace vireo
