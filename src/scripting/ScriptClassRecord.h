#pragma once
// ScriptClassRecord: what the engine knows about one managed script class. Its script type code says
// whether the class can serve as a script at all; its method table maps the engine's fixed events and
// every message that a script may receive to the class's method, looked up once by name and checked
// against the expected signature. Script components and script assets share one record per class through
// the script manager's record map; the record lives as long as one of them holds it.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/memory/LabeledAllocator.h"
#include "scripting/ManagedRuntimeApi.h"
#include "scripting/ScriptFields.h"
#include "scripting/ScriptMethods.h"
#include "world/entities/ComponentMessages.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>

namespace vireo {

class Object;
class ScriptManager;

// Script type codes.
inline constexpr int32_t kScriptTypeUnclassified = -1;
inline constexpr int32_t kScriptTypeBehaviour = 0;   // derives from the script behaviour base
inline constexpr int32_t kScriptTypeObject = 1;      // derives from the script-object base (no entity)
inline constexpr int32_t kScriptTypeNotDerived = -2; // derives from neither base
inline constexpr int32_t kScriptTypeAbstract = -4;   // the runtime's first class-shape query
inline constexpr int32_t kScriptTypeGenericOrInterface = -6; // the second or third class-shape query
inline constexpr int32_t kScriptTypeMissing = -7;            // there is no class

inline bool isUsableScriptType(int32_t code) {
    return code >= 0 && code <= 2;
}

// The event entries of the method table; message entries follow from kScriptEventCount on (entry
// kScriptEventCount + message id).
enum ScriptEventIndex : int32_t {
    kScriptEventFrame = 0,             // the update component list
    kScriptEventFrameEnd = 1,          // the post-update component list
    kScriptEventFixedStep = 2,         // the fixed-step component list
    kScriptEventCreated = 3,           // awake: the first activation
    kScriptEventValidated = 4,         // looked up and checked only
    kScriptEventDefaults = 5,          // looked up and checked only
    kScriptEventQueuedRender = 6,      // the queued-renderable registry
    kScriptEventActivated = 7,         // entering the active state
    kScriptEventDeactivated = 8,       // leaving the active state (first of two)
    kScriptEventReleased = 9,          // leaving the active state (second of two)
    kScriptEventLateStart = 10,        // start (second); may be a coroutine
    kScriptEventStart = 11,            // start (first); may be a coroutine
    kScriptEventImageRendered = 12,    // (source, destination render targets) after a camera rendered
    kScriptEventPrepareRender = 13,    // looked up and checked only
    kScriptEventDrawGui = 14,          // the immediate-mode GUI pass
    kScriptEventDrawHelpers = 15,      // looked up and checked only
    kScriptEventNetworkSerialize = 16, // (stream) or (stream, message information)
    kScriptEventNetworkNotify = 17,    // (message information)
    kScriptEventShutdown = 18,         // the one-shot shutdown notification
    kScriptEventAudioSamples = 19,     // (float[] samples, int channels)
    kScriptEventHierarchyChanged = 20, // an activation change carrying flag 0x10
    kScriptEventCount = 21,
};

// The method name looked up for each event index.
extern const char* const kScriptEventMethodNames[kScriptEventCount];

// The record key of a class: image name, namespace and class name; and the key of a missing class
// (13 characters).
inline constexpr char kScriptClassKeyFormat[] = "%s|%s|%s";
inline constexpr char kMissingScriptClassKey[] = "<missing-key>";
static_assert(sizeof(kMissingScriptClassKey) - 1 == 13);
inline constexpr uint32_t kScriptClassKeySeed = 0xd00dd00d;
// Stands for an empty script name in the problem texts (7 characters).
inline constexpr char kDefaultScriptDisplayName[] = "unnamed";
static_assert(sizeof(kDefaultScriptDisplayName) - 1 == 7);

// The classes and methods that the records and the script manager look up besides the common-class cache:
// filled by the script manager after each load (optional entries stay null without a report).
struct ScriptEventClassTable {
    ManagedClass* enumeratorClass;    // the runtime's enumerator interface (coroutine methods)
    ManagedClass* renderTargetClass;  // parameters of the image-rendered event
    ManagedClass* networkStreamClass; // parameters of the network events
    ManagedClass* netCallInfoClass;
    ManagedClass* floatArrayClass;       // the rank-1 array of the core float class
    ManagedClass* physicsContactClass;   // data of the 3D-physics messages
    ManagedClass* physics2DContactClass; // data of the 2D-physics messages
    ManagedClass* attributedMethodClass; // the attribute that the attributed-method listener wants
    // The two image-effect attributes of an image-rendered method: the first marks an effect that turns a
    // high-dynamic-range image into an ordinary one, the second an effect that runs after the opaque range.
    ManagedClass* imageEffectLowRangeAttributeClass;
    ManagedClass* imageEffectOpaqueStageAttributeClass;
    ScriptMethodHandle initializerMethod; // (string base data folder), run after each load
};

// Fixed names of those look-ups.
inline constexpr char kCoreEnumeratorNamespace[] = "System.Collections";
inline constexpr char kCoreEnumeratorClassName[] = "IEnumerator";
inline constexpr char kRenderTargetClassName[] = "RenderTargetTexture";
inline constexpr char kNetworkStreamClassName[] = "NetworkStream";
// The call information a remote call or a serialisation callback receives (the network layer fills it).
inline constexpr char kNetCallInfoClassName[] = "NetCallInfo";
inline constexpr char kPhysicsContactClassName[] = "Contact";
inline constexpr char kPhysics2DContactClassName[] = "Contact2D";
inline constexpr char kAttributedMethodClassName[] = "RemoteCallAttribute";
inline constexpr char kImageEffectLowRangeAttributeName[] = "ImageEffectToLowRange";
inline constexpr char kImageEffectOpaqueStageAttributeName[] = "ImageEffectAfterOpaque";
inline constexpr char kEngineStartupClassName[] = "EngineStartup";
inline constexpr char kEngineStartMethodName[] = "Start";
inline constexpr char kEngineInitializerMethodName[] = "Initialize";

// The report flags of a signature problem (error, and shown once per holder).
inline constexpr uint32_t kScriptSignatureReportFlags = 0x804;

// Byte-wise order of owned C texts.
struct ScriptMethodNameLess {
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
using ScriptMethodsByName =
    std::map<const char*, ScriptMethodHandle, ScriptMethodNameLess,
             LabeledAllocator<std::pair<const char* const, ScriptMethodHandle>, kMemLabelScripting>>;

class ScriptClassRecord {
public:
    // Count 1 (the record map's reference), type unclassified, empty table and map.
    ScriptClassRecord(ManagedClass* managedClass, int32_t keyHash);
    ~ScriptClassRecord();
    ScriptClassRecord(const ScriptClassRecord&) = delete;
    ScriptClassRecord& operator=(const ScriptClassRecord&) = delete;

    // Atomic increment, then the record enters the script manager's map under its hash.
    void retain();
    // Atomic decrement; the last release destroys the record, otherwise the map lets go of a record that
    // only it still holds.
    void release();

    // The methods of the class and its bases by name, the first met for a name kept.
    void fillMethodsByName();
    // Frees the owned names and empties the map.
    void clearMethodsByName();
    // Sizes the table to the events and the messages and fills it; problems are reported against context.
    void buildMethodTable(Object* context);
    // Calls the installed listener with each method that carries the listened-for attribute.
    void announceAttributedMethods();

    // The entry at an event index or at kScriptEventCount + message id; the empty handle past the table.
    const ScriptMethodHandle& getMethod(int32_t index) const;
    const ScriptMethodHandle& getMessageMethod(int32_t messageId) const {
        return getMethod(kScriptEventCount + messageId);
    }
    ManagedClass* getClass() const { return scriptClass; }
    int32_t getScriptType() const { return scriptType; }
    int32_t getKeyHash() const { return keyHash; }
    int32_t getReferenceCount() const { return referenceCount.load(std::memory_order_acquire); }

    std::atomic<int32_t> referenceCount;
    ManagedClass* scriptClass;
    DynamicArray<ScriptMethodHandle> methodTable;
    ScriptMethodsByName methodsByName;
    int32_t scriptType;
    int32_t keyHash;
    // The managed-field handler lists of the class, built by the script-object serializer on first use.
    ManagedHandlerCacheCell serializationCache;
};

// The key text of a class (kMissingScriptClassKey for null) and its hash.
String formatScriptClassKey(ManagedClass* managedClass);
int32_t scriptClassKeyHash(ManagedClass* managedClass);

// The shared record of the class (null: the missing-class record), created on first request. The count is
// not raised: the caller stores the record and retains it. Errors are reported against context.
ScriptClassRecord* getOrCreateScriptClassRecord(ManagedClass* managedClass, Object* context);
// getOrCreateScriptClassRecord and the caller's retain as one step that another thread cannot come between
// (script components are bound on the loader's worker while the main thread wakes script assets): the
// record holds a reference for the caller and is in the map. Null without a script manager (reported).
ScriptClassRecord* acquireScriptClassRecord(ManagedClass* managedClass, Object* context);
// A new record, classified and, for usable classes, with its method table; not yet in the map.
ScriptClassRecord* createScriptClassRecord(ManagedClass* managedClass, int32_t keyHash, Object* context);

// The message for an unusable type code; empty for other codes.
String describeScriptTypeProblem(int32_t code, const char* scriptName);

// The process-wide listener told about attributed methods; null uninstalls it.
using AttributedMethodListener = void (*)(const char* methodName);
void setAttributedMethodListener(AttributedMethodListener listener);

// 0 <= id < the class-id range, and the class is registered.
bool isValidClassId(int32_t classId);

// Signature checks of the method table (exposed for the components that build on it).
bool checkEventMethodParameters(ManagedMethod* method, ManagedClass* managedClass,
                                ManagedClass* const* expectedClasses, int32_t expectedCount, Object* context,
                                ScriptManager& scriptManager);
bool checkMessageMethod(ManagedMethod* method, int32_t messageId, Object* context,
                        ScriptManager& scriptManager);

} // namespace vireo
