#pragma once
// The 16-bit code in which cooked hulls store unit normals: bits 0-2 the order of the absolute
// components (bit 0 |x| > |y|, bit 1 |y| > |z|, bit 2 |z| > |x|), bits 3-5 the signs of x, y, z, bits 6-10
// the first angle index a and bits 11-15 the second b. The smallest absolute component is sin(a s), the
// middle cos(a s) sin(b s) and the largest cos(a s) cos(b s), for the angle step s; both angles are
// rounded toward zero, so a decoded normal lies within about s of the encoded one.

#include <cstdint>

namespace vireo::physicssdk {

class PhysicsStream;
struct Vector3;

// s, the angle (radians) of one index step: pi / 124, so that the largest second angle (pi / 4, the middle
// component's share of a normal with a zero smallest one) falls on index 31.
inline constexpr float kNormalCodeAngleStep = 3.14159265358979f / 124.0f;
// The angle index scale is (4 x 2^bits - 4) times this: 124 / pi for 5 bits, the reciprocal of the step.
inline constexpr float kNormalCodeScale = 1.0f / 3.14159265358979f;
// Angle bits of the stored code.
inline constexpr uint32_t kNormalCodeBits = 5;

// Bits of the code.
inline constexpr uint16_t kNormalCodeOrderMask = 0x7;
inline constexpr uint16_t kNormalCodeSignX = 0x8;
inline constexpr uint16_t kNormalCodeSignY = 0x10;
inline constexpr uint16_t kNormalCodeSignZ = 0x20;
inline constexpr uint32_t kNormalCodeFirstAngleShift = 6;
inline constexpr uint32_t kNormalCodeSecondAngleShift = 11;

struct NormalCodeParts {
    uint32_t signs; // bit 0 x < 0, bit 1 y < 0, bit 2 z < 0
    uint32_t orderCode;
    int32_t firstAngle;
    int32_t secondAngle;
};

// kNormalCodeFunction: the inverse sine, clamped to its values at -1 and 1.
float normalCodeFunction(float value);
NormalCodeParts encodeNormal(float x, float y, float z, uint32_t bits);
// ((b << 5 | a) << 3 | signs) << 3 | order code; an angle index outside 0 to 31 is reported and packed all
// the same.
uint16_t packNormalCode(const NormalCodeParts& parts);
uint16_t encodeNormalCode(const Vector3& normal);
// The code the hull writer stores: the encoder's angle indices, the second raised where needed so that the
// table's smallest value is the first angle's sine, the order code taken from the decoded magnitudes and
// no sign on a component that decodes to zero. Decoding it and settling again gives the same code, so a
// loaded hull writes back the codes it was read with (the plain encoding of a vector with equal
// components, or with a tiny negative one, decodes to a vector that encodes differently).
uint16_t settledNormalCode(const Vector3& normal);
Vector3 decodeNormalCode(uint16_t code);
// Reads count 16-bit codes (swapped when asked) and writes count unit vectors.
void decodeNormals(uint32_t count, Vector3* out, bool swap, PhysicsStream& stream);

} // namespace vireo::physicssdk
