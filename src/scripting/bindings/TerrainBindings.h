#pragma once

namespace vireo {

void registerTerrainBindings();

} // namespace vireo
