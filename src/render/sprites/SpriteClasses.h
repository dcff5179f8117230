#pragma once
// The class callbacks of the sprite effects: sprite set assets (121), camera-facing sprites (122) and their
// camera layer (125) and scene manager (127), projected sprite sets (123) and their camera layer (124);
// and the reset of their process-wide state when the render loop stops.

namespace vireo {

void registerSpriteClasses();
// Empties the projected sprite manager and forgets both sprite materials.
void resetSpriteDrawingState();

} // namespace vireo
