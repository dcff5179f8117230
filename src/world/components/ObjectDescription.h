#pragma once
// The printable description of an engine object that scripts get as the object's text form: the object's
// name and a type text, the engine class name after the engine's namespace prefix, or for a script
// component the name of its script class.

#include "core/containers/String.h"

namespace vireo {

class Object;

// The text of a null object.
inline constexpr char kNullObjectText[] = "null";
static_assert(sizeof(kNullObjectText) - 1 == 4);

// kNullObjectText for null; otherwise "<name> (<type text>)".
String describeObject(Object* object);

} // namespace vireo
