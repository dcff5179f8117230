/*
 * Builds an object's text from its name and a type text, showing the script class where a script
 * component has one and the prefixed engine class otherwise.
 */
#include "world/components/ObjectDescription.h"

#include "core/objects/ClassRegistry.h"
#include "core/objects/Object.h"
#include "core/strings/StringUtilities.h"
#include "world/components/ScriptComponentServices.h"
#include "world/entities/Component.h"

namespace vireo {

String describeObject(Object* object) {
    if (object == nullptr) {
        return String(kNullObjectText);
    }
    String type;
    ManagedClass* scriptClass = isDerivedFrom(object->getClassIdBits(), kScriptComponentClassId)
                                    ? scriptComponentClass(static_cast<Component*>(object))
                                    : nullptr;
    if (scriptClass != nullptr) {
        type = getManagedClassName(scriptClass);
    } else {
        // A script component without a script class is described by its engine class.
        type = kEngineTypeNamePrefix;
        type += getClassNameOfObject(object);
    }
    String text;
    // An object named Door with the script class Mover gives Door (Mover), without the quotes and
    // the suffix of describeObjectForMessage.
    formatString(text, "%s (%s)", object->getName(), type.c_str());
    return text;
}

} // namespace vireo
