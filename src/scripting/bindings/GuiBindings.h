#pragma once
// The script bindings of the GUI unit: the font asset (its material, characters and face names, and a font
// made by a script) and the screen GUI elements (the element base's hit test and rectangle, the texture
// element, the text element and the camera-side layer's hit test).

namespace vireo {

void registerGuiBindings();

} // namespace vireo
