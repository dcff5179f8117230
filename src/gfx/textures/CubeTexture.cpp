// The cube texture: face set-up and checks, per-face mip rebuild, the one cube upload, seam smoothing over
// the cube's edges, its stored form (the 2D form, then the six source references), and the face copies of
// the camera's cube capture.
#include "gfx/textures/CubeTexture.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/images/PixelAccess.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/ObjectTransfer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo {

namespace {

// What the device's read-back writes for each pixel.
constexpr int32_t kCubeReadBytesPerPixel = 4;
constexpr float kCubeByteToUnit = 1.0f / 255.0f;
// The eased falloff t * t * (kCubeEaseA - kCubeEaseB * t).
constexpr float kCubeEaseA = 3.0f;
// With these two constants the curve runs from 0 at t = 0 to 1 at t = 1 and is flat at both ends,
// so a blend band starts and stops without a visible crease; t = 0.5 gives 0.25 * 2 = 0.5.
constexpr float kCubeEaseB = 2.0f;

// The label is passed twice: once for the allocation itself and once for the constructor, which
// hands it on to Texture2D.
Object* cubeCreate(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(CubeTexture, label, label, mode);
}

void cubeRegisterClass() {
    // The 2D texture's record goes in first, because the cube's record refers to it by class id.
    addTexture2DClassRecord();
    addClassRecord(CubeTexture::kClassId, Texture2D::kClassId, CubeTexture::kClassName,
                   static_cast<int32_t>(sizeof(CubeTexture)), cubeCreate, false);
}

// ---- cube geometry: face coordinates and directions (+X, -X, +Y, -Y, +Z, -Z) ----

struct CubePoint {
    float v[3];
};

// The point of face f at face coordinates (s, t) in [-1, 1] on the cube's surface.
CubePoint cubeFacePoint(int32_t f, float s, float t) {
    // One coordinate is fixed at the face's sign and the other two carry s and t.
    // cubeFaceCoordinates is the exact inverse, so a sign changed here must be changed there too,
    // or the seams pair the wrong texels.
    switch (f) {
    case 0:
        return {{1.0f, -t, -s}};
    case 1:
        return {{-1.0f, -t, s}};
    case 2:
        return {{s, 1.0f, t}};
    case 3:
        return {{s, -1.0f, -t}};
    case 4:
        return {{s, -t, 1.0f}};
    default:
        return {{-s, -t, -1.0f}};
    }
}

// The face coordinates of a surface point on face f (the point's f axis is that face's sign).
void cubeFaceCoordinates(int32_t f, const CubePoint& p, float& s, float& t) {
    switch (f) {
    case 0:
        s = -p.v[2];
        t = -p.v[1];
        break;
    case 1:
        s = p.v[2];
        t = -p.v[1];
        break;
    case 2:
        s = p.v[0];
        t = p.v[2];
        break;
    case 3:
        s = p.v[0];
        t = -p.v[2];
        break;
    case 4:
        s = p.v[0];
        t = -p.v[1];
        break;
    default:
        s = -p.v[0];
        t = -p.v[1];
        break;
    }
}

// The faces whose plane holds the point (the point's components of magnitude 1), other than skip.
int32_t cubeFacesOfPoint(const CubePoint& p, int32_t skip, int32_t out[3]) {
    // An interior point of a face lies on that one face, an edge point on two and a corner on
    // three. With skip set to the caller's own face the results are 0, 1 and 2, which is how the
    // callers tell these cases apart.
    int32_t count = 0;
    for (int32_t axis = 0; axis < 3; ++axis) {
        if (std::fabs(std::fabs(p.v[axis]) - 1.0f) < 1e-6f) {
            // Maps axis and sign to the face order: axis 1 with a negative component gives 1 * 2 +
            // 1 = 3, the -Y face. Faces come out in ascending order.
            const int32_t face = axis * 2 + (p.v[axis] > 0.0f ? 0 : 1);
            if (face != skip) {
                out[count++] = face;
            }
        }
    }
    return count;
}

int32_t cubeTexelIndex(float coordinate, int32_t n) {
    // Maps [-1, 1] to a texel column or row. The clamp matters at the far end: with n = 4, a
    // coordinate of 1 gives 4 and is brought back to 3, while 0.25 gives floor(2.5) = 2.
    return std::clamp(static_cast<int32_t>(std::floor((coordinate + 1.0f) * 0.5f * static_cast<float>(n))), 0,
                      n - 1);
}

float* cubeTexel(float* faces, int32_t n, int32_t f, int32_t x, int32_t y) {
    // Four floats per texel, faces one after another: with n = 4, face 1, x = 2, y = 3 starts at
    // ((1 * 4 + 3) * 4 + 2) * 4 = 120. The size_t cast comes first so that the whole product is
    // computed in that type. smoothEdges fills its buffer with the same formula.
    return faces + ((static_cast<size_t>(f) * n + y) * n + x) * 4;
}

// Modes 2 and 4 are eased; other values fall through to the linear weight.
float cubeFalloffWeight(int32_t mode, float t) {
    return (mode == 2 || mode == 4) ? t * t * (kCubeEaseA - kCubeEaseB * t) : t;
}

void cubeAverageCorners(float* faces, int32_t n) {
    for (int32_t f = 0; f < kCubeTextureFaceCount; ++f) {
        for (int32_t corner = 0; corner < 4; ++corner) {
            const float s = (corner & 1) != 0 ? 1.0f : -1.0f;
            const float t = (corner & 2) != 0 ? 1.0f : -1.0f;
            const CubePoint p = cubeFacePoint(f, s, t);
            int32_t others[3];
            // The corner shared by +X, +Y and +Z is seen from faces 0, 2 and 4 but handled at face
            // 0 only. Since a cube corner lies on either +X or -X, faces 0 and 1 do the work for
            // the eight corners. Averaging one twice would be wasted effort.
            if (cubeFacesOfPoint(p, f, others) != 2 || others[0] < f || others[1] < f) {
                continue; // each corner once, from its lowest face
            }
            float* texels[3];
            int32_t k = 0;
            // The same surface point is turned into each face's own coordinates, which picks the
            // corner texel of that face whatever its orientation.
            for (int32_t g : {f, others[0], others[1]}) {
                float gs = 0.0f;
                float gt = 0.0f;
                cubeFaceCoordinates(g, p, gs, gt);
                texels[k++] = cubeTexel(faces, n, g, cubeTexelIndex(gs, n), cubeTexelIndex(gt, n));
            }
            for (int32_t c = 0; c < 4; ++c) {
                const float mean = (texels[0][c] + texels[1][c] + texels[2][c]) / 3.0f;
                texels[0][c] = texels[1][c] = texels[2][c] = mean;
            }
        }
    }
}

// One edge texel of face f at (x, y) (not a corner) with its partner on the neighbouring face; the step
// (dx, dy) on each face leads inward from the edge.
struct CubeEdgePair {
    int32_t f, x, y, dx, dy;
    int32_t g, gx, gy, gdx, gdy;
};

// Finds the texel across the edge from (x, y). With n = 4, face 0, texel (0, 1): s = -1, t =
// -0.25, the point is (1, 0.25, 1) and the neighbour is face 4. There gs = 1 and gt = -0.25, so
// the partner is texel (3, 1), with inward steps of +1 in x on face 0 and -1 in x on face 4.
bool cubeEdgePartner(int32_t n, int32_t f, int32_t x, int32_t y, CubeEdgePair& pair) {
    const float cs = (2.0f * (static_cast<float>(x) + 0.5f)) / static_cast<float>(n) - 1.0f;
    const float ct = (2.0f * (static_cast<float>(y) + 0.5f)) / static_cast<float>(n) - 1.0f;
    // Border texels are moved from their centre onto the edge itself, since a centre such as -0.75
    // lies on no other face. The coordinate along the edge keeps its centre value, so the
    // partner's index falls in the middle of a texel and rounding cannot shift it.
    const float s = x == 0 ? -1.0f : (x == n - 1 ? 1.0f : cs);
    const float t = y == 0 ? -1.0f : (y == n - 1 ? 1.0f : ct);
    const CubePoint p = cubeFacePoint(f, s, t);
    int32_t others[3];
    // Two other faces mean a corner and none means an interior texel; neither has a single
    // partner.
    if (cubeFacesOfPoint(p, f, others) != 1) {
        return false;
    }
    const int32_t g = others[0];
    float gs = 0.0f;
    float gt = 0.0f;
    cubeFaceCoordinates(g, p, gs, gt);
    pair = {f,
            x,
            y,
            x == 0 ? 1 : (x == n - 1 ? -1 : 0),
            y == 0 ? 1 : (y == n - 1 ? -1 : 0),
            g,
            cubeTexelIndex(gs, n),
            cubeTexelIndex(gt, n),
            0,
            0};
    // The neighbour's coordinate of magnitude 1 is the one across the edge, so the inward step
    // goes along it. The other step stays 0 from the initialisation above.
    if (std::fabs(std::fabs(gs) - 1.0f) < 1e-6f) {
        pair.gdx = gs < 0.0f ? 1 : -1;
    } else {
        pair.gdy = gt < 0.0f ? 1 : -1;
    }
    return true;
}

void cubeBlendEdges(float* faces, int32_t n, int32_t mode, int32_t width) {
    // Half a side is the limit, so corrections from opposite edges never meet. A band below 2
    // leaves just the averaging of the edge texels.
    const int32_t band = std::min(n / 2, width);
    for (int32_t f = 0; f < kCubeTextureFaceCount; ++f) {
        for (int32_t y = 0; y < n; ++y) {
            for (int32_t x = 0; x < n; ++x) {
                const bool onEdge = x == 0 || x == n - 1 || y == 0 || y == n - 1;
                const bool corner = (x == 0 || x == n - 1) && (y == 0 || y == n - 1);
                CubeEdgePair pair;
                if (!onEdge || corner || !cubeEdgePartner(n, f, x, y, pair) || pair.g < f) {
                    continue; // each shared edge texel once, from its lower face
                }
                float* a = cubeTexel(faces, n, f, x, y);
                float* b = cubeTexel(faces, n, pair.g, pair.gx, pair.gy);
                for (int32_t c = 0; c < 4; ++c) {
                    // The values from before the averaging are kept, because modes 1 and 2 need
                    // each side's original distance from the mean after both texels have been
                    // overwritten.
                    const float beforeA = a[c];
                    const float beforeB = b[c];
                    const float mean = (beforeA + beforeB) * 0.5f;
                    a[c] = b[c] = mean;
                    // The weight falls with the distance k from the edge: for a band of 4 the
                    // linear weights are 0.75, 0.5 and 0.25, the eased ones 0.84375, 0.5 and
                    // 0.15625. The inward texels are never border texels, so seams already
                    // averaged stay equal.
                    for (int32_t k = 1; band >= 2 && k < band; ++k) {
                        const float w =
                            cubeFalloffWeight(mode, static_cast<float>(band - k) / static_cast<float>(band));
                        float* ia = cubeTexel(faces, n, f, x + pair.dx * k, y + pair.dy * k);
                        float* ib =
                            cubeTexel(faces, n, pair.g, pair.gx + pair.gdx * k, pair.gy + pair.gdy * k);
                        // Shifts the texel by a share of the edge's own change, which keeps local
                        // detail but can leave the range 0 to 1. With edges 0.8 and 0.4 the mean
                        // is 0.6, and at weight 0.75 side a drops by 0.15 while side b rises by
                        // 0.15.
                        if (mode == 1 || mode == 2) {
                            ia[c] -= w * (beforeA - mean);
                            ib[c] -= w * (beforeB - mean);
                        } else {
                            // Moves the texel itself towards the mean, so the result stays between
                            // the two: 0.9 with mean 0.6 and weight 0.75 becomes 0.675. Near a
                            // corner two edges act on the same texel, and here the second one
                            // works on the first one's result.
                            ia[c] -= w * (ia[c] - mean);
                            ib[c] -= w * (ib[c] - mean);
                        }
                    }
                }
            }
        }
    }
}

} // namespace

// The buffer must hold 6 * n * n * 4 floats. A null buffer or a side below 1 leaves everything
// untouched.
void smoothCubeEdges(float* faces, int32_t n, int32_t falloffMode, int32_t width) {
    if (faces == nullptr || n < 1) {
        return;
    }
    // A single texel touches all four edges of its face at once, so pairing it with one neighbour
    // has no meaning; the six faces simply take their common average.
    if (n == 1) {
        for (int32_t c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int32_t f = 0; f < kCubeTextureFaceCount; ++f) {
                sum += faces[f * 4 + c];
            }
            for (int32_t f = 0; f < kCubeTextureFaceCount; ++f) {
                faces[f * 4 + c] = sum / 6.0f;
            }
        }
        return;
    }
    // The two passes write different texels: the second skips corners and steps inward only from
    // the edge texels between them. With n = 2 each texel is a corner, so the first pass does all
    // the work.
    cubeAverageCorners(faces, n);
    cubeBlendEdges(faces, n, falloffMode, width);
}

CubeTexture::CubeTexture(MemoryLabel label, ObjectCreationMode mode) : Texture2D(label, mode) {
    // One empty reference per face exists from the start, before anything is read or assigned.
    sourceTextures.resize(kCubeTextureFaceCount);
}

CubeTexture::~CubeTexture() = default;

// The passed image count is ignored and six goes to the base class. Both checks come before the
// base call, so a refused size leaves the texture as it was.
bool CubeTexture::initTexture(int32_t newWidth, int32_t newHeight, TextureFormat newFormat, int32_t flags,
                              int32_t newImageCount, void* nativeTexture) {
    (void)newImageCount;
    if (!isPowerOfTwo(newWidth) || !isPowerOfTwo(newHeight)) {
        VIREO_REPORT("CubeTexture: the faces' sides must be powers of two", kDiagnosticError,
                     getInstanceId());
        return false;
    }
    if (newWidth != newHeight) {
        VIREO_REPORT("CubeTexture: the faces must be square", kDiagnosticError, getInstanceId());
        return false;
    }
    if (!Texture2D::initTexture(newWidth, newWidth, newFormat, flags, kCubeTextureFaceCount, nativeTexture)) {
        return false;
    }
    // Set only after the base class has succeeded, so a failed set-up does not turn the texture
    // into a cube.
    dimension = kTextureDimensionCube;
    return true;
}

void CubeTexture::rebuildMipMaps() {
    if (pixelData == nullptr || !hasMipMaps()) {
        return;
    }
    if (isCompressedTextureFormat(format)) {
        VIREO_REPORT("CubeTexture: the mip maps of a block-compressed cube cannot be rebuilt",
                     kDiagnosticError, getInstanceId());
        return;
    }
    if (imageCount != kCubeTextureFaceCount) {
        VIREO_REPORT("CubeTexture: a cube needs six faces to rebuild their mip maps", kDiagnosticError,
                     getInstanceId());
        return;
    }
    // Each face's chain is built from that face alone, with no regard to its neighbours, so the
    // smaller levels can differ along shared edges until smoothEdges treats them.
    for (int32_t face = 0; face < kCubeTextureFaceCount; ++face) {
        generateMipChain(getImageData(face), width, width, 1, format);
    }
}

void CubeTexture::uploadToDevice(bool recreate) {
    if (deviceHeight != deviceWidth || imageCount != kCubeTextureFaceCount) {
        VIREO_REPORT("CubeTexture: a cube is uploaded as six square faces", kDiagnosticError,
                     getInstanceId());
    }
    GraphicsDevice* device = getGraphicsDevice();
    if (pixelData == nullptr || imageCount < kCubeTextureFaceCount || device == nullptr) {
        return;
    }
    // The create flag is sent for the first upload even when the caller did not ask for it; later
    // uploads with recreate false pass 0.
    const int32_t flags = recreate || isUploaded == 0 ? kTextureUploadCreate : 0;
    device->uploadTextureCube(textureId, pixelData, kCubeTextureFaceCount * bytesPerImage, bytesPerImage,
                              deviceWidth, static_cast<int32_t>(format), getMipCount(), flags,
                              deviceColorSpace());
    enterTextureIdMap(textureId, this);
    // Must precede applySettings, which would otherwise apply the former wrap mode. The change is
    // stored in the settings, so it also affects later reads of wrapMode, as in smoothEdges.
    settings.wrapMode = kTextureWrapClamp;
    applySettings();
    isUploaded = 1;
    // The upload covers the six faces together, so no face is left pending for applyChanges.
    changedFaces = 0;
    // Comes after the device has been given pixelData, as the block may not be kept.
    dropPixelsUnlessReadable();
}

// Works on pixelData only, level by level, and does nothing for a cube without mip maps.
// changedFaces is not touched, so applyChanges alone does not send the result to the device.
void CubeTexture::smoothEdges(int32_t bandWidth) {
    if (pixelData == nullptr || !hasMipMaps()) {
        return;
    }
    const bool clamp = settings.wrapMode == kTextureWrapClamp;
    int32_t band = bandWidth;
    for (int32_t mip = 0; mip < getImageMipCount(); ++mip) {
        const int32_t n = std::max(1, width >> mip);
        // The six faces of a level are gathered as floats before any is written back, because a
        // seam needs texels of two or three faces at once.
        DynamicArray<float> faces(kMemLabelTexturePixels);
        faces.resize(static_cast<size_t>(n) * n * 4 * kCubeTextureFaceCount);
        ImageView views[kCubeTextureFaceCount];
        for (int32_t face = 0; face < kCubeTextureFaceCount; ++face) {
            if (!getImageView(views[face], face, mip)) {
                VIREO_REPORT("CubeTexture: the faces of this format cannot be read for smoothing",
                             kDiagnosticError, getInstanceId());
                return;
            }
            for (int32_t y = 0; y < n; ++y) {
                for (int32_t x = 0; x < n; ++x) {
                    const ColorRGBA32 c = getImagePixel(views[face].data, n, n, format, clamp, x, y);
                    float* out = faces.data() + ((static_cast<size_t>(face) * n + y) * n + x) * 4;
                    out[0] = c.r * kCubeByteToUnit;
                    out[1] = c.g * kCubeByteToUnit;
                    out[2] = c.b * kCubeByteToUnit;
                    out[3] = c.a * kCubeByteToUnit;
                }
            }
        }
        // Mode 4 pulls texels towards the seam's average with eased weights, so the values stay
        // within the 0 to 1 range they were read in.
        smoothCubeEdges(faces.data(), n, 4, band);
        for (int32_t face = 0; face < kCubeTextureFaceCount; ++face) {
            for (int32_t y = 0; y < n; ++y) {
                for (int32_t x = 0; x < n; ++x) {
                    const float* in = faces.data() + ((static_cast<size_t>(face) * n + y) * n + x) * 4;
                    setImagePixel(views[face], x, y, clamp, ColorRGBA{in[0], in[1], in[2], in[3]});
                }
            }
        }
        // The band shrinks with the level so that it covers a similar share of the face: a width
        // of 8 gives 8, 4, 2, 1, 1. At 1 only the edge and corner texels are averaged.
        band = std::max(1, band / 2);
    }
}

// ---- the cube capture ----

int32_t CubeTexture::getBytesPerPixel() const {
    return format == kTextureFormatR8G8B8 ? 3 : (format == kTextureFormatA8R8G8B8 ? 4 : 0);
}

int32_t CubeTexture::getFaceByteSize() const {
    // Counts level 0 alone, without the smaller levels, and is 0 for a format that
    // getBytesPerPixel does not cover.
    return width * height * getBytesPerPixel();
}

const uint8_t* CubeTexture::getFacePixels(int32_t face) const {
    return face >= 0 && face < kCubeTextureFaceCount ? getImageData(face) : nullptr;
}

// Writes into pixelData and marks the face; the device sees it at the next applyChanges. Only
// level 0 is written, so a cube with mip maps keeps its smaller levels until rebuildMipMaps runs.
bool CubeTexture::copyActiveTargetToFace(int32_t face, int32_t x, int32_t y, int32_t w, int32_t h,
                                         int32_t destX, int32_t destY, bool flip, uint32_t flags) {
    (void)flags;
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return false;
    }
    if (face < 0 || face >= kCubeTextureFaceCount) {
        VIREO_REPORT("A cube texture has faces 0 to 5 only", kDiagnosticError, getInstanceId());
        return false;
    }
    const int32_t bpp = getBytesPerPixel();
    if (bpp == 0) {
        VIREO_REPORT("A render target can be copied only into a cube texture of 24-bit or 32-bit colour",
                     kDiagnosticError, getInstanceId());
        return false;
    }
    if (pixelData == nullptr || imageCount != kCubeTextureFaceCount || width != height) {
        VIREO_REPORT("A cube texture needs its six square faces before a render target is copied in",
                     kDiagnosticError, getInstanceId());
        return false;
    }
    if (w <= 0 || h <= 0) {
        VIREO_REPORT("A cube face copy needs a rectangle with a size", kDiagnosticError, getInstanceId());
        return false;
    }
    // The clip limits are counted inside the rectangle, not on the face. On a 64-wide face, destX
    // = -8 with w = 32 keeps columns 8 to 31, which land on 0 to 23; destX = 48 keeps columns 0 to
    // 15.
    const int32_t columnStart = destX < 0 ? -destX : 0;
    const int32_t rowStart = destY < 0 ? -destY : 0;
    const int32_t columnEnd = destX + w > width ? width - destX : w;
    const int32_t rowEnd = destY + h > height ? height - destY : h;
    // A rectangle wholly outside the face counts as success: nothing is read and the face is not
    // marked as changed.
    if (columnStart >= columnEnd || rowStart >= rowEnd) {
        return true;
    }
    DynamicArray<uint8_t> read(kMemLabelTemp);
    // The whole rectangle is read even when part of it is clipped, so rows in the buffer are w
    // pixels apart.
    read.resizeUninitialized(static_cast<size_t>(w) * static_cast<size_t>(h) * kCubeReadBytesPerPixel);
    if (!device->readPixels(x, y, w, h, read.data())) {
        VIREO_REPORT("The device could not read its render target back for a cube face", kDiagnosticError,
                     getInstanceId());
        return false;
    }
    uint8_t* facePixels = getImageData(face);
    for (int32_t row = 0; row < h; ++row) {
        // With flip the first row read becomes the last row of the rectangle.
        const int32_t placed = flip ? h - 1 - row : row;
        // The clip is tested on the placed row, not the row read, because flip changes where a row
        // lands: with h = 4, row 0 goes to 3. This also keeps destY + placed inside the face.
        if (placed < rowStart || placed >= rowEnd) {
            continue;
        }
        const uint8_t* source =
            read.data() + static_cast<size_t>(row) * static_cast<size_t>(w) * kCubeReadBytesPerPixel;
        uint8_t* destination =
            facePixels + (static_cast<size_t>(destY + placed) * static_cast<size_t>(width)) * bpp;
        for (int32_t column = columnStart; column < columnEnd; ++column) {
            // The device reads R, G, B, A; the 32-bit face format stores A, R, G, B.
            const uint8_t* rgba = source + static_cast<size_t>(column) * kCubeReadBytesPerPixel;
            uint8_t* to = destination + static_cast<size_t>(destX + column) * bpp;
            if (bpp == 4) {
                to[0] = rgba[3];
                to[1] = rgba[0];
                to[2] = rgba[1];
                to[3] = rgba[2];
            } else {
                // The 24-bit format takes R, G and B in the order read and drops the alpha byte.
                std::memcpy(to, rgba, 3);
            }
        }
    }
    // Face 2 sets bit value 4. Several faces can be filled this way and then sent with one upload.
    changedFaces |= 1u << face;
    return true;
}

void CubeTexture::setUpdateFlag(int32_t value) {
    if (value == updateFlag) {
        return;
    }
    updateFlag = value;
    // Before the first upload the value is just stored, since uploadToDevice applies the settings
    // itself.
    if (isUploaded != 0) {
        applySettings();
    }
}

void CubeTexture::applyChanges() {
    if (changedFaces == 0 || pixelData == nullptr) {
        return;
    }
    // uploadToDevice clears changedFaces when it goes through. If it returns early, for example
    // without a device, the bits remain and the next call tries again.
    uploadToDevice(false);
}

// ---- stored form ----

template <typename Kind> void CubeTexture::transfer(Kind& kind) {
    // The base class's data comes first, then the references and the alignment; this order is the
    // stored layout. The checks below also rely on the sizes and pixels having been read by now.
    Texture2D::transfer(kind);
    transferObjectReferenceList(kind, sourceTextures, "sourceTextures", "Link<Texture2D>");
    kind.align();
    if constexpr (Kind::kIsReading) {
        // Every reader of the faces (the capture, the smoothing, the cube upload) takes six square faces of
        // width x width texels: a block of other faces is refused as a whole, as the 2D texture refuses one
        // that does not match its sizes.
        const bool sixSquareFaces =
            imageCount == kCubeTextureFaceCount && width == height && isPowerOfTwo(width);
        if (pixelData != nullptr && !sixSquareFaces) {
            VIREO_REPORT("CubeTexture: the stored cube does not hold six square faces of a power-of-two side",
                         kDiagnosticError, getInstanceId());
            releasePixelData();
            // The sizes are cleared together with the block so that none describes pixels that are
            // gone, and updateDeviceSizes runs last to work from the zeros.
            width = 0;
            height = 0;
            bytesPerImage = 0;
            imageCount = 0;
            hasMipMapsFlag = 0;
            updateDeviceSizes();
        } else if (imageCount != 0 && imageCount != kCubeTextureFaceCount) {
            VIREO_REPORT("CubeTexture: the stored cube does not hold six faces", kDiagnosticError,
                         getInstanceId());
        }
        // Data stored with a 2D or unset dimension is turned into a cube here; other values are
        // kept as read.
        if (dimension == kTextureDimension2D || dimension == 0) {
            dimension = kTextureDimensionCube;
        }
    }
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(CubeTexture, CubeTexture::kClassName);

void registerCubeTextureClass() {
    registerClassCallbacks(CubeTexture::kClassId, cubeRegisterClass, nullptr, nullptr, nullptr);
}

} // namespace vireo
