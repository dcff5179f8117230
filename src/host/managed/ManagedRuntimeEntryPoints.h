#pragma once
// The entry points of the managed runtime library, in slot order: the one list from which the engine's
// ManagedRuntimeApi table, its binding by name and the runtime library's exports are all made, so the
// three cannot drift apart. Every handle is an opaque pointer of the runtime; texts are NUL-terminated
// UTF-8. A slot's exported name is kManagedRuntimeExportPrefix followed by the member name.
//
// VIREO_MANAGED_RUNTIME_ENTRY_POINTS(X) calls X(slot, return type, name, (parameters)) for slots 0-207.

#include <cstdint>

namespace vireo {

// Opaque handles of the runtime.
class ManagedDomain;
class ManagedAssembly;
class ManagedAssemblyName;
class ManagedImage;
class ManagedClass;
class ManagedMethod;
class ManagedField;
class ManagedProperty;
class ManagedType;
class ManagedSignature;
class ManagedObject;
class ManagedThread;
class ManagedRuntimeRecord;
class ManagedAttributes;
class ManagedLoaderError;
class ManagedObjectWalk;
struct ManagedString;
struct ManagedArray;

// Callbacks handed to the runtime.
// Maps the name of a native library that scripts ask for to the path to load (or the name itself).
using ManagedNativeLibraryResolver = const char* (*)(const char* libraryName);
// Native-library loading on behalf of the runtime: open (name, flags, error out-cell, user data), symbol
// (library, name, error out-cell, user data) and close (library, user data).
using ManagedLibraryOpenCallback = void* (*)(const char* name, int flags, char** error, void* userData);
using ManagedLibrarySymbolCallback = void* (*)(void* library, const char* name, char** error, void* userData);
using ManagedLibraryCloseCallback = void* (*)(void* library, void* userData);
// Asked before an assembly is loaded from a path; false refuses it.
using ManagedAssemblyPathCheck = bool (*)(const char* path);
// Receives the live objects of an object walk in batches.
using ManagedObjectWalkCallback = void (*)(ManagedObject** objects, int32_t count, void* userData);
using ManagedUnhandledExceptionHook = void (*)(ManagedObject* exception, void* userData);
using ManagedLogHandler = void (*)(const char* logDomain, const char* level, const char* message,
                                   int32_t fatal, void* userData);
using ManagedPrintHandler = void (*)(const char* text, int32_t isStandardOutput);

inline constexpr int kManagedRuntimeEntryPointCount = 208;
// Exported name of a slot: this prefix and the member name ("vireo_managed_getDomain").
#define VIREO_MANAGED_RUNTIME_EXPORT_PREFIX "vireo_managed_"
inline constexpr char kManagedRuntimeExportPrefix[] = VIREO_MANAGED_RUNTIME_EXPORT_PREFIX;

} // namespace vireo

// clang-format off
#define VIREO_MANAGED_RUNTIME_ENTRY_POINTS(X)                                                                 \
    /* Start-up, loading and shut-down. */                                                                   \
    X(0, void, setAssembliesAndConfigDirectories, (const char* assembliesFolder, const char* configFolder))   \
    X(1, void, setAssemblySearchPath, (const char* joinedPaths))                                             \
    X(2, void, setFirstOption, (int32_t value))                                                              \
    X(3, void, setSecondOption, (int32_t value))                                                             \
    X(4, uint32_t, getConfigurationValue, (int32_t key))                                                     \
    X(5, void, setConfigurationValue, (int32_t key, uint32_t value))                                         \
    X(6, void, setCommandLine, (int32_t argumentCount, const char* const* arguments, int32_t flags))         \
    X(7, ManagedDomain*, initializeRootDomain, (const char* domainName, const char* runtimeVersion))        \
    X(8, void, setCurrentDomain, (ManagedDomain* domain))                                                    \
    X(9, void, setConfigurationText, (const char* text))                                                     \
    X(10, void, registerInternalCall, (const char* methodName, const void* function))                        \
    X(11, void, finishStartup, (int32_t value))                                                              \
    X(12, ManagedImage*, getAssemblyImage, (ManagedAssembly* assembly))                                      \
    X(13, ManagedImage*, openImageFromData, (const char* bytes, uint32_t byteCount, int32_t copy,            \
                                             int32_t* status, int32_t referenceOnly, const char* name))     \
    X(14, ManagedAssembly*, loadAssemblyFromImage, (ManagedImage* image, const char* name, int32_t* status,  \
                                                    int32_t referenceOnly))                                 \
    X(15, ManagedClass*, findClassInImage, (ManagedImage* image, const char* namespaceText, const char* name)) \
    X(16, void, closeImage, (ManagedImage* image))                                                           \
    X(17, int32_t, parseAssemblyName, (const char* text, ManagedAssemblyName* out))                          \
    X(18, ManagedAssembly*, findLoadedAssembly, (ManagedAssemblyName* name))                                 \
    X(19, ManagedAssemblyName*, newAssemblyName, (const char* name))                                        \
    X(20, void, freeAssemblyName, (ManagedAssemblyName* name))                                               \
    /* Calls. */                                                                                             \
    X(21, void, raiseException, (ManagedObject* exception))                                                  \
    X(22, ManagedObject*, invokeMethod, (ManagedMethod* method, void* target, void** arguments,              \
                                         ManagedObject** exception))                                        \
    X(23, ManagedMethod*, resolveVirtualMethod, (ManagedObject* object, ManagedMethod* method))              \
    X(24, ManagedMethod*, findMethodInClassByName, (ManagedClass* managedClass, const char* name,            \
                                                    int32_t parameterCount))                                \
    X(25, ManagedField*, findFieldByName, (ManagedClass* managedClass, const char* name))                    \
    X(26, ManagedField*, nextField, (ManagedClass* managedClass, void** iterator))                           \
    X(27, ManagedMethod*, nextMethod, (ManagedClass* managedClass, void** iterator))                         \
    /* Domains and threads. */                                                                               \
    X(28, ManagedDomain*, getThreadDomain, ())                                                               \
    X(29, ManagedThread*, attachThread, (ManagedDomain* domain))                                             \
    X(30, void, detachThread, (ManagedThread* thread))                                                       \
    X(31, ManagedDomain*, getDomain, ())                                                                     \
    X(32, ManagedDomain*, getRootDomain, ())                                                                 \
    X(33, void, cleanupDomain, (ManagedDomain* domain))                                                      \
    X(34, void, shutdownFirst, ())                                                                           \
    X(35, void, shutdownSecond, ())                                                                          \
    X(36, void, shutdownThird, ())                                                                           \
    X(37, void, shutdownFourth, ())                                                                          \
    X(38, void, setNativeLibraryResolver, (ManagedNativeLibraryResolver resolver))                           \
    X(39, void, setDynamicLibraryCallbacks, (ManagedLibraryOpenCallback open,                                \
                                             ManagedLibrarySymbolCallback symbol,                            \
                                             ManagedLibraryCloseCallback close, void* userData))             \
    X(40, void, setAssemblyLoadCheck, (ManagedAssemblyPathCheck check))                                      \
    X(41, void, prepareReloadFirst, (int32_t value))                                                         \
    X(42, void, prepareReloadSecond, (int32_t value))                                                        \
    X(43, void, prepareReloadThird, (int32_t value))                                                         \
    /* Creation (no constructor runs). */                                                                    \
    X(44, ManagedRuntimeRecord*, getClassRuntimeRecord, (ManagedDomain* domain, ManagedClass* managedClass)) \
    X(45, ManagedObject*, newObjectFromRuntimeRecord, (ManagedRuntimeRecord* record))                        \
    X(46, ManagedObject*, newExceptionByName, (ManagedImage* image, const char* namespaceText,                \
                                               const char* name, const char* message))                      \
    X(47, ManagedObject*, getTypeObject, (ManagedDomain* domain, ManagedType* type))                         \
    X(48, ManagedClass*, getClassOfTypeObject, (ManagedObject* typeObject))                                  \
    X(49, int32_t, getClassKind, (ManagedClass* managedClass))                                               \
    /* Methods and objects. */                                                                               \
    X(50, const char*, getMethodName, (ManagedMethod* method))                                               \
    X(51, ManagedClass*, getMethodClass, (ManagedMethod* method))                                            \
    X(52, uint32_t, getMethodFlags, (ManagedMethod* method))                                                 \
    X(53, char*, getMethodFullName, (ManagedMethod* method, int32_t withSignature))                          \
    X(54, ManagedClass*, getObjectClass, (ManagedObject* object))                                            \
    X(55, ManagedDomain*, getObjectDomain, (ManagedObject* object))                                          \
    X(56, uint32_t, getObjectSize, (ManagedObject* object))                                                  \
    X(57, uint32_t, getParameterCount, (ManagedSignature* signature))                                        \
    /* Strings. */                                                                                           \
    X(58, char*, stringToUtf8, (ManagedString* string))                                                      \
    X(59, ManagedString*, newStringFromUtf8, (const char* text))                                             \
    X(60, ManagedString*, newStringFromUtf8Length, (ManagedDomain* domain, const char* bytes,                \
                                                    uint32_t byteCount))                                    \
    X(61, ManagedString*, newStringFromUtf16, (const uint16_t* zeroTerminatedText))                          \
    X(62, int32_t, getStringLength, (ManagedString* string))                                                 \
    X(63, uint16_t*, getStringChars, (ManagedString* string))                                                \
    X(64, ManagedString*, internString, (ManagedString* string))                                             \
    /* Classes. */                                                                                           \
    X(65, const char*, getClassNameText, (ManagedClass* managedClass))                                       \
    X(66, const char*, getClassNamespace, (ManagedClass* managedClass))                                      \
    X(67, void*, unboxValue, (ManagedObject* object))                                                        \
    X(68, ManagedClass*, getClassParent, (ManagedClass* managedClass))                                       \
    X(69, ManagedImage*, getClassImage, (ManagedClass* managedClass))                                        \
    X(70, ManagedType*, getClassType, (ManagedClass* managedClass))                                          \
    X(71, ManagedClass*, getElementClass, (ManagedClass* managedClass))                                      \
    X(72, uint32_t, getClassFlags, (ManagedClass* managedClass))                                             \
    X(73, ManagedType*, getEnumBaseType, (ManagedClass* managedClass))                                       \
    X(74, int32_t, getInstanceSize, (ManagedClass* managedClass))                                            \
    X(75, int32_t, isSubclassOf, (ManagedClass* managedClass, ManagedClass* base, int32_t withInterfaces))   \
    X(76, int32_t, isEnumClass, (ManagedClass* managedClass))                                                \
    X(77, int32_t, isValueTypeClass, (ManagedClass* managedClass))                                           \
    X(78, int32_t, classShapeQueryOne, (ManagedClass* managedClass))                                         \
    X(79, int32_t, classShapeQueryTwo, (ManagedClass* managedClass))                                         \
    X(80, int32_t, classShapeQueryThree, (ManagedClass* managedClass))                                       \
    /* Arrays. */                                                                                            \
    X(81, ManagedArray*, newArray, (ManagedDomain* domain, ManagedClass* elementClass, uintptr_t length))    \
    X(82, ManagedArray*, newArrayWithBounds, (ManagedDomain* domain, ManagedClass* arrayClass,               \
                                              uintptr_t* lengths, intptr_t* lowerBounds))                   \
    X(83, ManagedClass*, getArrayClass, (ManagedClass* elementClass, uint32_t rank))                         \
    X(84, int32_t, classShapeQueryFour, (ManagedClass* managedClass))                                        \
    X(85, ManagedObject*, newObject, (ManagedDomain* domain, ManagedClass* managedClass))                    \
    X(86, int32_t, getArrayElementSize, (ManagedClass* elementClass))                                        \
    X(87, int32_t, getArrayClassElementSize, (ManagedClass* arrayClass))                                     \
    X(88, uintptr_t, getArrayLength, (ManagedArray* array))                                                  \
    X(89, char*, getArrayElementAddress, (ManagedArray* array, int32_t elementSize, uintptr_t index))        \
    X(90, ManagedClass*, getCoreObjectClassHandle, ())                                                       \
    X(91, const char*, getImageName, (ManagedImage* image))                                                  \
    X(92, const char*, getImageFileName, (ManagedImage* image))                                              \
    X(93, int32_t, threadMayRunManagedCode, ())                                                              \
    /* Types and fields. */                                                                                  \
    X(94, int32_t, getTypeCode, (ManagedType* type))                                                         \
    X(95, char*, getTypeName, (ManagedType* type))                                                           \
    X(96, const char*, getFieldName, (ManagedField* field))                                                  \
    X(97, ManagedClass*, getFieldParent, (ManagedField* field))                                              \
    X(98, ManagedType*, getFieldType, (ManagedField* field))                                                 \
    X(99, uint32_t, getFieldOffset, (ManagedField* field))                                                   \
    X(100, uint32_t, getFieldFlags, (ManagedField* field))                                                   \
    X(101, void, getFieldValue, (ManagedObject* object, ManagedField* field, void* out))                     \
    /* Signatures. */                                                                                        \
    X(102, ManagedSignature*, getMethodSignature, (ManagedMethod* method))                                   \
    X(103, ManagedType*, nextParameterType, (ManagedSignature* signature, void** iterator))                  \
    X(104, ManagedType*, getReturnType, (ManagedSignature* signature))                                       \
    X(105, ManagedClass*, getTypeClass, (ManagedType* type))                                                 \
    X(106, int32_t, signatureHasThis, (ManagedSignature* signature))                                         \
    X(107, int32_t, methodPropertyExcludes, (ManagedMethod* method))                                         \
    X(108, int32_t, methodPropertyReadmits, (ManagedMethod* method))                                         \
    X(109, void, takeLoaderError, (int32_t reserved, ManagedLoaderError** cell))                             \
    X(110, ManagedObject*, loaderErrorToException, (ManagedLoaderError* error))                              \
    /* Attributes. */                                                                                        \
    X(111, ManagedAttributes*, getClassAttributes, (ManagedClass* managedClass))                             \
    X(112, ManagedAttributes*, getMethodAttributes, (ManagedMethod* method))                                 \
    X(113, ManagedAttributes*, getFieldAttributes, (ManagedClass* managedClass, ManagedField* field))        \
    X(114, int32_t, hasAttribute, (ManagedAttributes* attributes, ManagedClass* attributeClass))             \
    X(115, void, freeAttributes, (ManagedAttributes* attributes))                                            \
    /* Collector handles and object walks. */                                                                \
    X(116, ManagedObject*, getGcHandleTarget, (uint32_t handle))                                             \
    X(117, void, releaseGcHandle, (uint32_t handle))                                                         \
    X(118, uint32_t, newWeakGcHandle, (ManagedObject* object, int32_t trackResurrection))                    \
    X(119, ManagedObjectWalk*, beginObjectWalk, (ManagedClass* filterClass, int32_t capacity,                \
                                                 ManagedObjectWalkCallback callback, void* userData))       \
    X(120, void, walkFromRoots, (ManagedObjectWalk* walk))                                                   \
    X(121, void, walkFromObject, (ManagedObject* object, ManagedObjectWalk* walk))                           \
    X(122, void, endObjectWalk, (ManagedObjectWalk* walk))                                                   \
    /* Built-in classes of the core library. */                                                              \
    X(123, ManagedClass*, getCoreStringClass, ())                                                            \
    X(124, ManagedClass*, getCoreArrayClass, ())                                                             \
    X(125, ManagedClass*, getCoreExceptionClass, ())                                                         \
    X(126, ManagedClass*, getCoreInt32Class, ())                                                             \
    X(127, ManagedClass*, getCoreSingleClass, ())                                                            \
    X(128, ManagedClass*, getCoreBooleanClass, ())                                                           \
    X(129, ManagedClass*, getCoreByteClass, ())                                                              \
    X(130, uint32_t, newGcHandle, (ManagedObject* object, int32_t pinned))                                   \
    X(131, ManagedClass*, getCoreEnumClass, ())                                                              \
    X(132, ManagedClass*, getCoreVoidClass, ())                                                              \
    X(133, ManagedClass*, getCoreIntPtrClass, ())                                                            \
    X(134, ManagedClass*, getCoreDoubleClass, ())                                                            \
    X(135, ManagedClass*, getCoreCharClass, ())                                                              \
    X(136, ManagedClass*, getCoreInt64Class, ())                                                             \
    X(137, char*, describeCodeAddress, (void* address))                                                      \
    /* Field and property access. */                                                                         \
    X(138, void, setFieldValue, (ManagedObject* object, ManagedField* field, void* value))                   \
    X(139, void, getStaticFieldValue, (ManagedRuntimeRecord* record, ManagedField* field, void* out))        \
    X(140, void, setStaticFieldValue, (ManagedRuntimeRecord* record, ManagedField* field, void* value))      \
    X(141, ManagedObject*, getFieldValueObject, (ManagedDomain* domain, ManagedField* field,                 \
                                                 ManagedObject* object))                                    \
    X(142, ManagedProperty*, findPropertyByName, (ManagedClass* managedClass, const char* name))             \
    X(143, ManagedMethod*, getPropertyGetMethod, (ManagedProperty* property))                                \
    X(144, ManagedMethod*, getPropertySetMethod, (ManagedProperty* property))                                \
    X(145, ManagedProperty*, nextProperty, (ManagedClass* managedClass, void** iterator))                    \
    X(146, void, collectGarbage, (int32_t generation))                                                       \
    X(147, int32_t, getMaxGcGeneration, ())                                                                  \
    X(148, const char*, getPropertyName, (ManagedProperty* property))                                        \
    /* More class queries. */                                                                                \
    X(149, ManagedClass*, nextInterface, (ManagedClass* managedClass, void** iterator))                      \
    X(150, ManagedClass*, nextNestedClass, (ManagedClass* managedClass, void** iterator))                    \
    X(151, ManagedClass*, getNestingClass, (ManagedClass* managedClass))                                     \
    X(152, int32_t, getClassRank, (ManagedClass* managedClass))                                              \
    X(153, int32_t, isDelegateClass, (ManagedClass* managedClass))                                           \
    X(154, uint32_t, getClassTypeToken, (ManagedClass* managedClass))                                        \
    X(155, ManagedObject*, isInstanceOf, (ManagedObject* object, ManagedClass* managedClass))                \
    X(156, ManagedObject*, cloneObject, (ManagedObject* object))                                             \
    X(157, int32_t, getObjectHash, (ManagedObject* object))                                                  \
    X(158, ManagedString*, objectToString, (ManagedObject* object, ManagedObject** exception))               \
    X(159, int32_t, getTypeSize, (ManagedType* type, int32_t* alignment))                                    \
    X(160, int32_t, isTypeByReference, (ManagedType* type))                                                  \
    X(161, int32_t, isTypeReference, (ManagedType* type))                                                    \
    X(162, uint32_t, getSignatureCallConvention, (ManagedSignature* signature))                              \
    X(163, uint32_t, getMethodToken, (ManagedMethod* method))                                                \
    X(164, ManagedObject*, boxValue, (ManagedDomain* domain, ManagedClass* managedClass, void* value))       \
    /* Exceptions. */                                                                                        \
    X(165, ManagedObject*, newArgumentException, (const char* argumentName, const char* message))            \
    X(166, ManagedObject*, newArgumentNullException, (const char* argumentName))                             \
    X(167, ManagedObject*, newNullReferenceException, ())                                                    \
    X(168, ManagedObject*, newIndexOutOfRangeException, ())                                                  \
    X(169, ManagedObject*, newInvalidOperationException, (const char* message))                              \
    X(170, ManagedObject*, newNotSupportedException, (const char* message))                                  \
    X(171, ManagedObject*, newExceptionFromToken, (ManagedImage* image, uint32_t typeToken))                 \
    X(172, void, printUnhandledException, (ManagedObject* exception))                                        \
    X(173, void, setUnhandledExceptionHook, (ManagedUnhandledExceptionHook hook, void* userData))            \
    X(174, ManagedImage*, getCoreLibraryImage, ())                                                           \
    /* Threads and collector regions. */                                                                     \
    X(175, ManagedThread*, getCurrentThread, ())                                                             \
    X(176, void, setMainThread, (ManagedThread* thread))                                                     \
    X(177, int32_t, isForeignThread, (ManagedThread* thread))                                                \
    X(178, void*, gcSafeRegionEnter, (void* stackData))                                                      \
    X(179, void, gcSafeRegionLeave, (void* cookie, void* stackData))                                         \
    X(180, void*, gcUnsafeRegionEnter, (void* stackData))                                                    \
    X(181, void, gcUnsafeRegionLeave, (void* cookie, void* stackData))                                       \
    X(182, int32_t, getGcCollectionCount, (int32_t generation))                                              \
    X(183, int64_t, getGcHeapSize, ())                                                                       \
    X(184, int64_t, getGcUsedSize, ())                                                                       \
    X(185, int32_t, invokeFinalizers, ())                                                                    \
    X(186, void, writeBarrierSetField, (ManagedObject* object, void* fieldAddress, ManagedObject* value))    \
    X(187, void, writeBarrierSetArrayElement, (ManagedArray* array, void* elementAddress,                    \
                                               ManagedObject* value))                                       \
    X(188, void, writeBarrierStore, (void* address, ManagedObject* value))                                   \
    /* Further domains, assemblies and images. */                                                            \
    X(189, ManagedDomain*, createDomain, (const char* friendlyName, const char* configurationFile))          \
    X(190, void, unloadDomain, (ManagedDomain* domain))                                                      \
    X(191, const char*, getDomainFriendlyName, (ManagedDomain* domain))                                      \
    X(192, ManagedDomain*, getDomainById, (int32_t id))                                                      \
    X(193, int32_t, getDomainId, (ManagedDomain* domain))                                                    \
    X(194, ManagedAssembly*, openAssemblyFile, (const char* path, int32_t* status))                          \
    X(195, void, closeAssembly, (ManagedAssembly* assembly))                                                 \
    X(196, const char*, getAssemblyNameText, (ManagedAssembly* assembly))                                    \
    X(197, ManagedAssembly*, getImageAssembly, (ManagedImage* image))                                        \
    X(198, int32_t, getImageTypeCount, (ManagedImage* image))                                                \
    X(199, ManagedClass*, getImageClassByIndex, (ManagedImage* image, int32_t index))                        \
    /* Diagnostics of the runtime itself. */                                                                 \
    X(200, void, setTraceLevel, (const char* level))                                                         \
    X(201, void, setTraceMask, (const char* mask))                                                           \
    X(202, void, setLogHandler, (ManagedLogHandler handler, void* userData))                                 \
    X(203, void, setPrintHandlers, (ManagedPrintHandler standardOutput, ManagedPrintHandler standardError))  \
    X(204, char*, getRuntimeBuildInfo, ())                                                                   \
    X(205, void, freeText, (void* text))                                                                     \
    X(206, void, registerLibraryMapping, (const char* library, const char* function, const char* target,    \
                                          const char* targetFunction))                                      \
    X(207, int32_t, isRuntimeShuttingDown, ())
// clang-format on
