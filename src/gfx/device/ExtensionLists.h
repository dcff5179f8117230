#pragma once
// The word search of graphics extension lists: an extension string is names separated by spaces, and a
// name is in it only as a whole word. The OpenGL ES and desktop OpenGL back ends answer their extension
// queries with it.

namespace vireo {

// False for a null or empty name, a name containing a space, or a null list; otherwise whether the name
// occurs in the list starting the list or after a space and ending at a space or the list's end.
bool isExtensionInList(const char* list, const char* name);

} // namespace vireo
