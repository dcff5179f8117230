#pragma once
// What scripts do with entities beyond the component queries and messages: tags named by managed strings,
// entities made by the script side, and components looked up and added by class name or managed type.
// Each answers the way a script expects: an undefined tag raises the engine's exception, a component
// that cannot be added comes back as null with a log line naming the entity.

#include "core/containers/String.h"
#include "scripting/ManagedObjects.h"

#include <cstdint>

namespace vireo {

class Entity;
class ScriptWrapper;

// The name a script-made entity gets when the script gives none.
inline constexpr char kDefaultScriptEntityName[] = "New Entity";

// The tag index of the name; a name that is not a tag raises the engine exception naming it.
uint16_t tagIndexFromScriptString(const ManagedString* name);
// The same for a name already converted; the caller's text must need no release, since the raise never
// returns.
uint16_t tagIndexFromScriptText(const String& name);

// A new active entity with a transform, named by the text (the default name when null).
Entity* createEntityForScript(const char* name);

// The managed class of that name (the namespace before the last '.') among the loaded assemblies, the
// project's before the engine's; null when none has it or there is no script manager.
ManagedClass* findLoadedManagedClassByName(const String& name);

// The first component of the engine class of that name (or derived from it), else the first script
// component whose script is of the named managed class or a subclass. Null when none, and for "".
ScriptWrapper* getComponentByTypeName(Entity* entity, const String& name);

// Adds a component by class name (the engine prefix is stripped) or by managed type; the new component's
// wrapper, or null with a log line (mode 4) naming the entity.
ScriptWrapper* addComponentByNameForScript(Entity* entity, const char* name);
ScriptWrapper* addComponentByTypeForScript(Entity* entity, ManagedObject* typeObject);

} // namespace vireo
