// The drawing half's textures: 2D, cube and volume textures of the formats OpenGL holds (block formats
// compressed, where the driver takes them), levels uploaded as they lie in a locked level, and at each draw
// the texture stages: each stage's texture bound with its sampler states as texture parameters and its
// colour and alpha operations as the compatibility profile's combine functions.
#include "core/log/Log.h"
#include "host/d3d9/D3D9GlDevice.h"
#include "host/d3d9/D3D9GlFunctions.h"

#include <algorithm>
#include <cstring>

namespace vireo::host {

namespace {

constexpr uint32_t kTexGlTexture2D = 0x0DE1;
// The white texture's record in the bound-state cache (where a sampler's record keeps whether it compares).
constexpr uint32_t kTexWhiteSampler = 3;
constexpr uint32_t kTexGlTextureCubeMap = 0x8513;
// The faces follow this value one by one in the order Direct3D numbers them, so a face index can
// be added to it: face 3, the negative Y face, is 0x8518.
constexpr uint32_t kTexGlTextureCubeMapPositiveX = 0x8515;
constexpr uint32_t kTexGlTexture3D = 0x806F;
constexpr uint32_t kTexGlTexture0 = 0x84C0;
constexpr uint32_t kTexGlBaseLevel = 0x813C;
constexpr uint32_t kTexGlMaxLevel = 0x813D;
constexpr uint32_t kTexGlMinFilter = 0x2801;
constexpr uint32_t kTexGlMagFilter = 0x2800;
constexpr uint32_t kTexGlWrapS = 0x2802;
constexpr uint32_t kTexGlWrapT = 0x2803;
constexpr uint32_t kTexGlWrapR = 0x8072;
constexpr uint32_t kTexGlBorderColor = 0x1004;
constexpr uint32_t kTexGlLodBias = 0x8501;
constexpr uint32_t kTexGlMaxAnisotropy = 0x84FE;
constexpr int32_t kTexGlNearest = 0x2600;
constexpr int32_t kTexGlLinear = 0x2601;
constexpr int32_t kTexGlNearestMipmapNearest = 0x2700;
constexpr int32_t kTexGlLinearMipmapNearest = 0x2701;
constexpr int32_t kTexGlNearestMipmapLinear = 0x2702;
constexpr int32_t kTexGlLinearMipmapLinear = 0x2703;
constexpr int32_t kTexGlRepeat = 0x2901;
constexpr int32_t kTexGlMirroredRepeat = 0x8370;
constexpr int32_t kTexGlClampToEdge = 0x812F;
constexpr int32_t kTexGlClampToBorder = 0x812D;
constexpr int32_t kTexGlMirrorClampToEdge = 0x8743;
constexpr uint32_t kTexGlUnpackAlignment = 0x0CF5;
constexpr uint32_t kTexGlExtensions = 0x1F03;
constexpr uint32_t kTexGlNumExtensions = 0x821D;
// The combine functions of the fixed-function texture environment.
constexpr uint32_t kTexGlTextureEnv = 0x2300;
constexpr uint32_t kTexGlTextureEnvMode = 0x2200;
constexpr uint32_t kTexGlTextureEnvColor = 0x2201;
constexpr int32_t kTexGlCombine = 0x8570;
constexpr uint32_t kTexGlCombineRgb = 0x8571;
constexpr uint32_t kTexGlCombineAlpha = 0x8572;
// The source and operand names here are each the first of three in a row. applyStageCombiner adds
// the argument's index, 0 to 2, so the third colour source is 0x8580 + 2 = 0x8582.
constexpr uint32_t kTexGlSourceRgb = 0x8580;
constexpr uint32_t kTexGlSourceAlpha = 0x8588;
constexpr uint32_t kTexGlOperandRgb = 0x8590;
constexpr uint32_t kTexGlOperandAlpha = 0x8598;
constexpr uint32_t kTexGlRgbScale = 0x8573;
constexpr uint32_t kTexGlAlphaScale = 0x0D1C;
constexpr int32_t kTexGlReplace = 0x1E01;
constexpr int32_t kTexGlModulate = 0x2100;
constexpr int32_t kTexGlAdd = 0x0104;
constexpr int32_t kTexGlAddSigned = 0x8574;
constexpr int32_t kTexGlInterpolate = 0x8575;
constexpr int32_t kTexGlSubtract = 0x84E7;
constexpr int32_t kTexGlDot3Rgba = 0x86AF;
// Argument 0 times argument 2 plus argument 1 (the combine function of GL_ATI_texture_env_combine3).
constexpr int32_t kTexGlModulateAdd = 0x8744;
constexpr int32_t kTexGlSourceTexture = 0x1702;
constexpr int32_t kTexGlSourceConstant = 0x8576;
constexpr int32_t kTexGlSourcePrimaryColor = 0x8577;
constexpr int32_t kTexGlSourcePrevious = 0x8578;
constexpr int32_t kTexGlOperandColor = 0x0300;
constexpr int32_t kTexGlOperandOneMinusColor = 0x0301;
constexpr int32_t kTexGlOperandAlphaValue = 0x0302;
constexpr int32_t kTexGlOperandOneMinusAlpha = 0x0303;

// The depth comparison and the channel swizzle of depth textures.
constexpr uint32_t kTexGlCompareMode = 0x884C;
constexpr uint32_t kTexGlCompareFunc = 0x884D;
constexpr int32_t kTexGlCompareRefToTexture = 0x884E;
constexpr int32_t kTexGlLequal = 0x0203;
constexpr uint32_t kTexGlSwizzleRgba = 0x8E46;
constexpr int32_t kTexGlRed = 0x1903;

// How a format lies in OpenGL: its internal format, the upload's format and type (both 0 for a block
// format, which has a compressed internal format instead).
struct TexGlFormat {
    // What OpenGL stores, as against format and type below, which tell it how the texels lie in
    // the memory being uploaded.
    uint32_t internalFormat;
    uint32_t format;
    uint32_t type;
    // Chooses between the compressed and the plain image calls in createTexture and
    // uploadTextureLevel; the compressed ones take a byte count in place of a format and type.
    bool compressed;
};

// How a depth texture answers a sample: the readable depth formats (INTZ, DF16) give the stored depth in
// every channel; the plain depth formats are shadow maps, which compare the coordinate's third component
// with the stored depth (1 where it is not farther, else 0).
bool texGlReadableDepth(D3DFORMAT format) {
    return format == kD3DFormatINTZ || format == kD3DFormatDF16;
}

// Fills out and returns true for a format that has a case here; otherwise out is left untouched
// and the result is false. createTexture then returns 0 and uploadTextureLevel does nothing, so a
// new format starts with a case here.
bool texGlFormatFor(D3DFORMAT format, TexGlFormat* out) {
    constexpr uint32_t kBgra = 0x80E1;
    constexpr uint32_t kRgb = 0x1907;
    constexpr uint32_t kRgba = 0x1908;
    constexpr uint32_t kRed = 0x1903;
    constexpr uint32_t kRg = 0x8227;
    constexpr uint32_t kAlpha = 0x1906;
    constexpr uint32_t kLuminance = 0x1909;
    constexpr uint32_t kLuminanceAlpha = 0x190A;
    constexpr uint32_t kUnsignedByte = 0x1401;
    constexpr uint32_t kUnsignedShort = 0x1403;
    constexpr uint32_t kFloat = 0x1406;
    constexpr uint32_t kHalfFloat = 0x140B;
    switch (format) {
    // Direct3D names the channels from the high bits down, so on a little-endian machine the bytes
    // in memory run blue, green, red, alpha. Uploading as BGRA therefore needs no reordering of
    // the texels.
    case D3DFMT_A8R8G8B8:
        *out = TexGlFormat{0x8058, kBgra, kUnsignedByte, false};
        return true;
    // The upload is the same as for A8R8G8B8; only the internal format differs, because the X byte
    // is not an alpha value.
    case D3DFMT_X8R8G8B8:
        *out = TexGlFormat{0x8051, kBgra, kUnsignedByte, false};
        return true;
    case D3DFMT_R5G6B5:
        *out = TexGlFormat{0x8D62, kRgb, 0x8363, false};
        return true;
    case D3DFMT_A1R5G5B5:
        *out = TexGlFormat{0x8057, kBgra, 0x8366, false};
        return true;
    case D3DFMT_X1R5G5B5:
        *out = TexGlFormat{0x8050, kBgra, 0x8366, false};
        return true;
    case D3DFMT_A4R4G4B4:
        *out = TexGlFormat{0x8056, kBgra, 0x8365, false};
        return true;
    case D3DFMT_A8:
        *out = TexGlFormat{0x803C, kAlpha, kUnsignedByte, false};
        return true;
    // A luminance texel is sampled as the same value in red, green and blue with alpha 1, so a
    // byte of 128 reads as about 0.502 in the three colours. Luminance and alpha formats belong to
    // the compatibility profile.
    case D3DFMT_L8:
        *out = TexGlFormat{0x8040, kLuminance, kUnsignedByte, false};
        return true;
    case D3DFMT_A8L8:
        *out = TexGlFormat{0x8045, kLuminanceAlpha, kUnsignedByte, false};
        return true;
    case D3DFMT_L16:
        *out = TexGlFormat{0x8042, kLuminance, kUnsignedShort, false};
        return true;
    case D3DFMT_R16F:
        *out = TexGlFormat{0x822D, kRed, kHalfFloat, false};
        return true;
    case D3DFMT_G16R16F:
        *out = TexGlFormat{0x822F, kRg, kHalfFloat, false};
        return true;
    case D3DFMT_A16B16G16R16F:
        *out = TexGlFormat{0x881A, kRgba, kHalfFloat, false};
        return true;
    case D3DFMT_R32F:
        *out = TexGlFormat{0x822E, kRed, kFloat, false};
        return true;
    case D3DFMT_A32B32G32R32F:
        *out = TexGlFormat{0x8814, kRgba, kFloat, false};
        return true;
    case D3DFMT_DXT1:
        *out = TexGlFormat{0x83F1, 0, 0, true};
        return true;
    case D3DFMT_DXT3:
        *out = TexGlFormat{0x83F2, 0, 0, true};
        return true;
    case D3DFMT_DXT5:
        *out = TexGlFormat{0x83F3, 0, 0, true};
        return true;
    // D16 and DF16 are stored alike, as are D24S8 and INTZ below. They part only when sampled:
    // texGlReadableDepth tells which of them give the plain depth and which are compared.
    case D3DFMT_D16:
    case kD3DFormatDF16:
        *out = TexGlFormat{0x81A5, 0x1902, kUnsignedShort, false};
        return true;
    case D3DFMT_D24X8:
        *out = TexGlFormat{0x81A6, 0x1902, 0x1405, false};
        return true;
    case D3DFMT_D24S8:
    case kD3DFormatINTZ:
        *out = TexGlFormat{0x88F0, 0x84F9, 0x84FA, false};
        return true;
    default:
        return false;
    }
}

// Must name the same depth formats as texGlFormatFor. One added there but not here would be
// created without setDepthSampling, and so without its channel swizzle.
bool texGlIsDepthFormat(D3DFORMAT format) {
    return format == D3DFMT_D16 || format == D3DFMT_D24X8 || format == D3DFMT_D24S8 ||
           format == kD3DFormatINTZ || format == kD3DFormatDF16;
}

uint32_t texGlTarget(D3DRESOURCETYPE type) {
    switch (type) {
    case D3DRTYPE_CUBETEXTURE:
        return kTexGlTextureCubeMap;
    case D3DRTYPE_VOLUMETEXTURE:
        return kTexGlTexture3D;
    default:
        return kTexGlTexture2D;
    }
}

// The bytes of a block-compressed level.
uint32_t texCompressedBytes(D3DFORMAT format, uint32_t width, uint32_t height) {
    // A block covers 4 by 4 texels and sizes round up to whole blocks. A 5 by 5 DXT1 level takes 2
    // * 2 * 8 = 32 bytes, and a 1 by 1 level still takes one block of 8.
    const uint32_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
    return ((width + 3) / 4) * ((height + 3) / 4) * blockBytes;
}

int32_t texGlAddress(uint32_t address) {
    switch (address) {
    case D3DTADDRESS_WRAP:
        return kTexGlRepeat;
    case D3DTADDRESS_MIRROR:
        return kTexGlMirroredRepeat;
    case D3DTADDRESS_BORDER:
        return kTexGlClampToBorder;
    case D3DTADDRESS_MIRRORONCE:
        return kTexGlMirrorClampToEdge;
    // Clamping, and any value without a case above, repeats the edge texel.
    default:
        return kTexGlClampToEdge;
    }
}

// OpenGL has one setting for what Direct3D splits into a minification and a mip filter. With 6
// levels, a linear filter and a point mip filter give linear-mipmap-nearest.
int32_t texGlMinFilter(uint32_t minFilter, uint32_t mipFilter, uint32_t levels) {
    // Anything but point and none counts as linear, anisotropic filtering included; the degree of
    // anisotropy is set on its own in applySamplerStates.
    const bool linear = minFilter != D3DTEXF_POINT && minFilter != D3DTEXF_NONE;
    // With a single level or no mip filter the answer must be one of the two filters that stay on
    // the base level.
    if (levels <= 1 || mipFilter == D3DTEXF_NONE) {
        return linear ? kTexGlLinear : kTexGlNearest;
    }
    if (mipFilter == D3DTEXF_POINT) {
        return linear ? kTexGlLinearMipmapNearest : kTexGlNearestMipmapNearest;
    }
    return linear ? kTexGlLinearMipmapLinear : kTexGlNearestMipmapLinear;
}

// One stage argument as a combine source and operand (of the colour or of the alpha); on the first unit the
// previous value is the vertex colour, as the current value of stage 0 is.
void texGlArgument(uint32_t argument, bool alpha, int32_t* source, int32_t* operand) {
    // The low bits select the source, and the complement and alpha-replicate flags lie above them,
    // so they are masked off here and read separately below.
    switch (argument & D3DTA_SELECTMASK) {
    case D3DTA_TEXTURE:
        *source = kTexGlSourceTexture;
        break;
    case D3DTA_CURRENT:
        *source = kTexGlSourcePrevious;
        break;
    case D3DTA_TFACTOR:
        *source = kTexGlSourceConstant;
        break;
    default:
        *source = kTexGlSourcePrimaryColor;
        break;
    }
    // The alpha half can only take alpha operands, so it ignores the replicate flag; on the colour
    // half that flag spreads the source's alpha over the three colours. The texture argument with
    // the complement flag, for instance, becomes the texture source with the one-minus-colour
    // operand.
    const bool complement = (argument & D3DTA_COMPLEMENT) != 0;
    if (alpha || (argument & D3DTA_ALPHAREPLICATE) != 0) {
        *operand = complement ? kTexGlOperandOneMinusAlpha : kTexGlOperandAlphaValue;
    } else {
        *operand = complement ? kTexGlOperandOneMinusColor : kTexGlOperandColor;
    }
}

// Whether the stage's colour or alpha operation takes the stage's texture as an argument.
bool texGlStageReadsTexture(const uint32_t* states) {
    for (D3DTEXTURESTAGESTATETYPE operation : {D3DTSS_COLOROP, D3DTSS_ALPHAOP}) {
        // The arguments of a disabled operation are skipped, since they may still name the texture
        // without anything reading it.
        if (states[operation] == D3DTOP_DISABLE) {
            continue;
        }
        const bool color = operation == D3DTSS_COLOROP;
        for (D3DTEXTURESTAGESTATETYPE argument :
             {color ? D3DTSS_COLORARG1 : D3DTSS_ALPHAARG1, color ? D3DTSS_COLORARG2 : D3DTSS_ALPHAARG2,
              color ? D3DTSS_COLORARG0 : D3DTSS_ALPHAARG0}) {
            if ((states[argument] & D3DTA_SELECTMASK) == D3DTA_TEXTURE) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

// Writes to whichever texture is bound to target on the active unit, so createTexture calls it
// between binding the new texture and unbinding it.
void D3D9GlDevice::setDepthSampling(uint32_t target, D3DFORMAT format) {
    const Functions& f = *m_functions;
    // The depth, or the comparison's result, in every channel; a shadow map compares by less or equal
    // (whether it compares is the draw's: applySamplerStates).
    const int32_t swizzle[4] = {kTexGlRed, kTexGlRed, kTexGlRed, kTexGlRed};
    f.texParameteriv(target, kTexGlSwizzleRgba, swizzle);
    if (!texGlReadableDepth(format)) {
        f.texParameteri(target, kTexGlCompareFunc, kTexGlLequal);
    }
}

// Stops at the first function that does not resolve and leaves the pointers after it unresolved.
// The other texture methods call these pointers without checking them, so none may run after a
// false result.
bool D3D9GlDevice::loadTextureFunctions() {
    Functions& f = *m_functions;
    return d3d9GlResolve(f.genTextures, "glGenTextures") &&
           d3d9GlResolve(f.deleteTextures, "glDeleteTextures") &&
           d3d9GlResolve(f.bindTexture, "glBindTexture") &&
           d3d9GlResolve(f.activeTexture, "glActiveTexture") && d3d9GlResolve(f.texImage2D, "glTexImage2D") &&
           d3d9GlResolve(f.texImage3D, "glTexImage3D") &&
           d3d9GlResolve(f.compressedTexImage2D, "glCompressedTexImage2D") &&
           d3d9GlResolve(f.compressedTexImage3D, "glCompressedTexImage3D") &&
           d3d9GlResolve(f.texParameteri, "glTexParameteri") &&
           d3d9GlResolve(f.texParameterf, "glTexParameterf") &&
           d3d9GlResolve(f.texParameterfv, "glTexParameterfv") &&
           d3d9GlResolve(f.texParameteriv, "glTexParameteriv") && d3d9GlResolve(f.texEnvi, "glTexEnvi") &&
           d3d9GlResolve(f.texEnvfv, "glTexEnvfv") && d3d9GlResolve(f.generateMipmap, "glGenerateMipmap") &&
           d3d9GlResolve(f.getStringi, "glGetStringi") && d3d9GlResolve(f.getIntegerv, "glGetIntegerv");
}

// Whether createTexture can be expected to hold the format. Uncompressed formats depend only on
// the table in texGlFormatFor; block formats also need the driver's support.
bool D3D9GlDevice::takesTextureFormat(D3DFORMAT format) {
    TexGlFormat layout{};
    if (!texGlFormatFor(format, &layout)) {
        return false;
    }
    if (!layout.compressed) {
        return true;
    }
    // Negative means not asked yet, 0 means no and 1 means yes, so the list of extensions is
    // walked at most once.
    if (m_takesBlockFormats < 0) {
        m_takesBlockFormats = 0;
        // The driver can be asked for its extensions only while a context is current.
        if (makeCurrent()) {
            const Functions& f = *m_functions;
            int32_t count = 0;
            f.getIntegerv(kTexGlNumExtensions, &count);
            for (int32_t i = 0; i < count; ++i) {
                const char* name =
                    reinterpret_cast<const char*>(f.getStringi(kTexGlExtensions, static_cast<uint32_t>(i)));
                if (name != nullptr && std::strcmp(name, "GL_EXT_texture_compression_s3tc") == 0) {
                    m_takesBlockFormats = 1;
                }
            }
        }
    }
    return m_takesBlockFormats == 1;
}

// Allocates the faces and levels without contents and returns the texture's name, or 0 on failure.
// uploadTextureLevel fills the levels later, so until then their texels are undefined.
uint32_t D3D9GlDevice::createTexture(D3DRESOURCETYPE type, D3DFORMAT format, uint32_t width, uint32_t height,
                                     uint32_t depth, uint32_t levels) {
    TexGlFormat layout{};
    if (!texGlFormatFor(format, &layout) || !makeCurrent()) {
        return 0;
    }
    const Functions& f = *m_functions;
    // OpenGL keeps errors until they are read. Emptying them first means that the check at the end
    // sees only errors raised by this method.
    while (f.getError() != 0) {
    }
    const uint32_t target = texGlTarget(type);
    uint32_t name = 0;
    f.genTextures(1, &name);
    // OpenGL may hand out the name of a deleted texture again. What was recorded under that name
    // must go, or the new texture could pass for one that is already bound and has its sampler
    // states.
    voidBoundTexture(name);
    // The calls below activate unit 0 and bind there directly, without selectUnit and
    // bindUnitTexture, so the record of that unit no longer holds.
    voidBoundUploadUnit();
    f.activeTexture(kTexGlTexture0);
    f.bindTexture(target, name);
    f.texParameteri(target, kTexGlBaseLevel, 0);
    // The default maximum level is far beyond a real chain. Without this, a texture with fewer
    // levels than a full chain would be incomplete under a mipmap filter and could not be sampled
    // properly.
    f.texParameteri(target, kTexGlMaxLevel, static_cast<int32_t>(levels) - 1);
    const uint32_t faces = type == D3DRTYPE_CUBETEXTURE ? kD3D9CubeFaceCount : 1;
    for (uint32_t level = 0; level < levels; ++level) {
        // A side that has shrunk to nothing stays at 1 while the others go on halving: level 7 of
        // a 256 by 64 texture is 2 by 1, since 64 >> 7 is 0.
        const int32_t w = static_cast<int32_t>(std::max(1u, width >> level));
        const int32_t h = static_cast<int32_t>(std::max(1u, height >> level));
        const int32_t d = static_cast<int32_t>(std::max(1u, depth >> level));
        // A cube map is complete only when its six faces have the same levels, so each level is
        // allocated for every face before the next.
        for (uint32_t face = 0; face < faces; ++face) {
            const uint32_t levelTarget =
                type == D3DRTYPE_CUBETEXTURE ? kTexGlTextureCubeMapPositiveX + face : target;
            const int32_t lod = static_cast<int32_t>(level);
            if (type == D3DRTYPE_VOLUMETEXTURE) {
                if (layout.compressed) {
                    // The slices are sized one at a time and multiplied by the depth: an 8 by 8 by
                    // 4 DXT5 level counts 2 * 2 * 16 * 4 = 256 bytes.
                    f.compressedTexImage3D(
                        target, lod, layout.internalFormat, w, h, d, 0,
                        static_cast<int32_t>(
                            texCompressedBytes(format, static_cast<uint32_t>(w), static_cast<uint32_t>(h)) *
                            static_cast<uint32_t>(d)),
                        nullptr);
                } else {
                    f.texImage3D(target, lod, static_cast<int32_t>(layout.internalFormat), w, h, d, 0,
                                 layout.format, layout.type, nullptr);
                }
            } else if (layout.compressed) {
                f.compressedTexImage2D(levelTarget, lod, layout.internalFormat, w, h, 0,
                                       static_cast<int32_t>(texCompressedBytes(
                                           format, static_cast<uint32_t>(w), static_cast<uint32_t>(h))),
                                       nullptr);
            } else {
                f.texImage2D(levelTarget, lod, static_cast<int32_t>(layout.internalFormat), w, h, 0,
                             layout.format, layout.type, nullptr);
            }
        }
    }
    if (texGlIsDepthFormat(format)) {
        setDepthSampling(target, format);
    }
    f.bindTexture(target, 0);
    // One check covers the whole run of calls, so a failure in any level or face gives up the
    // texture as a whole, and the caller never receives a partly allocated one.
    if (f.getError() != 0) {
        f.deleteTextures(1, &name);
        return 0;
    }
    return name;
}

// Derives the smaller levels from the texture's base level, up to its maximum level. Both are
// parameters kept in the texture: createTexture sets them, and applySamplerStates moves the base
// level. Texture 0 is ignored.
void D3D9GlDevice::generateMipmaps(uint32_t texture, D3DRESOURCETYPE type) {
    if (texture == 0 || !makeCurrent()) {
        return;
    }
    const Functions& f = *m_functions;
    const uint32_t target = texGlTarget(type);
    voidBoundUploadUnit();
    f.activeTexture(kTexGlTexture0);
    f.bindTexture(target, texture);
    f.generateMipmap(target);
    f.bindTexture(target, 0);
}

// Specifies one level of one face anew, with its contents. There is no offset, so width, height
// and depth must be that level's own size and bytes must cover all of it. The face counts only for
// cube maps. Nothing happens for texture 0, a format outside the table or a context that cannot be
// made current.
void D3D9GlDevice::uploadTextureLevel(uint32_t texture, D3DRESOURCETYPE type, D3DFORMAT format, uint32_t face,
                                      uint32_t level, uint32_t width, uint32_t height, uint32_t depth,
                                      const uint8_t* bytes, uint32_t rowPitch, uint32_t slicePitch) {
    TexGlFormat layout{};
    if (texture == 0 || !texGlFormatFor(format, &layout) || !makeCurrent()) {
        return;
    }
    const Functions& f = *m_functions;
    const uint32_t target = texGlTarget(type);
    const uint32_t levelTarget = type == D3DRTYPE_CUBETEXTURE ? kTexGlTextureCubeMapPositiveX + face : target;
    const int32_t lod = static_cast<int32_t>(level);
    const int32_t w = static_cast<int32_t>(width);
    const int32_t h = static_cast<int32_t>(height);
    voidBoundUploadUnit();
    f.activeTexture(kTexGlTexture0);
    f.bindTexture(target, texture);
    // Levels in memory have no padding between rows: the pitch is the row's own bytes.
    (void)rowPitch;
    // The default alignment of 4 would make OpenGL look for each row at a multiple of 4 bytes. An
    // R5G6B5 level 3 texels wide has rows of 6 bytes, and the second would be read from byte 8
    // instead of byte 6.
    f.pixelStorei(kTexGlUnpackAlignment, 1);
    if (type == D3DRTYPE_VOLUMETEXTURE) {
        if (layout.compressed) {
            // The byte count must be exactly what the format and size call for, or OpenGL refuses
            // the upload, so slicePitch has to be the bytes of one whole slice of blocks.
            f.compressedTexImage3D(target, lod, layout.internalFormat, w, h, static_cast<int32_t>(depth), 0,
                                   static_cast<int32_t>(slicePitch * depth), bytes);
        } else {
            f.texImage3D(target, lod, static_cast<int32_t>(layout.internalFormat), w, h,
                         static_cast<int32_t>(depth), 0, layout.format, layout.type, bytes);
        }
    } else if (layout.compressed) {
        // Here slicePitch is the size of the whole level: 4 * 4 * 8 = 128 bytes for a 16 by 16
        // DXT1 level.
        f.compressedTexImage2D(levelTarget, lod, layout.internalFormat, w, h, 0,
                               static_cast<int32_t>(slicePitch), bytes);
    } else {
        f.texImage2D(levelTarget, lod, static_cast<int32_t>(layout.internalFormat), w, h, 0, layout.format,
                     layout.type, bytes);
    }
    f.bindTexture(target, 0);
}

// Deleting also unbinds the texture in the current context, and its name may be given out again,
// so the records that mention it are voided as well. Texture 0 is ignored.
void D3D9GlDevice::deleteTexture(uint32_t texture) {
    if (texture != 0 && makeCurrent()) {
        m_functions->deleteTextures(1, &texture);
        voidBoundTexture(texture);
    }
}

// ---- drawing with textures ----

void D3D9GlDevice::applySamplerStates(const D3D9GlTextureStage& stage, uint32_t unit, uint32_t target,
                                      bool compare) {
    // Gathers what the calls below depend on, so that samplerCurrent can tell whether they would
    // change anything. A new input to those calls has to be added to this record too, or a change
    // in it alone would go unnoticed.
    BoundSampler made{};
    made.texture = stage.texture;
    made.target = target;
    made.levels = stage.levels;
    // 0 is a texture that is no shadow map, 1 a shadow map read without comparing and 2 one that
    // compares. The white texture's 3 stays apart from these.
    made.compare = stage.shadow ? (compare ? 2u : 1u) : 0u;
    for (uint32_t i = 0; i < std::size(made.states); ++i) {
        // Direct3D numbers the sampler states from D3DSAMP_ADDRESSU, which is 1, so the record's
        // first entry holds the U address mode.
        made.states[i] = stage.samplerStates[D3DSAMP_ADDRESSU + i];
    }
    if (samplerCurrent(unit, made)) {
        return;
    }
    // Texture parameters go to the texture bound to target on the active unit. The stage's texture
    // must therefore already be bound to this unit, as applyTextureStages does just before
    // calling.
    selectUnit(unit);
    const Functions& f = *m_functions;
    if (stage.shadow) {
        // The mode stays with the texture from draw to draw, so it is written both ways; 0 turns
        // the comparison off.
        f.texParameteri(target, kTexGlCompareMode, compare ? kTexGlCompareRefToTexture : 0);
    }
    const uint32_t* sampler = stage.samplerStates;
    f.texParameteri(target, kTexGlWrapS, texGlAddress(sampler[D3DSAMP_ADDRESSU]));
    f.texParameteri(target, kTexGlWrapT, texGlAddress(sampler[D3DSAMP_ADDRESSV]));
    f.texParameteri(target, kTexGlWrapR, texGlAddress(sampler[D3DSAMP_ADDRESSW]));
    constexpr float kByteScale = 1.0f / 255.0f;
    const uint32_t border = sampler[D3DSAMP_BORDERCOLOR];
    // A Direct3D colour holds alpha, red, green and blue from the high byte down, while OpenGL
    // wants red first and alpha last: 0x80FF0000 becomes 1, 0, 0 and about 0.502.
    const float borderColor[4] = {static_cast<float>((border >> 16) & 0xFF) * kByteScale,
                                  static_cast<float>((border >> 8) & 0xFF) * kByteScale,
                                  static_cast<float>(border & 0xFF) * kByteScale,
                                  static_cast<float>((border >> 24) & 0xFF) * kByteScale};
    f.texParameterfv(target, kTexGlBorderColor, borderColor);
    f.texParameteri(target, kTexGlMinFilter,
                    texGlMinFilter(sampler[D3DSAMP_MINFILTER], sampler[D3DSAMP_MIPFILTER], stage.levels));
    const uint32_t mag = sampler[D3DSAMP_MAGFILTER];
    // Magnification never leaves the base level, so only the two plain filters apply.
    f.texParameteri(target, kTexGlMagFilter,
                    mag == D3DTEXF_POINT || mag == D3DTEXF_NONE ? kTexGlNearest : kTexGlLinear);
    const bool anisotropic = sampler[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC || mag == D3DTEXF_ANISOTROPIC;
    // OpenGL rejects a value below 1, hence the lower bound; 1 also switches off the anisotropy
    // left in the texture by an earlier draw.
    f.texParameterf(target, kTexGlMaxAnisotropy,
                    anisotropic ? static_cast<float>(std::max(1u, sampler[D3DSAMP_MAXANISOTROPY])) : 1.0f);
    float bias = 0.0f;
    // The state is a 32-bit integer carrying the bits of a float. They are copied as they are,
    // since a conversion would turn the bit pattern into a huge number.
    std::memcpy(&bias, &sampler[D3DSAMP_MIPMAPLODBIAS], sizeof(bias));
    f.texParameterf(target, kTexGlLodBias, bias);
    // Keeps a count of 0 from wrapping round to the largest unsigned value.
    const uint32_t maxLevel = stage.levels > 0 ? stage.levels - 1 : 0;
    // Direct3D's maximum mip level is the most detailed level that may be used, which is OpenGL's
    // base level. It is held to the last level: with 5 levels a setting of 7 gives 4, since a base
    // level past the end would leave nothing to sample.
    f.texParameteri(target, kTexGlBaseLevel,
                    static_cast<int32_t>(std::min(sampler[D3DSAMP_MAXMIPLEVEL], maxLevel)));
}

// Asks once and keeps the answer as takesTextureFormat does, with a negative value for not asked
// yet, so the log line appears at most once per device. It does not make the context current
// itself; the caller must have done so.
bool D3D9GlDevice::takesMultiplyAdd() {
    if (m_takesMultiplyAdd < 0) {
        m_takesMultiplyAdd = 0;
        const Functions& f = *m_functions;
        int32_t count = 0;
        f.getIntegerv(kTexGlNumExtensions, &count);
        for (int32_t i = 0; i < count; ++i) {
            const char* name =
                reinterpret_cast<const char*>(f.getStringi(kTexGlExtensions, static_cast<uint32_t>(i)));
            if (name != nullptr && (std::strcmp(name, "GL_ATI_texture_env_combine3") == 0)) {
                m_takesMultiplyAdd = 1;
            }
        }
        if (m_takesMultiplyAdd == 0) {
            logPrintf(
                "Direct3D 9 layer: the driver has no multiply-add texture combine; it modulates instead\n");
        }
    }
    return m_takesMultiplyAdd == 1;
}

// Made on first use and then kept for later calls. The context must already be current. The call
// that makes it leaves it bound on unit 0, so it must not fall between binding a draw's textures
// and drawing.
uint32_t D3D9GlDevice::whiteTexture() {
    if (m_whiteTexture == 0) {
        const Functions& f = *m_functions;
        constexpr uint32_t kRgba = 0x1908;
        constexpr uint32_t kUnsignedByte = 0x1401;
        const uint8_t white[4] = {255, 255, 255, 255};
        f.genTextures(1, &m_whiteTexture);
        voidBoundUploadUnit();
        f.activeTexture(kTexGlTexture0);
        f.bindTexture(kTexGlTexture2D, m_whiteTexture);
        f.texImage2D(kTexGlTexture2D, 0, static_cast<int32_t>(kRgba), 1, 1, 0, kRgba, kUnsignedByte, white);
    }
    return m_whiteTexture;
}

void D3D9GlDevice::applyStageCombiner(const D3D9GlTextureStage& stage, uint32_t index,
                                      const uint32_t* renderStates) {
    const uint32_t* states = stage.stageStates;
    // These are all the states the combiner is built from, the texture factor included because it
    // becomes the unit's constant colour. A state read below but missing here would not take
    // effect when it alone changed.
    const uint32_t inputs[kBoundCombinerInputs] = {
        states[D3DTSS_COLOROP],   states[D3DTSS_COLORARG1], states[D3DTSS_COLORARG2],
        states[D3DTSS_COLORARG0], states[D3DTSS_ALPHAOP],   states[D3DTSS_ALPHAARG1],
        states[D3DTSS_ALPHAARG2], states[D3DTSS_ALPHAARG0], renderStates[D3DRS_TEXTUREFACTOR]};
    if (combinerCurrent(index, inputs)) {
        return;
    }
    selectUnit(index);
    const Functions& f = *m_functions;
    // The combine functions, sources and operands set below count only while the unit is in
    // combine mode.
    f.texEnvi(kTexGlTextureEnv, kTexGlTextureEnvMode, kTexGlCombine);
    constexpr float kByteScale = 1.0f / 255.0f;
    const uint32_t factor = renderStates[D3DRS_TEXTUREFACTOR];
    const float factorColor[4] = {static_cast<float>((factor >> 16) & 0xFF) * kByteScale,
                                  static_cast<float>((factor >> 8) & 0xFF) * kByteScale,
                                  static_cast<float>(factor & 0xFF) * kByteScale,
                                  static_cast<float>((factor >> 24) & 0xFF) * kByteScale};
    // Each unit has its own constant colour, so the one texture factor is written to every unit
    // that is set up.
    f.texEnvfv(kTexGlTextureEnv, kTexGlTextureEnvColor, factorColor);
    struct Part {
        D3DTEXTURESTAGESTATETYPE operation;
        D3DTEXTURESTAGESTATETYPE first;
        D3DTEXTURESTAGESTATETYPE second;
        D3DTEXTURESTAGESTATETYPE third;
        uint32_t combine;
        uint32_t source;
        uint32_t operand;
        uint32_t scale;
        bool alpha;
    };
    // The two halves run through the same loop; a row names the Direct3D states to read and the
    // OpenGL names to write for its half.
    const Part parts[2] = {{D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_COLORARG0,
                            kTexGlCombineRgb, kTexGlSourceRgb, kTexGlOperandRgb, kTexGlRgbScale, false},
                           {D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2, D3DTSS_ALPHAARG0,
                            kTexGlCombineAlpha, kTexGlSourceAlpha, kTexGlOperandAlpha, kTexGlAlphaScale,
                            true}};
    // A colour dot product fills the alpha as well, whatever the alpha operation says.
    const bool dotFillsAlpha = stage.stageStates[D3DTSS_COLOROP] == D3DTOP_DOTPRODUCT3;
    for (const Part& part : parts) {
        const uint32_t operation = stage.stageStates[part.operation];
        const uint32_t arg1 = stage.stageStates[part.first];
        const uint32_t arg2 = stage.stageStates[part.second];
        const uint32_t arg0 = stage.stageStates[part.third];
        // The combine function and its sources in the order it reads them.
        int32_t combine = kTexGlModulate;
        // The starting values multiply the first two arguments at scale 1. Plain modulate, and any
        // operation without a case below, keeps them.
        uint32_t sources[3] = {arg1, arg2, arg0};
        uint32_t sourceCount = 2;
        float scale = 1.0f;
        switch (operation) {
        case D3DTOP_SELECTARG1:
            combine = kTexGlReplace;
            sourceCount = 1;
            break;
        case D3DTOP_SELECTARG2:
            combine = kTexGlReplace;
            sources[0] = arg2;
            sourceCount = 1;
            break;
        // The scale is applied to the result before it is clamped: 0.5 times 0.5 gives 0.25,
        // doubled to 0.5.
        case D3DTOP_MODULATE2X:
            scale = 2.0f;
            break;
        case D3DTOP_MODULATE4X:
            scale = 4.0f;
            break;
        case D3DTOP_ADD:
            combine = kTexGlAdd;
            break;
        case D3DTOP_ADDSIGNED2X:
            scale = 2.0f;
            combine = kTexGlAddSigned;
            break;
        // Adds the two arguments and takes away 0.5, so 0.5 in one argument leaves the other
        // unchanged; the 2X form doubles that result.
        case D3DTOP_ADDSIGNED:
            combine = kTexGlAddSigned;
            break;
        case D3DTOP_SUBTRACT:
            combine = kTexGlSubtract;
            break;
        case D3DTOP_DOTPRODUCT3:
            // Only the colour half has a dot product; on the alpha half the colour's result stands.
            combine = part.alpha ? kTexGlReplace : kTexGlDot3Rgba;
            sourceCount = part.alpha ? 1 : 2;
            break;
        case D3DTOP_MULTIPLYADD:
            // Direct3D computes arg1 * arg2 + arg0, while this combine function adds its middle
            // source, so arg0 goes in the middle. Without the extension the starting values stand
            // and arg0 is not added.
            if (takesMultiplyAdd()) {
                combine = kTexGlModulateAdd;
                sources[0] = arg1;
                sources[1] = arg0;
                sources[2] = arg2;
                sourceCount = 3;
            }
            break;
        case D3DTOP_LERP:
            // OpenGL weighs its first source by the third and its second by one minus the third,
            // so Direct3D's weight arg0 moves to the end. A weight of 0.25 between arg1 = 1 and
            // arg2 = 0 gives 0.25.
            combine = kTexGlInterpolate;
            sources[0] = arg1;
            sources[1] = arg2;
            sources[2] = arg0;
            sourceCount = 3;
            break;
        case D3DTOP_DISABLE:
            // The alpha of a stage whose alpha is off carries on from before.
            combine = kTexGlReplace;
            sources[0] = D3DTA_CURRENT;
            sourceCount = 1;
            break;
        default:
            break;
        }
        if (part.alpha && dotFillsAlpha) {
            continue;
        }
        f.texEnvi(kTexGlTextureEnv, part.combine, combine);
        // Sources past the count keep what an earlier draw set, which does no harm because the
        // chosen function does not read them.
        for (uint32_t i = 0; i < sourceCount; ++i) {
            int32_t source = 0;
            int32_t operand = 0;
            texGlArgument(sources[i], part.alpha, &source, &operand);
            f.texEnvi(kTexGlTextureEnv, part.source + i, source);
            f.texEnvi(kTexGlTextureEnv, part.operand + i, operand);
        }
        // Written even when it is 1, or a unit that last ran a 2X or 4X operation would go on
        // scaling.
        f.texEnvfv(kTexGlTextureEnv, part.scale, &scale);
    }
}

// Sets up one texture unit per stage, in order, since each unit takes the result of the one
// before. It needs a current context, because none of the methods that it calls here for making
// the white texture or asking about extensions makes one current.
void D3D9GlDevice::applyTextureStages(const D3D9GlTextureStage (&stages)[kD3D9GlTextureStages],
                                      const uint32_t* renderStates) {
    const Functions& f = *m_functions;
    // Made (on unit 0) before any unit is bound, so that its making unbinds none of this draw's.
    const uint32_t white = whiteTexture();
    bool chainEnded = false;
    // The loop goes on past the end of the chain to switch the remaining units off; one left on by
    // an earlier draw would still combine.
    for (uint32_t index = 0; index < kD3D9GlTextureStages; ++index) {
        const D3D9GlTextureStage& stage = stages[index];
        // Once set it stays set: with modulate, disable and add on stages 0 to 2, only unit 0
        // combines, although stage 2 has an operation.
        chainEnded = chainEnded || stage.stageStates[D3DTSS_COLOROP] == D3DTOP_DISABLE;
        // Every stage after the chain's end is off. A stage without a texture that reads one passes what it
        // was given on; one that reads no texture still combines (on a unit given a white texture, since the
        // texture environment runs only on a unit with one).
        if (chainEnded || (stage.texture == 0 && texGlStageReadsTexture(stage.stageStates))) {
            // A unit with no target enabled hands the incoming colour on unchanged, so the last
            // active stage's result reaches the end.
            enableUnitTarget(index, 0);
            continue;
        }
        if (stage.texture == 0) {
            enableUnitTarget(index, kTexGlTexture2D);
            // The stage reads no texture, so the texel's value does not enter the result; the
            // binding is there only to make the unit run.
            bindUnitTexture(index, kTexGlTexture2D, white);
            // The white texture's own sampler state: no sampler states, and compare marks it as this one.
            BoundSampler made{};
            made.texture = white;
            made.target = kTexGlTexture2D;
            made.compare = kTexWhiteSampler;
            if (!samplerCurrent(index, made)) {
                selectUnit(index);
                f.texParameteri(kTexGlTexture2D, kTexGlMinFilter, kTexGlNearest);
                f.texParameteri(kTexGlTexture2D, kTexGlMagFilter, kTexGlNearest);
            }
            applyStageCombiner(stage, index, renderStates);
            continue;
        }
        const uint32_t target = texGlTarget(stage.type);
        // The order matters: the texture is bound before applySamplerStates, whose parameters land
        // on the bound texture.
        enableUnitTarget(index, target);
        bindUnitTexture(index, target, stage.texture);
        applySamplerStates(stage, index, target, true);
        applyStageCombiner(stage, index, renderStates);
    }
}

} // namespace vireo::host
