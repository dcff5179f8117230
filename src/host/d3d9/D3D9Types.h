/*
 * Supplies, at compile time, the vocabulary of a Direct3D 9 back end: named numbers, plain
 * aggregate records and four small constexpr functions that pack codes, with no state and nothing
 * to initialise. The enumeration names are aliases of uint32_t, so the compiler does not stop a
 * blend factor from being passed where a compare function is expected. Constants flow into records
 * as field values, into the device's state calls as keys and arguments, and out of a filled
 * D3DCAPS9 as masks to test. Record fields stand in the interface's order, so moving, adding or
 * resizing one breaks whatever is exchanged by memory layout.
 */
#pragma once
// The value types of the Direct3D 9 host layer: result codes, formats and the other enumerations the
// engine's Direct3D 9 back end passes, and the records it fills or reads (display modes, presentation
// parameters, adapter identifiers, device capabilities, surface descriptions, viewports, rectangles). The
// names are those the back end calls them by; the numbers are the interface's own, since the back end
// compares and stores them. Written for this layer: nothing of the platform is included.

#include "host/ComTypes.h"
#include "host/WindowMessages.h"

#include <cstdint>

namespace vireo::host {

using D3DFORMAT = uint32_t;
using D3DDEVTYPE = uint32_t;
using D3DMULTISAMPLE_TYPE = uint32_t;
using D3DPOOL = uint32_t;
using D3DRESOURCETYPE = uint32_t;
using D3DSWAPEFFECT = uint32_t;
using D3DTEXTUREFILTERTYPE = uint32_t;
using D3DQUERYTYPE = uint32_t;
using D3DRENDERSTATETYPE = uint32_t;
using D3DCOLOR = uint32_t;

// ---- result codes ----
// Every code with its symbolic name, once: the constants below and the back end's name table are both made
// from this list, so the two cannot drift apart.
#define VIREO_D3D9_RESULT_LIST(X)                                                                            \
    X(D3D_OK, 0x00000000u)                                                                                   \
    X(S_FALSE, 0x00000001u)                                                                                  \
    VIREO_D3D9_OWN_RESULT_LIST(X)                                                                            \
    X(E_OUTOFMEMORY, 0x8007000Eu)                                                                            \
    X(E_FAIL, 0x80004005u)

// The codes of this interface alone (S_FALSE, E_OUTOFMEMORY and E_FAIL are the shared ones of
// ComTypes.h).
#define VIREO_D3D9_OWN_RESULT_LIST(X)                                                                        \
    X(D3DOK_NOAUTOGEN, 0x0876086Fu)                                                                          \
    X(D3DERR_WRONGTEXTUREFORMAT, 0x88760818u)                                                                \
    X(D3DERR_UNSUPPORTEDCOLOROPERATION, 0x88760819u)                                                         \
    X(D3DERR_UNSUPPORTEDCOLORARG, 0x8876081Au)                                                               \
    X(D3DERR_UNSUPPORTEDALPHAOPERATION, 0x8876081Bu)                                                         \
    X(D3DERR_UNSUPPORTEDALPHAARG, 0x8876081Cu)                                                               \
    X(D3DERR_TOOMANYOPERATIONS, 0x8876081Du)                                                                 \
    X(D3DERR_CONFLICTINGTEXTUREFILTER, 0x8876081Eu)                                                          \
    X(D3DERR_UNSUPPORTEDFACTORVALUE, 0x8876081Fu)                                                            \
    X(D3DERR_CONFLICTINGRENDERSTATE, 0x88760822u)                                                            \
    X(D3DERR_UNSUPPORTEDTEXTUREFILTER, 0x88760823u)                                                          \
    X(D3DERR_CONFLICTINGTEXTUREPALETTE, 0x88760826u)                                                         \
    X(D3DERR_DRIVERINTERNALERROR, 0x88760827u)                                                               \
    X(D3DERR_NOTFOUND, 0x88760866u)                                                                          \
    X(D3DERR_MOREDATA, 0x88760867u)                                                                          \
    X(D3DERR_DEVICELOST, 0x88760868u)                                                                        \
    X(D3DERR_DEVICENOTRESET, 0x88760869u)                                                                    \
    X(D3DERR_NOTAVAILABLE, 0x8876086Au)                                                                      \
    X(D3DERR_OUTOFVIDEOMEMORY, 0x8876017Cu)                                                                  \
    X(D3DERR_INVALIDDEVICE, 0x8876086Bu)                                                                     \
    X(D3DERR_INVALIDCALL, 0x8876086Cu)                                                                       \
    X(D3DERR_DRIVERINVALIDCALL, 0x8876086Du)                                                                 \
    X(D3DERR_WASSTILLDRAWING, 0x8876021Cu)

// The cast is needed because HRESULT is a signed 32-bit type while the error literals have the top
// bit set: 0x8876086C becomes -2005530516. That sign is what a success or failure test reads, so
// D3DOK_NOAUTOGEN (0x0876086F) stays positive and counts as success.
#define VIREO_D3D9_RESULT_CONSTANT(name, value) inline constexpr HRESULT name = static_cast<HRESULT>(value);
// Defined by hand from the shared S_OK, since the shorter list leaves out the codes that are not
// this interface's own.
inline constexpr HRESULT D3D_OK = S_OK;
// Only the shorter list is expanded here, because the full one would declare S_FALSE,
// E_OUTOFMEMORY and E_FAIL a second time. It yields 23 constants; with D3D_OK and the three shared
// codes that makes the 27 of kD3D9ResultCount, a number written by hand that has to change along
// with the lists.
VIREO_D3D9_OWN_RESULT_LIST(VIREO_D3D9_RESULT_CONSTANT)
#undef VIREO_D3D9_RESULT_CONSTANT

inline constexpr int kD3D9ResultCount = 27;

// ---- formats ----
inline constexpr D3DFORMAT makeFourCC(char a, char b, char c, char d) {
    // The first character lands in the lowest byte, so on a little-endian machine the code reads
    // as its letters in memory: 'D','X','T','1' gives 0x31545844. Going through uint8_t keeps a
    // negative char from spreading sign bits over the other bytes, and widening to uint32_t before
    // the shift keeps the top byte out of a signed int's sign bit.
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
           static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

// Zero is what a zero-filled record holds in its format field, so it reads as unknown and not as a
// real format. The numbers below have gaps and are no dense index; the letter codes built by
// makeFourCC are far larger than these and cannot collide with them.
inline constexpr D3DFORMAT D3DFMT_UNKNOWN = 0;
inline constexpr D3DFORMAT D3DFMT_R8G8B8 = 20;
// The colour names list channels from the most significant bits down. A8R8G8B8 is the 32-bit value
// 0xAARRGGBB, which a little-endian machine stores as the bytes B, G, R, A.
inline constexpr D3DFORMAT D3DFMT_A8R8G8B8 = 21;
// An X in a name marks bits that take up room but carry no channel, so this has the size and
// colour layout of A8R8G8B8 without a usable alpha.
inline constexpr D3DFORMAT D3DFMT_X8R8G8B8 = 22;
inline constexpr D3DFORMAT D3DFMT_R5G6B5 = 23;
inline constexpr D3DFORMAT D3DFMT_X1R5G5B5 = 24;
inline constexpr D3DFORMAT D3DFMT_A1R5G5B5 = 25;
inline constexpr D3DFORMAT D3DFMT_A4R4G4B4 = 26;
inline constexpr D3DFORMAT D3DFMT_R3G3B2 = 27;
inline constexpr D3DFORMAT D3DFMT_A8 = 28;
inline constexpr D3DFORMAT D3DFMT_A8R3G3B2 = 29;
inline constexpr D3DFORMAT D3DFMT_X4R4G4B4 = 30;
inline constexpr D3DFORMAT D3DFMT_A2B10G10R10 = 31;
// Red and blue are swapped compared with A8R8G8B8: the bytes in memory run R, G, B, A. Copying
// pixels between the two without a swizzle exchanges those channels.
inline constexpr D3DFORMAT D3DFMT_A8B8G8R8 = 32;
inline constexpr D3DFORMAT D3DFMT_X8B8G8R8 = 33;
inline constexpr D3DFORMAT D3DFMT_G16R16 = 34;
inline constexpr D3DFORMAT D3DFMT_A2R10G10B10 = 35;
inline constexpr D3DFORMAT D3DFMT_A16B16G16R16 = 36;
inline constexpr D3DFORMAT D3DFMT_L8 = 50;
inline constexpr D3DFORMAT D3DFMT_A8L8 = 51;
// Depth names give the bits of depth (D), stencil (S) and padding (X): D24S8 has 24 and 8, D24X8
// has no stencil at all. The lockable 16-bit format has its own number, apart from the plain D16
// further down.
inline constexpr D3DFORMAT D3DFMT_D16_LOCKABLE = 70;
inline constexpr D3DFORMAT D3DFMT_D32 = 71;
inline constexpr D3DFORMAT D3DFMT_D15S1 = 73;
inline constexpr D3DFORMAT D3DFMT_D24S8 = 75;
inline constexpr D3DFORMAT D3DFMT_D24X8 = 77;
inline constexpr D3DFORMAT D3DFMT_D24X4S4 = 79;
inline constexpr D3DFORMAT D3DFMT_D16 = 80;
inline constexpr D3DFORMAT D3DFMT_L16 = 81;
// The F formats store floating-point channels, 16-bit halves up to A16B16G16R16F and 32-bit floats
// from R32F on, so values outside [0, 1] survive in them.
inline constexpr D3DFORMAT D3DFMT_R16F = 111;
inline constexpr D3DFORMAT D3DFMT_G16R16F = 112;
inline constexpr D3DFORMAT D3DFMT_A16B16G16R16F = 113;
inline constexpr D3DFORMAT D3DFMT_R32F = 114;
inline constexpr D3DFORMAT D3DFMT_G32R32F = 115;
inline constexpr D3DFORMAT D3DFMT_A32B32G32R32F = 116;
// The DXT formats store blocks of 4 by 4 texels, 8 bytes a block for DXT1 and 16 for DXT3 and
// DXT5. Sizes must be computed in blocks: a 256 by 256 DXT1 level is 64 * 64 * 8 = 32768 bytes,
// and a row means a row of blocks.
inline constexpr D3DFORMAT D3DFMT_DXT1 = makeFourCC('D', 'X', 'T', '1');
inline constexpr D3DFORMAT D3DFMT_DXT3 = makeFourCC('D', 'X', 'T', '3');
inline constexpr D3DFORMAT D3DFMT_DXT5 = makeFourCC('D', 'X', 'T', '5');
// Driver formats named by their codes: readable depth (INTZ, RAWZ, DF16), a colour target without memory
// (NULL) and the depth-resolve switch (RESZ).
inline constexpr D3DFORMAT kD3DFormatINTZ = makeFourCC('I', 'N', 'T', 'Z');
inline constexpr D3DFORMAT kD3DFormatRAWZ = makeFourCC('R', 'A', 'W', 'Z');
inline constexpr D3DFORMAT kD3DFormatDF16 = makeFourCC('D', 'F', '1', '6');
// This is the four letters, not a zero: the value is 0x4C4C554E, so it never compares equal to
// D3DFMT_UNKNOWN.
inline constexpr D3DFORMAT kD3DFormatNULL = makeFourCC('N', 'U', 'L', 'L');
inline constexpr D3DFORMAT kD3DFormatRESZ = makeFourCC('R', 'E', 'S', 'Z');

// ---- enumerations ----
inline constexpr uint32_t D3D_SDK_VERSION = 32;
inline constexpr uint32_t D3DADAPTER_DEFAULT = 0;

// Device types start at 1, so a zero-filled field names none of them.
inline constexpr D3DDEVTYPE D3DDEVTYPE_HAL = 1;
inline constexpr D3DDEVTYPE D3DDEVTYPE_REF = 2;
inline constexpr D3DDEVTYPE D3DDEVTYPE_SW = 3;

// Apart from the two special values 0 and 1, a multisample type is its own sample count, so four
// samples are passed as plain 4 although only 16 has a name here. With NONMASKABLE the count is
// chosen through the separate quality level.
inline constexpr D3DMULTISAMPLE_TYPE D3DMULTISAMPLE_NONE = 0;
inline constexpr D3DMULTISAMPLE_TYPE D3DMULTISAMPLE_NONMASKABLE = 1;
inline constexpr D3DMULTISAMPLE_TYPE D3DMULTISAMPLE_16_SAMPLES = 16;

// Resources in the default pool must be released before a device reset and created again after it,
// while managed and system-memory ones survive. As the default pool is 0, a zero-filled pool field
// selects it.
inline constexpr D3DPOOL D3DPOOL_DEFAULT = 0;
inline constexpr D3DPOOL D3DPOOL_MANAGED = 1;
inline constexpr D3DPOOL D3DPOOL_SYSTEMMEM = 2;
inline constexpr D3DPOOL D3DPOOL_SCRATCH = 3;

inline constexpr D3DRESOURCETYPE D3DRTYPE_SURFACE = 1;
inline constexpr D3DRESOURCETYPE D3DRTYPE_VOLUME = 2;
inline constexpr D3DRESOURCETYPE D3DRTYPE_TEXTURE = 3;
inline constexpr D3DRESOURCETYPE D3DRTYPE_VOLUMETEXTURE = 4;
inline constexpr D3DRESOURCETYPE D3DRTYPE_CUBETEXTURE = 5;
inline constexpr D3DRESOURCETYPE D3DRTYPE_VERTEXBUFFER = 6;
inline constexpr D3DRESOURCETYPE D3DRTYPE_INDEXBUFFER = 7;

// Usage values are bits and may be combined. The QUERY ones are questions put to a format check
// and not ways to create a resource, which is why neither kD3D9BufferUsages nor kD3D9TextureUsages
// contains them.
inline constexpr uint32_t D3DUSAGE_RENDERTARGET = 0x1;
inline constexpr uint32_t D3DUSAGE_DEPTHSTENCIL = 0x2;
inline constexpr uint32_t D3DUSAGE_DYNAMIC = 0x200;
inline constexpr uint32_t D3DUSAGE_AUTOGENMIPMAP = 0x400;
inline constexpr uint32_t D3DUSAGE_QUERY_SRGBREAD = 0x10000;
inline constexpr uint32_t D3DUSAGE_QUERY_FILTER = 0x20000;
inline constexpr uint32_t D3DUSAGE_QUERY_SRGBWRITE = 0x40000;
inline constexpr uint32_t D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING = 0x80000;
inline constexpr uint32_t D3DUSAGE_QUERY_VERTEXTEXTURE = 0x100000;

// After a present with DISCARD the back buffer's contents are undefined, so the next frame has to
// draw every pixel it shows. The values start at 1, so this field of D3DPRESENT_PARAMETERS needs
// setting even when the rest is zeroed.
inline constexpr D3DSWAPEFFECT D3DSWAPEFFECT_DISCARD = 1;
inline constexpr D3DSWAPEFFECT D3DSWAPEFFECT_FLIP = 2;
inline constexpr D3DSWAPEFFECT D3DSWAPEFFECT_COPY = 3;

// Apart from DEFAULT, which is 0 and cannot be tested as a mask, the intervals are single bits,
// and D3DCAPS9::PresentationIntervals reports the supported ones as a mask of them.
inline constexpr uint32_t D3DPRESENT_INTERVAL_DEFAULT = 0;
inline constexpr uint32_t D3DPRESENT_INTERVAL_ONE = 0x1;
inline constexpr uint32_t D3DPRESENT_INTERVAL_TWO = 0x2;
inline constexpr uint32_t D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;

// Without this flag the runtime may switch the calling thread's floating-point unit to single
// precision, which quietly changes double arithmetic elsewhere on that thread.
inline constexpr uint32_t D3DCREATE_FPU_PRESERVE = 0x2;
inline constexpr uint32_t D3DCREATE_MULTITHREADED = 0x4;
inline constexpr uint32_t D3DCREATE_PUREDEVICE = 0x10;
// Exactly one of the software, hardware and mixed vertex processing flags goes into a device
// creation; the pure-device flag is an addition to the hardware one.
inline constexpr uint32_t D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
inline constexpr uint32_t D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
inline constexpr uint32_t D3DCREATE_MIXED_VERTEXPROCESSING = 0x80;

// These bits combine in one clear call. Asking for depth or stencil when the bound depth surface
// lacks that part makes the call fail, so the mask has to follow the depth format in use.
inline constexpr uint32_t D3DCLEAR_TARGET = 0x1;
inline constexpr uint32_t D3DCLEAR_ZBUFFER = 0x2;
inline constexpr uint32_t D3DCLEAR_STENCIL = 0x4;

// NONE is meant for the mip filter, where it turns mipmapping off. The next value of this
// enumeration, D3DTEXF_ANISOTROPIC (3), is declared with the sampler states.
inline constexpr D3DTEXTUREFILTERTYPE D3DTEXF_NONE = 0;
inline constexpr D3DTEXTUREFILTERTYPE D3DTEXF_POINT = 1;
inline constexpr D3DTEXTUREFILTERTYPE D3DTEXF_LINEAR = 2;

// An event query has no beginning and is only ended; it reports when the commands issued before it
// have finished.
inline constexpr D3DQUERYTYPE D3DQUERYTYPE_EVENT = 8;
// Timestamps are raw ticks: seconds are the difference of two divided by the result of the
// frequency query. With a frequency of 1000000, 2000 ticks are 2 ms. If the disjoint query reports
// true, the interval must be thrown away, because the counter was not steady across it.
inline constexpr D3DQUERYTYPE D3DQUERYTYPE_TIMESTAMP = 10;
inline constexpr D3DQUERYTYPE D3DQUERYTYPE_TIMESTAMPDISJOINT = 11;
inline constexpr D3DQUERYTYPE D3DQUERYTYPE_TIMESTAMPFREQ = 12;
// END is the lower bit and BEGIN the higher, the reverse of the order in which they are issued.
inline constexpr uint32_t D3DISSUE_END = 0x1;
inline constexpr uint32_t D3DISSUE_BEGIN = 0x2;
// Passed when polling for a query's result, not when issuing it. Without the flush the commands
// may still sit in the runtime's buffer, and a loop waiting for S_FALSE to go away might never
// end.
inline constexpr uint32_t D3DGETDATA_FLUSH = 0x1;

// ---- render states ----
inline constexpr D3DRENDERSTATETYPE D3DRS_ZENABLE = 7;
// State numbers are sparse, so a table indexed by them has unused slots; the highest one named
// here is 209, under kD3D9RenderStateLimit.
inline constexpr D3DRENDERSTATETYPE D3DRS_FILLMODE = 8;
inline constexpr D3DRENDERSTATETYPE D3DRS_SHADEMODE = 9;
inline constexpr D3DRENDERSTATETYPE D3DRS_ZWRITEENABLE = 14;
inline constexpr D3DRENDERSTATETYPE D3DRS_ALPHATESTENABLE = 15;
inline constexpr D3DRENDERSTATETYPE D3DRS_LASTPIXEL = 16;
inline constexpr D3DRENDERSTATETYPE D3DRS_SRCBLEND = 19;
inline constexpr D3DRENDERSTATETYPE D3DRS_DESTBLEND = 20;
inline constexpr D3DRENDERSTATETYPE D3DRS_CULLMODE = 22;
inline constexpr D3DRENDERSTATETYPE D3DRS_ZFUNC = 23;
// The alpha reference is an integer from 0 to 255 and not a float, so a threshold of 0.5 is passed
// as about 128.
inline constexpr D3DRENDERSTATETYPE D3DRS_ALPHAREF = 24;
inline constexpr D3DRENDERSTATETYPE D3DRS_ALPHAFUNC = 25;
inline constexpr D3DRENDERSTATETYPE D3DRS_DITHERENABLE = 26;
inline constexpr D3DRENDERSTATETYPE D3DRS_ALPHABLENDENABLE = 27;
inline constexpr D3DRENDERSTATETYPE D3DRS_FOGENABLE = 28;
inline constexpr D3DRENDERSTATETYPE D3DRS_SPECULARENABLE = 29;
inline constexpr D3DRENDERSTATETYPE D3DRS_FOGCOLOR = 34;
inline constexpr D3DRENDERSTATETYPE D3DRS_FOGTABLEMODE = 35;
// Fog start, end and density are floats carried in the 32-bit state value by their bit pattern:
// 1.0f is passed as 0x3F800000. A numeric conversion would pass 1, which reads back as a tiny
// fraction. The point sizes, point scales, tween factor and both depth biases follow the same
// rule.
inline constexpr D3DRENDERSTATETYPE D3DRS_FOGSTART = 36;
inline constexpr D3DRENDERSTATETYPE D3DRS_FOGEND = 37;
inline constexpr D3DRENDERSTATETYPE D3DRS_FOGDENSITY = 38;
// Fog modes (D3DRS_FOGTABLEMODE, D3DRS_FOGVERTEXMODE).
inline constexpr uint32_t D3DFOG_NONE = 0;
inline constexpr uint32_t D3DFOG_EXP = 1;
inline constexpr uint32_t D3DFOG_EXP2 = 2;
inline constexpr uint32_t D3DFOG_LINEAR = 3;
inline constexpr D3DRENDERSTATETYPE D3DRS_RANGEFOGENABLE = 48;
inline constexpr D3DRENDERSTATETYPE D3DRS_STENCILENABLE = 52;
inline constexpr D3DRENDERSTATETYPE D3DRS_STENCILFAIL = 53;
inline constexpr D3DRENDERSTATETYPE D3DRS_STENCILZFAIL = 54;
inline constexpr D3DRENDERSTATETYPE D3DRS_STENCILPASS = 55;
inline constexpr D3DRENDERSTATETYPE D3DRS_STENCILFUNC = 56;
inline constexpr D3DRENDERSTATETYPE D3DRS_STENCILREF = 57;
// The read mask applies to both sides of the stencil test: (reference & mask) is compared with
// (stored & mask). With a reference of 0x81 and a mask of 0x0F only 0x01 takes part. The write
// mask is separate and limits which stored bits an operation may change.
inline constexpr D3DRENDERSTATETYPE D3DRS_STENCILMASK = 58;
inline constexpr D3DRENDERSTATETYPE D3DRS_STENCILWRITEMASK = 59;
inline constexpr D3DRENDERSTATETYPE D3DRS_TEXTUREFACTOR = 60;
// Wrap states 0 to 7 are consecutive from here, 128 to 135, but 136 is already D3DRS_CLIPPING.
// Sets 8 to 15 continue at D3DRS_WRAP8, so set 9 is 198 + (9 - 8) = 199.
inline constexpr D3DRENDERSTATETYPE D3DRS_WRAP0 = 128;
inline constexpr D3DRENDERSTATETYPE D3DRS_CLIPPING = 136;
inline constexpr D3DRENDERSTATETYPE D3DRS_LIGHTING = 137;
inline constexpr D3DRENDERSTATETYPE D3DRS_AMBIENT = 139;
inline constexpr D3DRENDERSTATETYPE D3DRS_FOGVERTEXMODE = 140;
inline constexpr D3DRENDERSTATETYPE D3DRS_COLORVERTEX = 141;
inline constexpr D3DRENDERSTATETYPE D3DRS_LOCALVIEWER = 142;
inline constexpr D3DRENDERSTATETYPE D3DRS_NORMALIZENORMALS = 143;
inline constexpr D3DRENDERSTATETYPE D3DRS_DIFFUSEMATERIALSOURCE = 145;
inline constexpr D3DRENDERSTATETYPE D3DRS_SPECULARMATERIALSOURCE = 146;
inline constexpr D3DRENDERSTATETYPE D3DRS_AMBIENTMATERIALSOURCE = 147;
inline constexpr D3DRENDERSTATETYPE D3DRS_EMISSIVEMATERIALSOURCE = 148;
inline constexpr D3DRENDERSTATETYPE D3DRS_VERTEXBLEND = 151;
inline constexpr D3DRENDERSTATETYPE D3DRS_CLIPPLANEENABLE = 152;
inline constexpr D3DRENDERSTATETYPE D3DRS_POINTSIZE = 154;
inline constexpr D3DRENDERSTATETYPE D3DRS_POINTSIZE_MIN = 155;
inline constexpr D3DRENDERSTATETYPE D3DRS_POINTSPRITEENABLE = 156;
inline constexpr D3DRENDERSTATETYPE D3DRS_POINTSCALEENABLE = 157;
inline constexpr D3DRENDERSTATETYPE D3DRS_POINTSCALE_A = 158;
inline constexpr D3DRENDERSTATETYPE D3DRS_POINTSCALE_B = 159;
inline constexpr D3DRENDERSTATETYPE D3DRS_POINTSCALE_C = 160;
inline constexpr D3DRENDERSTATETYPE D3DRS_MULTISAMPLEANTIALIAS = 161;
inline constexpr D3DRENDERSTATETYPE D3DRS_MULTISAMPLEMASK = 162;
inline constexpr D3DRENDERSTATETYPE D3DRS_POINTSIZE_MAX = 166;
inline constexpr D3DRENDERSTATETYPE D3DRS_INDEXEDVERTEXBLENDENABLE = 167;
inline constexpr D3DRENDERSTATETYPE D3DRS_COLORWRITEENABLE = 168;
inline constexpr D3DRENDERSTATETYPE D3DRS_TWEENFACTOR = 170;
inline constexpr D3DRENDERSTATETYPE D3DRS_BLENDOP = 171;
inline constexpr D3DRENDERSTATETYPE D3DRS_SCISSORTESTENABLE = 174;
inline constexpr D3DRENDERSTATETYPE D3DRS_SLOPESCALEDEPTHBIAS = 175;
inline constexpr D3DRENDERSTATETYPE D3DRS_ANTIALIASEDLINEENABLE = 176;
// When on, the plain stencil operations apply to clockwise triangles and the CCW ones to
// counter-clockwise triangles. Reference and masks have no CCW twin and are shared by both.
// Culling has to be off for both windings to reach the stencil test in one draw.
inline constexpr D3DRENDERSTATETYPE D3DRS_TWOSIDEDSTENCILMODE = 185;
inline constexpr D3DRENDERSTATETYPE D3DRS_CCW_STENCILFAIL = 186;
inline constexpr D3DRENDERSTATETYPE D3DRS_CCW_STENCILZFAIL = 187;
inline constexpr D3DRENDERSTATETYPE D3DRS_CCW_STENCILPASS = 188;
inline constexpr D3DRENDERSTATETYPE D3DRS_CCW_STENCILFUNC = 189;
// Write masks of targets 1 to 3 are consecutive, 189 + target, but target 0 uses
// D3DRS_COLORWRITEENABLE (168). Applying the formula to target 0 would hit 189, which is
// D3DRS_CCW_STENCILFUNC.
inline constexpr D3DRENDERSTATETYPE D3DRS_COLORWRITEENABLE1 = 190;
inline constexpr D3DRENDERSTATETYPE D3DRS_COLORWRITEENABLE2 = 191;
inline constexpr D3DRENDERSTATETYPE D3DRS_COLORWRITEENABLE3 = 192;
inline constexpr D3DRENDERSTATETYPE D3DRS_BLENDFACTOR = 193;
inline constexpr D3DRENDERSTATETYPE D3DRS_SRGBWRITEENABLE = 194;
inline constexpr D3DRENDERSTATETYPE D3DRS_DEPTHBIAS = 195;
inline constexpr D3DRENDERSTATETYPE D3DRS_WRAP8 = 198;
// While this is off, alpha is blended with the same factors and operation as colour, and the three
// states after it have no effect.
inline constexpr D3DRENDERSTATETYPE D3DRS_SEPARATEALPHABLENDENABLE = 206;
inline constexpr D3DRENDERSTATETYPE D3DRS_SRCBLENDALPHA = 207;
inline constexpr D3DRENDERSTATETYPE D3DRS_DESTBLENDALPHA = 208;
inline constexpr D3DRENDERSTATETYPE D3DRS_BLENDOPALPHA = 209;
// Render states are numbered below this bound.
inline constexpr uint32_t kD3D9RenderStateLimit = 256;

// Values of the enumerated render states.
using D3DCMPFUNC = uint32_t;
// The incoming value stands on the left of the comparison and the stored one on the right. Less
// one, the value is a bit set of the passing outcomes: 1 for less, 2 for equal, 4 for greater.
// LESSEQUAL is 4, and 4 - 1 = 3 is less plus equal; ALWAYS is 8, and 7 is all three.
inline constexpr D3DCMPFUNC D3DCMP_NEVER = 1;
inline constexpr D3DCMPFUNC D3DCMP_LESS = 2;
inline constexpr D3DCMPFUNC D3DCMP_EQUAL = 3;
inline constexpr D3DCMPFUNC D3DCMP_LESSEQUAL = 4;
inline constexpr D3DCMPFUNC D3DCMP_GREATER = 5;
inline constexpr D3DCMPFUNC D3DCMP_NOTEQUAL = 6;
inline constexpr D3DCMPFUNC D3DCMP_GREATEREQUAL = 7;
inline constexpr D3DCMPFUNC D3DCMP_ALWAYS = 8;

using D3DBLEND = uint32_t;
// A factor multiplies the source or the destination before the blend operation joins them. With
// SRCALPHA and INVSRCALPHA, a source of 1.0 at alpha 0.25 over 0.2 gives 0.25 + 0.75 * 0.2 = 0.4.
inline constexpr D3DBLEND D3DBLEND_ZERO = 1;
inline constexpr D3DBLEND D3DBLEND_ONE = 2;
inline constexpr D3DBLEND D3DBLEND_SRCCOLOR = 3;
inline constexpr D3DBLEND D3DBLEND_INVSRCCOLOR = 4;
inline constexpr D3DBLEND D3DBLEND_SRCALPHA = 5;
inline constexpr D3DBLEND D3DBLEND_INVSRCALPHA = 6;
inline constexpr D3DBLEND D3DBLEND_DESTALPHA = 7;
inline constexpr D3DBLEND D3DBLEND_INVDESTALPHA = 8;
inline constexpr D3DBLEND D3DBLEND_DESTCOLOR = 9;
inline constexpr D3DBLEND D3DBLEND_INVDESTCOLOR = 10;
// The colour factor is the smaller of source alpha and one minus destination alpha; for the alpha
// channel the factor is 1.
inline constexpr D3DBLEND D3DBLEND_SRCALPHASAT = 11;
// The numbering jumps from 11 to 14 here, so the factors are no gapless range to loop over. This
// one and its inverse read the constant colour of D3DRS_BLENDFACTOR.
inline constexpr D3DBLEND D3DBLEND_BLENDFACTOR = 14;
inline constexpr D3DBLEND D3DBLEND_INVBLENDFACTOR = 15;

using D3DBLENDOP = uint32_t;
inline constexpr D3DBLENDOP D3DBLENDOP_ADD = 1;
// SUBTRACT is source minus destination and REVSUBTRACT the opposite. MIN and MAX compare the
// unscaled colours and ignore the blend factors.
inline constexpr D3DBLENDOP D3DBLENDOP_SUBTRACT = 2;
inline constexpr D3DBLENDOP D3DBLENDOP_REVSUBTRACT = 3;
inline constexpr D3DBLENDOP D3DBLENDOP_MIN = 4;
inline constexpr D3DBLENDOP D3DBLENDOP_MAX = 5;

using D3DSTENCILOP = uint32_t;
inline constexpr D3DSTENCILOP D3DSTENCILOP_KEEP = 1;
inline constexpr D3DSTENCILOP D3DSTENCILOP_ZERO = 2;
inline constexpr D3DSTENCILOP D3DSTENCILOP_REPLACE = 3;
// The SAT forms stop at the ends of the range while INCR and DECR wrap: an 8-bit stencil of 255
// stays 255 under INCRSAT and becomes 0 under INCR.
inline constexpr D3DSTENCILOP D3DSTENCILOP_INCRSAT = 4;
inline constexpr D3DSTENCILOP D3DSTENCILOP_DECRSAT = 5;
inline constexpr D3DSTENCILOP D3DSTENCILOP_INVERT = 6;
inline constexpr D3DSTENCILOP D3DSTENCILOP_INCR = 7;
inline constexpr D3DSTENCILOP D3DSTENCILOP_DECR = 8;

using D3DCULL = uint32_t;
// The value names the winding that is thrown away, not the one kept: CCW discards triangles that
// appear counter-clockwise on screen. Turning culling off takes 1, not 0.
inline constexpr D3DCULL D3DCULL_NONE = 1;
inline constexpr D3DCULL D3DCULL_CW = 2;
inline constexpr D3DCULL D3DCULL_CCW = 3;

inline constexpr uint32_t D3DFILL_POINT = 1;
inline constexpr uint32_t D3DFILL_WIREFRAME = 2;
inline constexpr uint32_t D3DFILL_SOLID = 3;

// Red is the lowest bit here, unlike in a D3DCOLOR, where blue is lowest. All four together are
// 15, and 0 writes no colour at all.
inline constexpr uint32_t D3DCOLORWRITEENABLE_RED = 1;
inline constexpr uint32_t D3DCOLORWRITEENABLE_GREEN = 2;
inline constexpr uint32_t D3DCOLORWRITEENABLE_BLUE = 4;
inline constexpr uint32_t D3DCOLORWRITEENABLE_ALPHA = 8;

// ---- sampler states (samplers 0-15 of the pixel stage, the displacement sampler, then four of the
// vertex stage) ----
using D3DSAMPLERSTATETYPE = uint32_t;
inline constexpr D3DSAMPLERSTATETYPE D3DSAMP_ADDRESSU = 1;
inline constexpr D3DSAMPLERSTATETYPE D3DSAMP_ADDRESSV = 2;
inline constexpr D3DSAMPLERSTATETYPE D3DSAMP_ADDRESSW = 3;
inline constexpr D3DSAMPLERSTATETYPE D3DSAMP_BORDERCOLOR = 4;
inline constexpr D3DSAMPLERSTATETYPE D3DSAMP_MAGFILTER = 5;
inline constexpr D3DSAMPLERSTATETYPE D3DSAMP_MINFILTER = 6;
inline constexpr D3DSAMPLERSTATETYPE D3DSAMP_MIPFILTER = 7;
// The bias is a float passed by its bit pattern, as with the float render states.
inline constexpr D3DSAMPLERSTATETYPE D3DSAMP_MIPMAPLODBIAS = 8;
// This is the index of the most detailed level that may be used, so 0 allows the whole chain and a
// higher number drops the largest levels.
inline constexpr D3DSAMPLERSTATETYPE D3DSAMP_MAXMIPLEVEL = 9;
inline constexpr D3DSAMPLERSTATETYPE D3DSAMP_MAXANISOTROPY = 10;
inline constexpr D3DSAMPLERSTATETYPE D3DSAMP_SRGBTEXTURE = 11;
inline constexpr D3DSAMPLERSTATETYPE D3DSAMP_ELEMENTINDEX = 12;
inline constexpr D3DSAMPLERSTATETYPE D3DSAMP_DMAPOFFSET = 13;
// One more than the highest sampler state (13), so an array of this size can be indexed by the
// state directly; slot 0 stays unused.
inline constexpr uint32_t kD3D9SamplerStateLimit = 14;
inline constexpr uint32_t kD3D9PixelSamplerCount = 16;
inline constexpr uint32_t D3DDMAPSAMPLER = 256;
// Vertex samplers are numbered 257 to 260, far from pixel samplers 0 to 15, so a sampler number
// needs translating before it can index a compact table: 259 is vertex sampler 259 - 257 = 2.
inline constexpr uint32_t D3DVERTEXTEXTURESAMPLER0 = 257;
inline constexpr uint32_t kD3D9VertexSamplerCount = 4;

inline constexpr uint32_t D3DTADDRESS_WRAP = 1;
inline constexpr uint32_t D3DTADDRESS_MIRROR = 2;
inline constexpr uint32_t D3DTADDRESS_CLAMP = 3;
inline constexpr uint32_t D3DTADDRESS_BORDER = 4;
inline constexpr uint32_t D3DTADDRESS_MIRRORONCE = 5;
inline constexpr D3DTEXTUREFILTERTYPE D3DTEXF_ANISOTROPIC = 3;

// ---- texture stage states (stages 0-7) ----
using D3DTEXTURESTAGESTATETYPE = uint32_t;
inline constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_COLOROP = 1;
inline constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_COLORARG1 = 2;
inline constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_COLORARG2 = 3;
inline constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_ALPHAOP = 4;
inline constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_ALPHAARG1 = 5;
inline constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_ALPHAARG2 = 6;
// The four entries of the 2 by 2 bump matrix occupy 7 to 10 in a row, with only the first and last
// named. They are floats passed by their bit pattern.
inline constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_BUMPENVMAT00 = 7;
inline constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_BUMPENVMAT11 = 10;
inline constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_TEXCOORDINDEX = 11;
inline constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_BUMPENVLSCALE = 22;
inline constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_BUMPENVLOFFSET = 23;
inline constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_TEXTURETRANSFORMFLAGS = 24;
inline constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_COLORARG0 = 26;
inline constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_ALPHAARG0 = 27;
inline constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_RESULTARG = 28;
inline constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_CONSTANT = 32;
// One more than D3DTSS_CONSTANT (32), for tables indexed by the state number. The numbers have
// gaps, so not every slot below it is a state.
inline constexpr uint32_t kD3D9TextureStageStateLimit = 33;
inline constexpr uint32_t kD3D9TextureStageCount = 8;

// Stage operations: disable (1) to linear interpolation (26).
inline constexpr uint32_t D3DTOP_DISABLE = 1;
inline constexpr uint32_t D3DTOP_SELECTARG1 = 2;
inline constexpr uint32_t D3DTOP_SELECTARG2 = 3;
inline constexpr uint32_t D3DTOP_MODULATE = 4;
// Argument 0 is the weight: argument 0 times argument 1 plus (1 - argument 0) times argument 2. It
// thus needs the ARG0 state as well as the usual two.
inline constexpr uint32_t D3DTOP_LERP = 26;
// Stage arguments: a source in the low bits and two modifier bits.
inline constexpr uint32_t D3DTA_SELECTMASK = 0x0F;
inline constexpr uint32_t D3DTA_DIFFUSE = 0;
// The result of the previous stage; in stage 0, where there is none, it reads the diffuse colour.
inline constexpr uint32_t D3DTA_CURRENT = 1;
inline constexpr uint32_t D3DTA_TEXTURE = 2;
inline constexpr uint32_t D3DTA_TFACTOR = 3;
inline constexpr uint32_t D3DTA_SPECULAR = 4;
inline constexpr uint32_t D3DTA_TEMP = 5;
inline constexpr uint32_t D3DTA_CONSTANT = 6;
// Modifiers are ORed onto a source, so D3DTA_TEXTURE with COMPLEMENT is 0x12 and masking with
// D3DTA_SELECTMASK gives back 2. COMPLEMENT takes one minus the value; with ALPHAREPLICATE as
// well, alpha is first copied to the colour channels and then inverted.
inline constexpr uint32_t D3DTA_COMPLEMENT = 0x10;
inline constexpr uint32_t D3DTA_ALPHAREPLICATE = 0x20;
// Texture-coordinate index: the set in the low 16 bits, a generation mode above.
inline constexpr uint32_t D3DTSS_TCI_PASSTHRU = 0x00000;
// The upper half is a number and not a set of bits: 0x30000 is the reflection vector, not normal
// plus position. Compare the whole upper half; 0x10001 splits into mode 0x10000 and set 1.
inline constexpr uint32_t D3DTSS_TCI_CAMERASPACENORMAL = 0x10000;
inline constexpr uint32_t D3DTSS_TCI_CAMERASPACEPOSITION = 0x20000;
inline constexpr uint32_t D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR = 0x30000;
inline constexpr uint32_t D3DTSS_TCI_SPHEREMAP = 0x40000;
// Texture transform flags: the count of transformed coordinates (0 off), optionally projected.
inline constexpr uint32_t D3DTTFF_DISABLE = 0;
inline constexpr uint32_t D3DTTFF_COUNT4 = 4;
// Added to a count, it divides the coordinates by the last one counted: COUNT4 with PROJECTED is
// 260 and divides by the fourth.
inline constexpr uint32_t D3DTTFF_PROJECTED = 256;

// Device capability bits the back end reads.
inline constexpr uint32_t D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x10000;
// A bit means something only in the D3DCAPS9 field its prefix belongs to, because the values
// repeat between families: 0x20000 is separate alpha blending in PrimitiveMiscCaps and anisotropy
// in RasterCaps.
inline constexpr uint32_t D3DDEVCAPS_PUREDEVICE = 0x100000;
inline constexpr uint32_t D3DPMISCCAPS_BLENDOP = 0x800;
inline constexpr uint32_t D3DPMISCCAPS_SEPARATEALPHABLEND = 0x20000;
inline constexpr uint32_t D3DPMISCCAPS_MRTPOSTPIXELSHADERBLENDING = 0x80000;
inline constexpr uint32_t D3DPTFILTERCAPS_MAGFANISOTROPIC = 0x4000000;
inline constexpr uint32_t D3DPRASTERCAPS_MIPMAPLODBIAS = 0x2000;
inline constexpr uint32_t D3DPRASTERCAPS_ANISOTROPY = 0x20000;
inline constexpr uint32_t D3DPRASTERCAPS_SCISSORTEST = 0x1000000;
inline constexpr uint32_t D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS = 0x2000000;
inline constexpr uint32_t D3DPRASTERCAPS_DEPTHBIAS = 0x4000000;
inline constexpr uint32_t D3DPBLENDCAPS_SRCCOLOR = 0x4;
inline constexpr uint32_t D3DPBLENDCAPS_DESTCOLOR = 0x40;
inline constexpr uint32_t D3DCAPS2_CANAUTOGENMIPMAP = 0x40000000;
// POW2 alone demands power-of-two sizes. Together with NONPOW2CONDITIONAL, other sizes are
// accepted under restrictions such as clamped addressing and no mipmaps.
inline constexpr uint32_t D3DPTEXTURECAPS_POW2 = 0x2;
inline constexpr uint32_t D3DPTEXTURECAPS_NONPOW2CONDITIONAL = 0x100;
inline constexpr uint32_t D3DPTEXTURECAPS_VOLUMEMAP = 0x2000;
inline constexpr uint32_t D3DPTEXTURECAPS_MIPMAP = 0x4000;
inline constexpr uint32_t D3DPTEXTURECAPS_CUBEMAP = 0x800;
inline constexpr uint32_t D3DPTEXTURECAPS_MIPVOLUMEMAP = 0x8000;
inline constexpr uint32_t D3DPTEXTURECAPS_MIPCUBEMAP = 0x10000;
inline constexpr uint32_t D3DSTENCILCAPS_TWOSIDED = 0x100;
inline constexpr uint32_t D3DDTCAPS_FLOAT16_2 = 0x100;
inline constexpr uint32_t D3DDTCAPS_FLOAT16_4 = 0x200;

// Packs a version the way D3DCAPS9::VertexShaderVersion stores it: (3, 0) gives 0xFFFE0300. Later
// versions are larger numbers, so a plain >= tests for support. The minor part must stay below
// 256, or it runs into the major one.
inline constexpr uint32_t d3dVertexShaderVersion(uint32_t major, uint32_t minor) {
    return 0xFFFE0000u | major << 8 | minor;
}
// The upper half differs from the vertex form, (3, 0) giving 0xFFFF0300, so any pixel version is
// larger than any vertex version and the two kinds must not be compared with each other.
inline constexpr uint32_t d3dPixelShaderVersion(uint32_t major, uint32_t minor) {
    return 0xFFFF0000u | major << 8 | minor;
}

// ---- vertex declarations ----
inline constexpr uint8_t D3DDECLTYPE_FLOAT1 = 0;
inline constexpr uint8_t D3DDECLTYPE_FLOAT2 = 1;
inline constexpr uint8_t D3DDECLTYPE_FLOAT3 = 2;
inline constexpr uint8_t D3DDECLTYPE_FLOAT4 = 3;
// Four bytes in the 0xAARRGGBB order, which the shader receives as red, green, blue, alpha in [0,
// 1]. UBYTE4 is also four bytes but arrives unscaled, as 0 to 255, which suits bone indices.
inline constexpr uint8_t D3DDECLTYPE_D3DCOLOR = 4;
inline constexpr uint8_t D3DDECLTYPE_UBYTE4 = 5;
// The half-float types take 4 and 8 bytes and are optional: the matching D3DDTCAPS bit has to be
// set in D3DCAPS9::DeclTypes.
inline constexpr uint8_t D3DDECLTYPE_FLOAT16_2 = 15;
inline constexpr uint8_t D3DDECLTYPE_FLOAT16_4 = 16;
// Only the closing element may have it.
inline constexpr uint8_t D3DDECLTYPE_UNUSED = 17;
inline constexpr uint8_t D3DDECLMETHOD_DEFAULT = 0;
// A usage together with the element's UsageIndex ties the data to a shader input: TEXCOORD with
// index 1 feeds TEXCOORD1.
inline constexpr uint8_t D3DDECLUSAGE_POSITION = 0;
inline constexpr uint8_t D3DDECLUSAGE_BLENDWEIGHT = 1;
inline constexpr uint8_t D3DDECLUSAGE_BLENDINDICES = 2;
inline constexpr uint8_t D3DDECLUSAGE_NORMAL = 3;
inline constexpr uint8_t D3DDECLUSAGE_PSIZE = 4;
inline constexpr uint8_t D3DDECLUSAGE_TEXCOORD = 5;
inline constexpr uint8_t D3DDECLUSAGE_TANGENT = 6;
inline constexpr uint8_t D3DDECLUSAGE_BINORMAL = 7;
inline constexpr uint8_t D3DDECLUSAGE_COLOR = 10;
inline constexpr uint8_t D3DDECLUSAGE_SAMPLE = 13;
// Elements of one declaration, the closing one not counted.
inline constexpr uint32_t MAXD3DDECLLENGTH = 64;
// Stands in the Stream field of the closing element, whose Type is D3DDECLTYPE_UNUSED. An array
// must have room for it on top of the 64 elements, so 65 entries at most.
inline constexpr uint16_t kD3DDeclEndStream = 0xFF;

// ---- buffers and drawing ----
inline constexpr uint32_t D3DUSAGE_WRITEONLY = 0x8;
inline constexpr uint32_t D3DUSAGE_SOFTWAREPROCESSING = 0x10;
inline constexpr uint32_t D3DUSAGE_DONOTCLIP = 0x20;
inline constexpr uint32_t D3DUSAGE_POINTS = 0x40;
inline constexpr uint32_t D3DLOCK_READONLY = 0x10;
inline constexpr uint32_t D3DLOCK_NOSYSLOCK = 0x800;
// A promise not to touch data that earlier draws may still read, which lets the lock return
// without waiting; breaking it corrupts those draws.
inline constexpr uint32_t D3DLOCK_NOOVERWRITE = 0x1000;
// Gives up the old contents and may return fresh memory, so everything needed has to be written
// again. Both this and NOOVERWRITE are meant for buffers made with D3DUSAGE_DYNAMIC.
inline constexpr uint32_t D3DLOCK_DISCARD = 0x2000;
inline constexpr D3DFORMAT D3DFMT_INDEX16 = 101;
inline constexpr D3DFORMAT D3DFMT_INDEX32 = 102;
using D3DPRIMITIVETYPE = uint32_t;
// Draw calls count primitives, not vertices. For n primitives a point list takes n vertices, a
// line list 2n, a line strip n + 1, a triangle list 3n, and a strip or fan n + 2: ten triangles
// are 30 vertices as a list and 12 as a strip.
inline constexpr D3DPRIMITIVETYPE D3DPT_POINTLIST = 1;
inline constexpr D3DPRIMITIVETYPE D3DPT_LINELIST = 2;
inline constexpr D3DPRIMITIVETYPE D3DPT_LINESTRIP = 3;
inline constexpr D3DPRIMITIVETYPE D3DPT_TRIANGLELIST = 4;
inline constexpr D3DPRIMITIVETYPE D3DPT_TRIANGLESTRIP = 5;
inline constexpr D3DPRIMITIVETYPE D3DPT_TRIANGLEFAN = 6;
inline constexpr uint32_t D3DSHADE_FLAT = 1;
inline constexpr uint32_t D3DSHADE_GOURAUD = 2;
// The value of D3DRS_ZENABLE that turns the depth test on.
inline constexpr uint32_t D3DZB_TRUE = 1;
// The usage bits a vertex or index buffer takes; any other is refused.
inline constexpr uint32_t kD3D9BufferUsages = D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING |
                                              D3DUSAGE_DONOTCLIP | D3DUSAGE_POINTS | D3DUSAGE_DYNAMIC;

// ---- textures ----
using D3DCUBEMAP_FACES = uint32_t;
// Faces are numbered 0 to 5, positive before negative on each axis, so a loop below
// kD3D9CubeFaceCount visits them all.
inline constexpr D3DCUBEMAP_FACES D3DCUBEMAP_FACE_POSITIVE_X = 0;
inline constexpr D3DCUBEMAP_FACES D3DCUBEMAP_FACE_NEGATIVE_X = 1;
inline constexpr D3DCUBEMAP_FACES D3DCUBEMAP_FACE_POSITIVE_Y = 2;
inline constexpr D3DCUBEMAP_FACES D3DCUBEMAP_FACE_NEGATIVE_Y = 3;
inline constexpr D3DCUBEMAP_FACES D3DCUBEMAP_FACE_POSITIVE_Z = 4;
inline constexpr D3DCUBEMAP_FACES D3DCUBEMAP_FACE_NEGATIVE_Z = 5;
inline constexpr uint32_t kD3D9CubeFaceCount = 6;
inline constexpr uint32_t D3DTOP_MODULATE2X = 5;
inline constexpr uint32_t D3DTOP_MODULATE4X = 6;
inline constexpr uint32_t D3DTOP_ADD = 7;
// Adds the arguments and takes off 0.5, so that 0.5 acts as zero: 0.75 and 0.5 give 0.75. The 2X
// form doubles that result.
inline constexpr uint32_t D3DTOP_ADDSIGNED = 8;
inline constexpr uint32_t D3DTOP_ADDSIGNED2X = 9;
inline constexpr uint32_t D3DTOP_SUBTRACT = 10;
// The dot product of the two arguments' colours (each expanded from [0, 1] to [-1, 1]) in all four channels.
inline constexpr uint32_t D3DTOP_DOTPRODUCT3 = 24;
// Argument 1 times argument 2 plus argument 0.
inline constexpr uint32_t D3DTOP_MULTIPLYADD = 25;
// The TextureOpCaps bit of a stage operation: bit (operation - 1).
inline constexpr uint32_t d3dTextureOpCap(uint32_t operation) {
    // The operation must be from 1 to 32: 0 would wrap the shift count around to a huge number,
    // which is undefined. D3DTOP_LERP (26) gives 1 << 25 = 0x2000000, the same value as
    // D3DTEXOPCAPS_LERP.
    return 1u << (operation - 1);
}
inline constexpr uint32_t D3DTEXOPCAPS_MULTIPLYADD = 0x1000000;
inline constexpr uint32_t D3DTEXOPCAPS_LERP = 0x2000000;
// The usage bits a texture takes here (render-target and depth textures in the default pool only).
inline constexpr uint32_t kD3D9TextureUsages =
    D3DUSAGE_DYNAMIC | D3DUSAGE_AUTOGENMIPMAP | D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL;

// ---- records ----
struct D3DDISPLAYMODE {
    uint32_t Width;
    uint32_t Height;
    uint32_t RefreshRate;
    D3DFORMAT Format;
};

// Filled before creating or resetting a device. The runtime may write the values it settled on
// back into it, so a copy kept for a later reset can differ from what was first put in.
struct D3DPRESENT_PARAMETERS {
    // In windowed mode a width or height of 0 takes the size of the device window's client area;
    // full screen needs a real display mode.
    uint32_t BackBufferWidth;
    uint32_t BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    uint32_t BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    uint32_t MultiSampleQuality;
    D3DSWAPEFFECT SwapEffect;
    WindowHandle hDeviceWindow;
    // This and the next flag are 32-bit integers, the width of the platform's BOOL; a C++ bool
    // would shift the fields after them.
    int32_t Windowed;
    int32_t EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    uint32_t Flags;
    // Has to be 0 in windowed mode, where the desktop's refresh rate applies.
    uint32_t FullScreen_RefreshRateInHz;
    uint32_t PresentationInterval;
};

struct D3DADAPTER_IDENTIFIER9 {
    char Driver[512];
    char Description[512];
    char DeviceName[32];
    // Product and version in the high 32 bits, subversion and build in the low ones.
    uint64_t DriverVersion;
    uint32_t VendorId;
    uint32_t DeviceId;
    uint32_t SubSysId;
    uint32_t Revision;
    uint8_t DeviceIdentifier[16];
    uint32_t WHQLLevel;
};

struct D3DVSHADERCAPS2_0 {
    uint32_t Caps;
    int32_t DynamicFlowControlDepth;
    int32_t NumTemps;
    int32_t StaticFlowControlDepth;
};

// One field longer than the vertex counterpart, so the two are not interchangeable although their
// first four fields agree.
struct D3DPSHADERCAPS2_0 {
    uint32_t Caps;
    int32_t DynamicFlowControlDepth;
    int32_t NumTemps;
    int32_t StaticFlowControlDepth;
    int32_t NumInstructionSlots;
};

// Filled by the interface as one block, mixing bit masks (mostly the Caps names) with numeric
// limits (mostly the Max names). Masks are tested with & and limits compared.
struct D3DCAPS9 {
    D3DDEVTYPE DeviceType;
    uint32_t AdapterOrdinal;
    uint32_t Caps;
    uint32_t Caps2;
    uint32_t Caps3;
    uint32_t PresentationIntervals;
    uint32_t CursorCaps;
    uint32_t DevCaps;
    uint32_t PrimitiveMiscCaps;
    uint32_t RasterCaps;
    uint32_t ZCmpCaps;
    uint32_t SrcBlendCaps;
    uint32_t DestBlendCaps;
    uint32_t AlphaCmpCaps;
    uint32_t ShadeCaps;
    uint32_t TextureCaps;
    uint32_t TextureFilterCaps;
    uint32_t CubeTextureFilterCaps;
    uint32_t VolumeTextureFilterCaps;
    uint32_t TextureAddressCaps;
    uint32_t VolumeTextureAddressCaps;
    uint32_t LineCaps;
    uint32_t MaxTextureWidth;
    uint32_t MaxTextureHeight;
    uint32_t MaxVolumeExtent;
    uint32_t MaxTextureRepeat;
    uint32_t MaxTextureAspectRatio;
    uint32_t MaxAnisotropy;
    float MaxVertexW;
    float GuardBandLeft;
    float GuardBandTop;
    float GuardBandRight;
    float GuardBandBottom;
    float ExtentsAdjust;
    uint32_t StencilCaps;
    uint32_t FVFCaps;
    // Test it with d3dTextureOpCap(operation), whose bit position is one less than the operation's
    // number.
    uint32_t TextureOpCaps;
    uint32_t MaxTextureBlendStages;
    uint32_t MaxSimultaneousTextures;
    uint32_t VertexProcessingCaps;
    uint32_t MaxActiveLights;
    uint32_t MaxUserClipPlanes;
    uint32_t MaxVertexBlendMatrices;
    uint32_t MaxVertexBlendMatrixIndex;
    float MaxPointSize;
    uint32_t MaxPrimitiveCount;
    // A value above 0xFFFF means that 32-bit indices (D3DFMT_INDEX32) can be used; otherwise
    // indices have to fit 16 bits.
    uint32_t MaxVertexIndex;
    uint32_t MaxStreams;
    uint32_t MaxStreamStride;
    uint32_t VertexShaderVersion;
    uint32_t MaxVertexShaderConst;
    uint32_t PixelShaderVersion;
    float PixelShader1xMaxValue;
    uint32_t DevCaps2;
    float MaxNpatchTessellationLevel;
    uint32_t Reserved5;
    uint32_t MasterAdapterOrdinal;
    uint32_t AdapterOrdinalInGroup;
    uint32_t NumberOfAdaptersInGroup;
    uint32_t DeclTypes;
    uint32_t NumSimultaneousRTs;
    uint32_t StretchRectFilterCaps;
    D3DVSHADERCAPS2_0 VS20Caps;
    D3DPSHADERCAPS2_0 PS20Caps;
    uint32_t VertexTextureFilterCaps;
    uint32_t MaxVShaderInstructionsExecuted;
    uint32_t MaxPShaderInstructionsExecuted;
    uint32_t MaxVertexShader30InstructionSlots;
    uint32_t MaxPixelShader30InstructionSlots;
};

struct D3DSURFACE_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    uint32_t Usage;
    D3DPOOL Pool;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    uint32_t MultiSampleQuality;
    uint32_t Width;
    uint32_t Height;
};

// X and Y are the top left corner in pixels of the render target, with Y growing downwards. Depth
// maps to MinZ + z * (MaxZ - MinZ), so 0 and 1 keep the full range.
struct D3DVIEWPORT9 {
    uint32_t X;
    uint32_t Y;
    uint32_t Width;
    uint32_t Height;
    float MinZ;
    float MaxZ;
};

// The second corner lies outside the rectangle: x1 = 10 and x2 = 30 cover 20 columns, 10 to 29.
struct D3DRECT {
    int32_t x1;
    int32_t y1;
    int32_t x2;
    int32_t y2;
};

// Eight bytes without padding. Offset counts bytes from the start of the vertex within its stream,
// so a normal after a FLOAT3 position has offset 12.
struct D3DVERTEXELEMENT9 {
    uint16_t Stream;
    uint16_t Offset;
    uint8_t Type;
    uint8_t Method;
    uint8_t Usage;
    uint8_t UsageIndex;
};

struct D3DLOCKED_RECT {
    // Bytes from one row to the next, which can exceed width times pixel size. Step by the pitch
    // from a byte pointer and never copy several rows as one run unless the two sizes agree; for
    // DXT formats a row is a row of blocks.
    int32_t Pitch;
    void* pBits;
};

struct D3DVERTEXBUFFER_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    uint32_t Usage;
    D3DPOOL Pool;
    uint32_t Size;
    // A flexible vertex format code, 0 for a buffer made without one and described by a vertex
    // declaration instead.
    uint32_t FVF;
};
struct D3DINDEXBUFFER_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    uint32_t Usage;
    D3DPOOL Pool;
    uint32_t Size;
};

// Right, Bottom and Back lie outside the box, so its depth is Back - Front. The two depth bounds
// come last, not beside the corner they belong to.
struct D3DBOX {
    uint32_t Left;
    uint32_t Top;
    uint32_t Right;
    uint32_t Bottom;
    uint32_t Front;
    uint32_t Back;
};
// A texel block's address is pBits + slice * SlicePitch + row * RowPitch, in bytes. Neither pitch
// should be derived from the dimensions, since both may include padding.
struct D3DLOCKED_BOX {
    int32_t RowPitch;
    int32_t SlicePitch;
    void* pBits;
};

// ---- fixed-function vertex processing ----
// Which matrix SetTransform sets: the view, the projection, a texture stage's coordinates (TEXTURE0 + stage)
// and the world matrix.
using D3DTRANSFORMSTATETYPE = uint32_t;
inline constexpr D3DTRANSFORMSTATETYPE D3DTS_VIEW = 2;
inline constexpr D3DTRANSFORMSTATETYPE D3DTS_PROJECTION = 3;
// With eight stages the texture matrices take 16 to 23, so stage 2 is 18.
inline constexpr D3DTRANSFORMSTATETYPE D3DTS_TEXTURE0 = 16;
inline constexpr D3DTRANSFORMSTATETYPE D3DTS_WORLD = 256;

// A matrix for row vectors (v' = v M): m[3][0..2] is the translation. Its 16 floats in order are the same
// transform as a column-major matrix for column vectors.
struct D3DMATRIX {
    // Indexed by row and then column, so m[3][0] is the thirteenth float. With row vectors the
    // first transform stands on the left: world, then view, then projection.
    float m[4][4];
};

// Four floats with red first, unlike the packed D3DCOLOR with alpha on top. Values may leave [0,
// 1], as for a light brighter than full.
struct D3DCOLORVALUE {
    float r;
    float g;
    float b;
    float a;
};

struct D3DVECTOR {
    float x;
    float y;
    float z;
};

using D3DLIGHTTYPE = uint32_t;
inline constexpr D3DLIGHTTYPE D3DLIGHT_POINT = 1;
inline constexpr D3DLIGHTTYPE D3DLIGHT_SPOT = 2;
inline constexpr D3DLIGHTTYPE D3DLIGHT_DIRECTIONAL = 3;

// A light in world space: attenuation 1 / (Attenuation0 + Attenuation1 d + Attenuation2 d^2) within Range;
// a spot's inner cone Theta and outer cone Phi (radians, whole angles).
struct D3DLIGHT9 {
    // Decides which fields count: a directional light uses Direction and ignores Position, Range
    // and the attenuations; Falloff, Theta and Phi matter to spots alone.
    D3DLIGHTTYPE Type;
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Ambient;
    D3DVECTOR Position;
    D3DVECTOR Direction;
    float Range;
    // Exponent shaping the fade between a spot's inner and outer cone; 1 is the usual choice.
    float Falloff;
    // With factors 1, 0 and 0.25 a point at distance 2 gets 1 / (1 + 0 + 1) = 0.5. The three must
    // not all be 0, or the divisor vanishes.
    float Attenuation0;
    float Attenuation1;
    float Attenuation2;
    float Theta;
    float Phi;
};

struct D3DMATERIAL9 {
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Ambient;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Emissive;
    // Exponent of the specular highlight: larger values make it smaller and sharper.
    float Power;
};

// Where a lit colour takes each material colour from (D3DRS_*MATERIALSOURCE).
inline constexpr uint32_t D3DMCS_MATERIAL = 0;
// COLOR1 is the vertex's diffuse colour and COLOR2 its specular one. They are used only while
// D3DRS_COLORVERTEX is on; otherwise the material's colour is taken.
inline constexpr uint32_t D3DMCS_COLOR1 = 1;
inline constexpr uint32_t D3DMCS_COLOR2 = 2;

// Vertex processing capability bits (D3DCAPS9::VertexProcessingCaps).
inline constexpr uint32_t D3DVTXPCAPS_TEXGEN = 0x1;
inline constexpr uint32_t D3DVTXPCAPS_MATERIALSOURCE7 = 0x2;
inline constexpr uint32_t D3DVTXPCAPS_DIRECTIONALLIGHTS = 0x8;
inline constexpr uint32_t D3DVTXPCAPS_POSITIONALLIGHTS = 0x10;
// Tells whether D3DRS_LOCALVIEWER is supported, which computes highlights with the true direction
// to the eye and not one fixed direction.
inline constexpr uint32_t D3DVTXPCAPS_LOCALVIEWER = 0x20;
inline constexpr uint32_t D3DVTXPCAPS_TEXGEN_SPHEREMAP = 0x100;

} // namespace vireo::host
