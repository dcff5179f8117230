#pragma once
// Two-dimensional gradient noise over the absolute values of the coordinates: the integer cell from the
// floor, the fade curve 6t^5 - 15t^4 + 10t^3, a permutation of 0..255 (doubled so that sums of two entries
// need no wrap) and one of the twelve edge gradients of the cube picked by the low four bits of the hash,
// taken in the z = 0 plane. The result lies about [-1, 1]; it is 0 at every integer point and for
// infinite or NaN coordinates.

namespace vireo {

float perlinNoise2D(float x, float y);

} // namespace vireo
