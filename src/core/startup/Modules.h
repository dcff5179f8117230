#pragma once
// Optional engine modules (physics, 2D physics, audio, navigation, animation, user interface...) hand the
// engine an (initialise, shutdown) pair; the modules' initialise functions register their own classes
// while the core classes are registered.

namespace vireo {

using ModuleInitializeFunction = void (*)(void* argument);
using ModuleShutdownFunction = void (*)();

// At most kMaxModules pairs; a further one is reported and ignored.
inline constexpr int kMaxModules = 32;
void registerModule(ModuleInitializeFunction initialize, ModuleShutdownFunction shutdown);
// The built-in module list: each optional module linked into the program registers its pair. The program
// installs the function that does it (the core does not know the modules).
void registerBuiltInModules();
void setBuiltInModuleList(void (*registerModules)());
// When no module has registered yet, runs the built-in list first; then every module's initialise in
// registration order with argument.
void runModuleInitializers(void* argument);
// Every module's shutdown, in reverse registration order.
void runModuleShutdowns();
int getRegisteredModuleCount();
// Forgets every registered pair (process shutdown, tests).
void clearRegisteredModules();

} // namespace vireo
