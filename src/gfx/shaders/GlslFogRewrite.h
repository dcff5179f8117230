#pragma once
// The fog variants of GLSL programs: the engine's rewrite of a program's vertex and fragment texts so that
// the fragment colour is blended towards a fog colour by the eye distance, for one fog mode (1 linear,
// 2 exponential, 3 squared exponential). The user's main functions are renamed and called from new mains;
// the vertex stage hands the eye distance over in one varying when the program has room for it, else the
// fragment stage takes it from the fragment's window w. The rewritten fragment stage reads two uniforms:
// the fog colour, and the parameters (density / sqrt(ln 2), density / ln 2, -1 / (end - start),
// end / (end - start)) that the device sets.

#include <cstdint>
#include <string>

namespace vireo {

inline constexpr const char* kGlslFogColorUniformName = "_vireoFogColor";
inline constexpr const char* kGlslFogParametersUniformName = "_vireoFogParams";
// The factors of the fog parameters' first two components: 1 / sqrt(ln 2) and 1 / ln 2.
inline constexpr float kGlslFogSquaredDensityFactor = 1.2011224f;
inline constexpr float kGlslFogDensityFactor = 1.4426950f;

// True when the varyings the vertex text declares, plus two, stay within the limit.
bool glslHasRoomForFogVarying(const std::string& vertexText, int32_t maxVaryings);
// Rewrites both texts into the fog variant of the mode; false (the texts unchanged) for a mode outside
// 1..3, a text without a main function, or a fragment text that does not write gl_FragColor.
bool rewriteGlslForFog(std::string& vertexText, std::string& fragmentText, int32_t fogMode, bool hasRoom);

} // namespace vireo
