#pragma once
// The rules on which components an entity may hold: the classes a component class requires on the same
// entity, the classes it cannot share an entity with, and the classes of which an entity may hold more
// than one component. The tables are built once, on the first query, from registered class names; a rule
// stated for a class holds for every class derived from it. The object of a rule is matched by derivation
// where the tables are used.

#include "core/containers/DynamicArray.h"
#include "core/memory/MemoryLabel.h"

#include <cstdint>

namespace vireo {

class Component;
class Entity;

// The label of the rule tables.
inline constexpr MemoryLabel kMemLabelComponentRules = kMemLabelClassRegistry;

// Allocates the empty tables (nothing when they exist); scheduled with the start-up callbacks.
void createComponentRules();
// Frees the tables (nothing when there are none).
void destroyComponentRules();
bool areComponentRulesCreated();
// Fills the tables from the registered classes; nothing once built. Every class must be registered first.
void buildComponentRules();

// Enter one rule for the subject and every registered class derived from it. A rule naming a class that is
// not registered is skipped.
void addRequirementRule(const char* subjectClassName, const char* requiredClassName);
void addConflictRule(const char* subjectClassName, const char* conflictingClassName);

// The sorted lists of a class (built on first use; an empty list for a class without rules, and while the
// tables do not exist).
const DynamicArray<int32_t>& getRequiredClasses(int32_t classId);
const DynamicArray<int32_t>& getConflictingClasses(int32_t classId);
// True when the class itself is one of which an entity may hold several components.
bool isMultipleAllowed(int32_t classId);

// The first component of the entity whose class derives from one of the classes conflicting with classId.
Component* findConflictingComponent(Entity* entity, int32_t classId);

} // namespace vireo
