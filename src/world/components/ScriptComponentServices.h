#pragma once
// What the component rules, the component adding and the immediate destruction need of script components.
// The scripting bridge lies above the shell, so it installs these functions when the managed runtime is
// up; with none installed no entity has script components and no managed class is ever given.

#include "core/containers/DynamicArray.h"

#include <cstdint>

namespace vireo {

class Component;
class ManagedClass;
class ScriptAsset;

// The script component class.
inline constexpr int32_t kScriptComponentClassId = 114;

// The engine's script namespace: a required managed type in it names an engine component class.
inline constexpr char kEngineScriptNamespace[] = "VireoEngine";
// The qualified-name prefix of engine types (the namespace and a dot): component names may carry it, and
// object descriptions put it before the class name.
inline constexpr char kEngineTypeNamePrefix[] = "VireoEngine.";
static_assert(sizeof(kEngineTypeNamePrefix) - 1 == 12);

// Why a script asset's class is not usable (what the bridge reports as the asset's load state).
enum ScriptLoadState : int32_t {
    kScriptUsable = 0,
    kScriptClassNotFound = 1,
    kScriptNotBehaviour = 2,
    kScriptClassAbstract = 3,
    kScriptClassGeneric = 4,
    kScriptInWrongFile = 5,
    kScriptFileNameMismatch = 6,
    kScriptOtherProblem = 7,
};

struct ScriptComponentServices {
    // The managed class of a script component (null while it has none).
    ManagedClass* (*componentClass)(Component* component);
    // True while the script is inside a call that forbids destroying its component.
    bool (*isDestroyForbidden)(Component* component);
    // Gives a new script component its script: the asset when there is one, else the managed class. The
    // script may destroy the component.
    void (*setScript)(Component* component, ScriptAsset* asset, ManagedClass* managedClass);
    // Script assets by managed class and by class name; null when none.
    ScriptAsset* (*findScriptAssetForClass)(ManagedClass* managedClass);
    ScriptAsset* (*findScriptAssetByName)(const char* className);
    // The managed class of an asset (null when it has none), the class name it names and its load state (a
    // ScriptLoadState).
    ManagedClass* (*scriptAssetClass)(ScriptAsset* asset);
    const char* (*scriptAssetClassName)(ScriptAsset* asset);
    int32_t (*scriptAssetLoadState)(ScriptAsset* asset);
    // Appends the types that the class requires on the same entity, in the class's order; false when the
    // class states no requirements.
    bool (*getRequiredTypes)(ManagedClass* managedClass, DynamicArray<ManagedClass*>& out);
    // The base type that carries a single-instance restriction for the class, or null.
    ManagedClass* (*getSingleInstanceType)(ManagedClass* managedClass);
    // True when managedClass is base or derives from it.
    bool (*isSubclassOf)(ManagedClass* managedClass, ManagedClass* base);
    const char* (*className)(ManagedClass* managedClass);
    const char* (*classNamespace)(ManagedClass* managedClass);
    // The managed class that stands for an engine class id, or null.
    ManagedClass* (*cachedClassForClassId)(int32_t classId);
    // Raises the managed argument exception with the text; does not return to the caller when installed.
    void (*raiseArgumentError)(const char* text);
};

// Copies the table (null installs the empty one).
void setScriptComponentServices(const ScriptComponentServices* services);
const ScriptComponentServices& getScriptComponentServices();

// Calls through the table, answering null, false, 0 or an empty text for absent functions.
ManagedClass* scriptComponentClass(Component* component);
bool isScriptComponentDestroyForbidden(Component* component);
void setScriptComponentScript(Component* component, ScriptAsset* asset, ManagedClass* managedClass);
ScriptAsset* findScriptAssetForManagedClass(ManagedClass* managedClass);
ScriptAsset* findScriptAssetByClassName(const char* className);
ManagedClass* getScriptAssetClass(ScriptAsset* asset);
const char* getScriptAssetClassName(ScriptAsset* asset);
// kScriptOtherProblem when the function is absent.
int32_t getScriptAssetLoadState(ScriptAsset* asset);
bool requiredScriptTypesOf(ManagedClass* managedClass, DynamicArray<ManagedClass*>& out);
ManagedClass* getSingleInstanceScriptType(ManagedClass* managedClass);
// Equal classes count as derived without asking the runtime; null never derives.
bool isManagedClassDerivedFrom(ManagedClass* managedClass, ManagedClass* base);
const char* getManagedClassName(ManagedClass* managedClass);
const char* getManagedClassNamespace(ManagedClass* managedClass);
ManagedClass* cachedScriptClassForClassId(int32_t classId);
void raiseScriptArgumentError(const char* text);

// True for a component whose class is the script component class or derives from it.
bool isScriptComponent(const Component* component);
// The managed class by which a component counts for script requirements: its script's class for a script
// component, else the managed class that stands for its engine class (null when none).
ManagedClass* managedClassForRequirements(Component* component);

} // namespace vireo
