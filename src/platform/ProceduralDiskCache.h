#pragma once
// The disk cache operations that procedural materials keep their generated outputs through: the shell's
// disk cache (its current folder) and its entry descriptions.

namespace vireo {

// Installs them for the procedural output cache (the program's start-up calls it).
void installProceduralDiskCache();

} // namespace vireo
