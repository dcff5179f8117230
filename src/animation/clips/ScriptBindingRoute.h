#pragma once
// The script side of the animation binding registry: finding the script component that runs a script asset
// on an entity, listing the bindable fields of its managed class (float and boolean fields, also inside
// nested value records, and top-level fields that hold engine objects) and moving engine-object references
// through such fields. The animation module installs it at its class initialisation.

namespace vireo {

struct ScriptBindingRoute;

const ScriptBindingRoute& getAnimationScriptBindingRoute();
void installAnimationScriptBindingRoute();
void uninstallAnimationScriptBindingRoute();

} // namespace vireo
