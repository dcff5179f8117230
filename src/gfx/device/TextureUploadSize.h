#pragma once
// The bytes a texture upload reads from its data. The devices walk the mip chain that the width, height,
// depth, level count and format imply, whatever data size the caller names; every upload first checks that
// the named size holds that chain, so that data shorter than it is refused with a report before any byte is
// read past its end.

#include <cstdint>

namespace vireo {

// The byte size of one width x height image of a texture format (the images library's storage size).
using TextureImageBytes = uint32_t (*)(int32_t width, int32_t height, uint32_t format);

// The bytes of levels 0 to mipCount - 1 of a width x height x depth texture, each side halved from level to
// level down to 1; each level is depth images of imageBytes. 0 for a side or a level count below 1.
uint64_t textureMipChainBytes(int32_t width, int32_t height, int32_t depth, int32_t mipCount, uint32_t format,
                              TextureImageBytes imageBytes);

// Whether dataSize, the caller's count of the bytes at the upload's data, holds the needed bytes; false,
// after a report naming the device and the upload, when it does not (a negative count holds none).
bool textureUploadDataFits(const char* deviceName, const char* uploadName, int32_t dataSize, uint64_t needed);

// The same for a cube upload: six faces faceDataSize bytes apart, each holding faceChainBytes; false, after
// a report, when a face is shorter than its chain or the data does not reach the last face's end.
bool cubeUploadDataFits(const char* deviceName, int32_t dataSize, int32_t faceDataSize,
                        uint64_t faceChainBytes);

} // namespace vireo
