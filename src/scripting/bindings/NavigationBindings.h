#pragma once
// The navigation binding unit (NavigationBindings.cpp: the mesh queries, the area table, the link
// component, the path object and the obstacle component; NavAgentBindings.cpp: the agent component) and
// what its two sources share.

#include "math/Vector.h"
#include "scripting/ManagedObjects.h"

#include <cstddef>

namespace vireo {

struct NavPathResult;

// The native path record a managed NavPath holds (its first field), or null when it has none.
NavPathResult* navigationBindingsPathRecord(ManagedObject* path);
// The record of a required path argument: a null path, or one whose record was freed, raises the
// null-reference exception.
NavPathResult& navigationBindingsRequiredPath(ManagedObject* path);
// A new managed Vector3 array of the points (empty when points is null or count is 0); null when the
// runtime cannot make one.
ManagedArray* navigationBindingsVector3Array(const Vector3* points, size_t count);

// The agent component's table (NavAgentBindings.cpp), registered third of the four navigation tables.
void registerNavAgentBindings();

} // namespace vireo
