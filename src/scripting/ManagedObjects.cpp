/*
 * Gives the rest of the engine plain functions for managed strings, arrays, objects, classes,
 * fields and methods, each ending in calls through the runtime's function table. Most forward one
 * request and at most turn an integer answer into a bool. The others add what callers would
 * otherwise have to remember: a fallback to the empty string, a fast path for short ASCII text,
 * the write barrier for array elements, and the release of text and attribute records the runtime
 * hands out. No state is kept here between calls.
 */
#include "scripting/ManagedObjects.h"

#include "core/strings/StringUtilities.h"

#include <cstring>

namespace vireo {
namespace {

// Strings of at most this many units, all ASCII, are copied without the runtime.
constexpr int32_t kManagedStringFastPathUnits = 256;

// The table is fetched anew for each use and no reference to it is kept in this file.
ManagedRuntimeApi& objectsRuntimeApi() {
    return getManagedRuntimeApi();
}

} // namespace

// ---- Strings ----

ManagedString* newManagedString(const char* text) {
    // Null text and text for which the runtime returns no string both end in the empty managed
    // string, so callers need no branch of their own for either case.
    ManagedString* string = text != nullptr ? objectsRuntimeApi().newStringFromUtf8(text) : nullptr;
    return string != nullptr ? string : objectsRuntimeApi().newStringFromUtf8("");
}

ManagedString* newManagedStringUtf8(const char* bytes, uint32_t byteCount) {
    // The length is passed explicitly, so the bytes need no terminator. Like newManagedString,
    // this falls back to the empty string when the runtime returns none.
    ManagedString* string =
        objectsRuntimeApi().newStringFromUtf8Length(objectsRuntimeApi().getDomain(), bytes, byteCount);
    return string != nullptr ? string : objectsRuntimeApi().newStringFromUtf8("");
}

void managedStringToString(String& out, const ManagedString* managedString) {
    // A null managed string and an empty one both become empty text, so the caller cannot tell
    // them apart afterwards.
    if (managedString == nullptr) {
        out.assign("", 0);
        return;
    }
    const int32_t length = managedString->length;
    // The limit is also the size of the stack buffer, so 256 units just fit, while 257 go straight
    // to the runtime. An empty string finishes here too, with zero units copied.
    if (length <= kManagedStringFastPathUnits) {
        char buffer[kManagedStringFastPathUnits];
        const uint16_t* units = managedString->characters();
        int32_t i = 0;
        for (; i < length; ++i) {
            if (units[i] >= 128) {
                break;
            }
            buffer[i] = static_cast<char>(units[i]);
        }
        if (i == length) {
            // The buffer has no terminator, so the length must be passed along.
            out.assign(buffer, static_cast<size_t>(length));
            return;
        }
    }
    // The runtime's entry takes a non-const string, hence the cast. The returned text belongs to
    // this function until it is given back below.
    char* text = objectsRuntimeApi().stringToUtf8(const_cast<ManagedString*>(managedString));
    if (text == nullptr) {
        out.assign("", 0);
        return;
    }
    out.assign(text);
    // Must come after the assignment, which still reads the text, and must use the runtime's own
    // release function because the runtime allocated it.
    objectsRuntimeApi().freeText(text);
}

void readManagedStringRef(const ManagedStringRef& ref, String& out) {
    String converted;
    managedStringToString(converted, ref.string);
    // Assigning from the bare pointer passes no length, so the text ends at the first zero
    // character, even where managedStringToString kept one inside a short ASCII string.
    out.assign(converted.c_str());
}

void managedStringRefToString(const ManagedStringRef& ref, String& out) {
    readManagedStringRef(ref, out);
}

// ---- Arrays ----

ManagedArray* newManagedArray(ManagedClass* elementClass, int32_t elementSize, uintptr_t length) {
    (void)elementSize;
    return objectsRuntimeApi().newArray(objectsRuntimeApi().getDomain(), elementClass, length);
}

ManagedArray* newManagedArray2D(ManagedClass* elementClass, int32_t elementSize, uintptr_t length0,
                                uintptr_t length1) {
    (void)elementSize;
    // The number of entries here has to equal the rank given to getArrayClass. Lengths 4 and 3
    // make a rank 2 array of 12 elements.
    uintptr_t lengths[2] = {length0, length1};
    return objectsRuntimeApi().newArrayWithBounds(objectsRuntimeApi().getDomain(),
                                                  objectsRuntimeApi().getArrayClass(elementClass, 2), lengths,
                                                  nullptr);
}

ManagedArray* newManagedArray3D(ManagedClass* elementClass, int32_t elementSize, uintptr_t length0,
                                uintptr_t length1, uintptr_t length2) {
    (void)elementSize;
    // As in the two-dimensional case, three lengths go with rank 3; lengths 2, 3 and 4 make 24
    // elements.
    uintptr_t lengths[3] = {length0, length1, length2};
    return objectsRuntimeApi().newArrayWithBounds(objectsRuntimeApi().getDomain(),
                                                  objectsRuntimeApi().getArrayClass(elementClass, 3), lengths,
                                                  nullptr);
}

ManagedClass* managedArrayClass(ManagedClass* elementClass, uint32_t rank) {
    return objectsRuntimeApi().getArrayClass(elementClass, rank);
}

ManagedObject** setManagedArrayElementRef(ManagedArray* array, uintptr_t index, ManagedObject* value) {
    ManagedObject** element = managedArrayElementRef(array, index);
    // The reference is stored through the runtime's write barrier and not by plain assignment, so
    // that the garbage collector learns of the new reference from the array to the value.
    objectsRuntimeApi().writeBarrierSetArrayElement(array, element, value);
    return element;
}

// ---- Objects and type objects ----

ManagedObject* newManagedObject(ManagedClass* managedClass) {
    return objectsRuntimeApi().newObject(objectsRuntimeApi().getDomain(), managedClass);
}

ManagedObject* managedTypeObjectForClass(ManagedClass* managedClass) {
    // Null passes through, so the result of a failed class look-up can be given here directly; a
    // class without a type also gives null.
    if (managedClass == nullptr) {
        return nullptr;
    }
    ManagedType* type = objectsRuntimeApi().getClassType(managedClass);
    if (type == nullptr) {
        return nullptr;
    }
    return objectsRuntimeApi().getTypeObject(objectsRuntimeApi().getDomain(), type);
}

ManagedClass* classFromTypeObject(const ManagedObject* typeObject) {
    if (typeObject == nullptr) {
        return nullptr;
    }
    // The type handle is the first field after the header.
    ManagedType* type = nullptr;
    // Nothing checks that the object really is a type object. For an object of another class,
    // these bytes would be some other field read as a type pointer.
    std::memcpy(&type, reinterpret_cast<const char*>(typeObject) + kManagedObjectHeaderSize, sizeof(type));
    return objectsRuntimeApi().getTypeClass(type);
}

ManagedClass* managedObjectClass(ManagedObject* object) {
    return objectsRuntimeApi().getObjectClass(object);
}
const char* managedClassName(ManagedClass* managedClass) {
    return objectsRuntimeApi().getClassNameText(managedClass);
}
const char* managedClassNamespace(ManagedClass* managedClass) {
    return objectsRuntimeApi().getClassNamespace(managedClass);
}
ManagedClass* managedClassParent(ManagedClass* managedClass) {
    return objectsRuntimeApi().getClassParent(managedClass);
}
const char* managedClassImageName(ManagedClass* managedClass) {
    // The name is that of the image containing the class, so two steps are needed: class to image,
    // then image to name.
    return objectsRuntimeApi().getImageName(objectsRuntimeApi().getClassImage(managedClass));
}
ManagedImage* managedClassImage(ManagedClass* managedClass) {
    return objectsRuntimeApi().getClassImage(managedClass);
}
ManagedType* managedClassType(ManagedClass* managedClass) {
    return objectsRuntimeApi().getClassType(managedClass);
}
uint32_t managedClassFlags(ManagedClass* managedClass) {
    return objectsRuntimeApi().getClassFlags(managedClass);
}
bool isManagedSubclassOf(ManagedClass* managedClass, ManagedClass* base) {
    // The last argument is 1 here, while ScriptArgumentList::matchesParameters passes 0 to the
    // same runtime function, so the two checks are not the same call.
    return objectsRuntimeApi().isSubclassOf(managedClass, base, 1) != 0;
}
ManagedClass* managedTypeClass(ManagedType* type) {
    return objectsRuntimeApi().getTypeClass(type);
}
int32_t managedTypeCode(ManagedType* type) {
    return objectsRuntimeApi().getTypeCode(type);
}
ManagedClass* managedElementClass(ManagedClass* managedClass) {
    return objectsRuntimeApi().getElementClass(managedClass);
}
int32_t managedArrayElementSize(ManagedClass* elementClass) {
    // Takes the class of the elements; managedArrayClassElementSize further down takes the class
    // of the array itself.
    return objectsRuntimeApi().getArrayElementSize(elementClass);
}
const char* managedFieldName(ManagedField* field) {
    return objectsRuntimeApi().getFieldName(field);
}
ManagedClass* managedFieldParent(ManagedField* field) {
    return objectsRuntimeApi().getFieldParent(field);
}
ManagedType* managedFieldType(ManagedField* field) {
    return objectsRuntimeApi().getFieldType(field);
}
uint32_t managedFieldOffset(ManagedField* field) {
    return objectsRuntimeApi().getFieldOffset(field);
}
uint32_t managedFieldFlags(ManagedField* field) {
    return objectsRuntimeApi().getFieldFlags(field);
}
const char* managedMethodName(ManagedMethod* method) {
    return objectsRuntimeApi().getMethodName(method);
}
ManagedClass* managedMethodClass(ManagedMethod* method) {
    return objectsRuntimeApi().getMethodClass(method);
}
int32_t managedMethodParameterCount(ManagedMethod* method) {
    // The count comes from the signature, and the cast makes it signed so that it can be compared
    // with the signed argument counts used by the invocation code.
    return static_cast<int32_t>(
        objectsRuntimeApi().getParameterCount(objectsRuntimeApi().getMethodSignature(method)));
}
ManagedType* managedMethodReturnType(ManagedMethod* method) {
    return objectsRuntimeApi().getReturnType(objectsRuntimeApi().getMethodSignature(method));
}

ManagedType* managedMethodParameterType(ManagedMethod* method, int32_t index) {
    ManagedSignature* signature = objectsRuntimeApi().getMethodSignature(method);
    void* iterator = nullptr;
    ManagedType* type = nullptr;
    // The runtime offers only a forward iterator, so reaching index 2 takes three steps: types 0,
    // 1 and 2. A negative index takes none and gives null.
    for (int32_t i = 0; i <= index; ++i) {
        type = objectsRuntimeApi().nextParameterType(signature, &iterator);
    }
    return type;
}

namespace {

// Takes over the attribute record: whoever calls this must not use or free it afterwards. A null
// record counts as not having the attribute.
bool attributesHold(ManagedAttributes* attributes, ManagedClass* attributeClass) {
    if (attributes == nullptr) {
        return false;
    }
    const bool found = objectsRuntimeApi().hasAttribute(attributes, attributeClass) != 0;
    // The answer is stored before this line because the record can no longer be queried once it is
    // freed.
    objectsRuntimeApi().freeAttributes(attributes);
    return found;
}

} // namespace

bool methodHasAttribute(ManagedMethod* method, ManagedClass* attributeClass) {
    return attributesHold(objectsRuntimeApi().getMethodAttributes(method), attributeClass);
}
bool classHasAttribute(ManagedClass* managedClass, ManagedClass* attributeClass) {
    return attributesHold(objectsRuntimeApi().getClassAttributes(managedClass), attributeClass);
}
// A field's attributes are looked up with its class as well, unlike those of a method, so the
// caller supplies both.
bool fieldHasAttribute(ManagedClass* managedClass, ManagedField* field, ManagedClass* attributeClass) {
    return attributesHold(objectsRuntimeApi().getFieldAttributes(managedClass, field), attributeClass);
}
ManagedClass* findManagedClassInImage(ManagedImage* image, const char* namespaceText, const char* name) {
    return objectsRuntimeApi().findClassInImage(image, namespaceText, name);
}
ManagedImage* coreLibraryImage() {
    return objectsRuntimeApi().getCoreLibraryImage();
}
uint32_t newStrongGcHandle(ManagedObject* object) {
    // The handle is a number that stands for the object. It stays allocated until it is passed to
    // freeGcHandle, so each one made here needs a matching release.
    return objectsRuntimeApi().newGcHandle(object, 1);
}
ManagedObject* gcHandleTarget(uint32_t handle) {
    // Ask for the object again through the handle instead of storing a raw pointer beside it; a
    // handle that has been released must not be used here.
    return objectsRuntimeApi().getGcHandleTarget(handle);
}
void freeGcHandle(uint32_t handle) {
    objectsRuntimeApi().releaseGcHandle(handle);
}
ManagedDomain* getRuntimeDomain() {
    return objectsRuntimeApi().getDomain();
}
bool isManagedValueType(ManagedClass* managedClass) {
    return objectsRuntimeApi().isValueTypeClass(managedClass) != 0;
}
bool isManagedEnum(ManagedClass* managedClass) {
    return objectsRuntimeApi().isEnumClass(managedClass) != 0;
}
ManagedType* managedEnumBaseType(ManagedClass* managedClass) {
    return objectsRuntimeApi().getEnumBaseType(managedClass);
}
bool managedClassShapeOne(ManagedClass* managedClass) {
    return objectsRuntimeApi().classShapeQueryOne(managedClass) != 0;
}
bool managedClassShapeTwo(ManagedClass* managedClass) {
    return objectsRuntimeApi().classShapeQueryTwo(managedClass) != 0;
}
bool managedClassShapeFour(ManagedClass* managedClass) {
    return objectsRuntimeApi().classShapeQueryFour(managedClass) != 0;
}
int32_t managedInstanceSize(ManagedClass* managedClass) {
    return objectsRuntimeApi().getInstanceSize(managedClass);
}
ManagedField* findManagedField(ManagedClass* managedClass, const char* name) {
    return objectsRuntimeApi().findFieldByName(managedClass, name);
}
int32_t managedArrayClassElementSize(ManagedClass* arrayClass) {
    return objectsRuntimeApi().getArrayClassElementSize(arrayClass);
}
char* managedTypeName(ManagedType* type) {
    // The text is allocated by the runtime for the caller, who gives it back through the runtime's
    // freeText, as describeManagedField does.
    return objectsRuntimeApi().getTypeName(type);
}
ManagedThread* attachRuntimeThread(ManagedDomain* domain) {
    // Keep the returned registration: detachRuntimeThread needs it to undo this attachment.
    return objectsRuntimeApi().attachThread(domain);
}
void detachRuntimeThread(ManagedThread* registration) {
    objectsRuntimeApi().detachThread(registration);
}
ManagedObjectWalk* beginManagedObjectWalk(ManagedClass* filterClass, int32_t capacity,
                                          ManagedObjectWalkCallback callback, void* userData) {
    // Starts a sequence: the walk returned here is passed to walkManagedRoots or
    // walkManagedObject, and finally to endManagedObjectWalk. The callback and userData are handed
    // over together, so userData must stay valid while the walk is in use.
    return objectsRuntimeApi().beginObjectWalk(filterClass, capacity, callback, userData);
}
void walkManagedRoots(ManagedObjectWalk* walk) {
    objectsRuntimeApi().walkFromRoots(walk);
}
void walkManagedObject(ManagedObject* object, ManagedObjectWalk* walk) {
    objectsRuntimeApi().walkFromObject(object, walk);
}
void endManagedObjectWalk(ManagedObjectWalk* walk) {
    // Last step of the sequence; the walk pointer must not be used after this.
    objectsRuntimeApi().endObjectWalk(walk);
}

bool isCoreListClass(ManagedClass* managedClass) {
    if (managedClass == nullptr) {
        return false;
    }
    const char* name = objectsRuntimeApi().getClassNameText(managedClass);
    // The name alone would also match a script's own class that happens to be called the same, so
    // the class must come from the core library image too. Images are compared by pointer.
    return name != nullptr && std::strcmp(name, kCoreListClassName) == 0 &&
           objectsRuntimeApi().getClassImage(managedClass) == objectsRuntimeApi().getCoreLibraryImage();
}

ManagedField* coreListItemsField(ManagedClass* managedClass) {
    if (!isCoreListClass(managedClass)) {
        return nullptr;
    }
    void* iterator = nullptr;
    // The first field is stepped over and the second one returned, so the result depends on the
    // order in which the runtime lists the fields of the list class. The class check above keeps
    // this positional rule from being applied to other classes.
    objectsRuntimeApi().nextField(managedClass, &iterator);
    return objectsRuntimeApi().nextField(managedClass, &iterator);
}

void describeManagedField(String& out, ManagedField* field) {
    // Of the three names only this one is freed at the end; the field and class names are merely
    // read and are not released here.
    char* typeName = objectsRuntimeApi().getTypeName(objectsRuntimeApi().getFieldType(field));
    const char* fieldName = objectsRuntimeApi().getFieldName(field);
    const char* className = objectsRuntimeApi().getClassNameText(objectsRuntimeApi().getFieldParent(field));
    // Missing names become empty text because %s must not receive null. A field count of type
    // System.Int32 in the class Player reads "System.Int32 count (in Player)".
    formatString(out, "%s %s (in %s)", typeName != nullptr ? typeName : "",
                 fieldName != nullptr ? fieldName : "", className != nullptr ? className : "");
    // Comes after the formatting, which still reads the type name.
    objectsRuntimeApi().freeText(typeName);
}

} // namespace vireo
