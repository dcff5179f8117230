#pragma once

namespace vireo {

// The program's version text, for example "0.1.0".
const char* getVersionString();

} // namespace vireo
