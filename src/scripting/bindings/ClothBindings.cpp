// The cloth components as scripts reach them: the cloth base, the free cloth, the skin-attached cloth and
// the cloth renderer.

#include "scripting/bindings/PhysicsBindingSupport.h"

namespace vireo {

void registerClothBindingRows() {}

} // namespace vireo
