// The Direct3D 9 programs of the built-in shaders and of the terrain's vegetation, written as shader
// assembly text. Each program follows its GLSL counterpart in gfx/shaders/BuiltinShaderSources.cpp or
// terrain/render/TerrainShaderSources.cpp step for step, so that both devices light a surface alike:
// branches become cmp selects, discards texkill.
#include "gfx/direct3d/d3d9/D3D9BuiltinPrograms.h"

#include "gfx/shaders/BuiltinShaderSources.h"

#include <string>
#include <vector>

namespace vireo {

// The helpers live in a namespace of their own: short names, and the unity build joins this file with others.
namespace d3d9builtins {
namespace {

// The texture units of the lit programs.
constexpr int kAlbedoUnit = 0;
constexpr int kCookieUnit = 1;
constexpr int kShadowUnit = 2;
constexpr int kLightmapUnit = 3;

// The literal registers' values; "@n" in a program's body names the n-th.
constexpr const char* kLiterals[] = {
    "0, 1, 0.5, 0.999999",
    "1, 255, 65025, 16581375",
    "0.00392156863, 0.00392156863, 0.00392156863, 0",
    "0, 1.5, 2.5, 3.5",
    "1, 0.00392156863, 0.0000153787005, 0.0000000603086294",
    "0.000001, 0, 0, 0",
};
constexpr int kLiteralCount = sizeof(kLiterals) / sizeof(kLiterals[0]);

// One program being written: its lines, its parameters placed in registers from c0 on in the order first
// read, its textures, and the lines that bind them by name.
class ProgramText {
public:
    explicit ProgramText(bool vertex) : m_vertex(vertex) {}

    // The register of the named vector ("c<n>", with the swizzle or mask given).
    std::string vector(const char* name, const char* suffix = "") {
        return "c" + std::to_string(place(name, false)) + suffix;
    }
    // The register of one row of the named matrix.
    std::string row(const char* name, int index) { return "c" + std::to_string(place(name, true) + index); }
    // The register of the named float (its value in x), as a replicated x.
    std::string scalar(const char* name) {
        return "c" + std::to_string(place(name, false, " float ")) + ".x";
    }

    void declare(const std::string& line) { m_declarations += line + "\n"; }
    void texture(int unit, const char* name, bool cube) {
        declare(std::string(cube ? "dcl_cube s" : "dcl_2d s") + std::to_string(unit));
        m_textures += " texture " + std::to_string(unit) + " " + name + (cube ? " cube" : " 2d");
    }
    void line(const std::string& text) { m_body += text + "\n"; }
    // The values of one more literal register: the first is "@6" in the body, the next "@7", up to "@9"; the
    // result names it.
    std::string literal(float x, float y, float z = 0.0f, float w = 0.0f) {
        m_extraLiterals.push_back(std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z) +
                                  ", " + std::to_string(w));
        return "@" + std::to_string(kLiteralCount + static_cast<int>(m_extraLiterals.size()) - 1);
    }

    // The entry: the tagged program text with the literal registers after the parameters, then its lines.
    std::string finish(const std::string& extraLines) const {
        std::string text = m_vertex ? "text `#d9v30\nvs_3_0\n" : "text `#d9p30\nps_3_0\n";
        text += m_declarations;
        const int literals = m_registers;
        for (int i = 0; i < kLiteralCount; ++i) {
            text += "def c" + std::to_string(literals + i) + ", " + kLiterals[i] + "\n";
        }
        for (size_t i = 0; i < m_extraLiterals.size(); ++i) {
            text += "def c" + std::to_string(literals + kLiteralCount + static_cast<int>(i)) + ", " +
                    m_extraLiterals[i] + "\n";
        }
        for (size_t at = 0; at < m_body.size(); ++at) {
            if (m_body[at] == '@') {
                text += "c" + std::to_string(literals + (m_body[at + 1] - '0'));
                ++at;
            } else {
                text += m_body[at];
            }
        }
        return text + "`" + m_tables + m_textures + extraLines;
    }

private:
    int place(const char* name, bool matrix, const char* vectorLine = " vector ") {
        const std::string key = std::string(" ") + name + " ";
        const size_t found = m_names.find(key);
        if (found != std::string::npos) {
            const size_t at = found + key.size();
            return std::stoi(m_names.substr(at, m_names.find(';', at) - at));
        }
        const int first = m_registers;
        m_registers += matrix ? 4 : 1;
        m_names += key + std::to_string(first) + ";";
        m_tables += std::string(matrix ? " matrix " : vectorLine) + std::to_string(first) + " " + name;
        return first;
    }

    bool m_vertex;
    int m_registers = 0;
    std::string m_names;
    std::string m_tables;
    std::string m_textures;
    std::string m_declarations;
    std::string m_body;
    std::vector<std::string> m_extraLiterals;
};

constexpr const char* kMatrixMvp = "vireo_MatrixMVP";
constexpr const char* kMatrixMv = "vireo_MatrixMV";
constexpr const char* kMatrixWorld = "vireo_MatrixWorld";

const char* const kComponents[4] = {"x", "y", "z", "w"};

// ---- shared steps ----

// d.xyzw = M * s (s a point with w), one row a register.
void transformPoint(ProgramText& p, const std::string& d, const char* matrix, const std::string& s) {
    for (int i = 0; i < 4; ++i) {
        p.line("dp4 " + d + "." + kComponents[i] + ", " + s + ", " + p.row(matrix, i));
    }
}

// d.xyz = the matrix's upper 3 x 3 times s.xyz.
void transformDirection(ProgramText& p, const std::string& d, const char* matrix, const std::string& s) {
    for (int i = 0; i < 3; ++i) {
        p.line("dp3 " + d + "." + kComponents[i] + ", " + s + ", " + p.row(matrix, i));
    }
}

// r<out>.xyz = litAmbient(r<n>) of the probe coefficients; scratch a, b.
void ambientInto(ProgramText& p, int out, int n, int a, int b) {
    const std::string o = "r" + std::to_string(out);
    const std::string rn = "r" + std::to_string(n);
    const std::string ra = "r" + std::to_string(a);
    const std::string rb = "r" + std::to_string(b);
    p.line("mov " + ra + ".xyz, " + rn);
    p.line("mov " + ra + ".w, @0.y");
    p.line("dp4 " + o + ".x, " + p.vector("vr_ProbeCoefficient0") + ", " + ra);
    p.line("dp4 " + o + ".y, " + p.vector("vr_ProbeCoefficient1") + ", " + ra);
    p.line("dp4 " + o + ".z, " + p.vector("vr_ProbeCoefficient2") + ", " + ra);
    p.line("mul " + ra + ", " + rn + ".xyzz, " + rn + ".yzzx");
    p.line("dp4 " + rb + ".x, " + p.vector("vr_ProbeCoefficient3") + ", " + ra);
    p.line("dp4 " + rb + ".y, " + p.vector("vr_ProbeCoefficient4") + ", " + ra);
    p.line("dp4 " + rb + ".z, " + p.vector("vr_ProbeCoefficient5") + ", " + ra);
    p.line("add " + o + ".xyz, " + o + ", " + rb);
    p.line("mul " + ra + ".x, " + rn + ".x, " + rn + ".x");
    p.line("mad " + ra + ".x, -" + rn + ".y, " + rn + ".y, " + ra + ".x");
    p.line("mad " + o + ".xyz, " + p.vector("vr_ProbeCoefficient6") + ", " + ra + ".x, " + o);
}

// r<out>.xyz = litLight(position, colour, quadratic, world, r<n>); scratch a, b.
void lightInto(ProgramText& p, int out, const std::string& position, const std::string& colour,
               const std::string& quadratic, const std::string& world, int n, int a, int b) {
    const std::string ra = "r" + std::to_string(a);
    const std::string rb = "r" + std::to_string(b);
    p.line("mad " + ra + ".xyz, -" + world + ", " + position + ".w, " + position);
    p.line("dp3 " + ra + ".w, " + ra + ", " + ra);
    p.line("mul " + rb + ".x, " + quadratic + ".x, " + ra + ".w");
    p.line("mul " + rb + ".x, " + rb + ".x, " + position + ".w");
    p.line("add " + rb + ".x, " + rb + ".x, @0.y");
    p.line("rcp " + rb + ".x, " + rb + ".x");
    p.line("rsq " + ra + ".w, " + ra + ".w");
    p.line("mul " + ra + ".xyz, " + ra + ", " + ra + ".w");
    p.line("dp3 " + rb + ".y, r" + std::to_string(n) + ", " + ra);
    p.line("max " + rb + ".y, " + rb + ".y, @0.x");
    p.line("mul " + rb + ".x, " + rb + ".x, " + rb + ".y");
    p.line("mul r" + std::to_string(out) + ".xyz, " + colour + ", " + rb + ".x");
}

// r<out>.x = litSpotCone(world): 1 without a cone (its cotangent 0); scratch a, b.
void spotConeInto(ProgramText& p, int out, const std::string& world, int a, int b) {
    const std::string cone = p.vector("_SpotCone");
    const std::string ra = "r" + std::to_string(a);
    const std::string rb = "r" + std::to_string(b);
    p.line("add " + ra + ".xyz, " + world + ", -" + p.vector("vr_LightPosition0"));
    p.line("dp3 " + ra + ".w, " + ra + ", " + cone);
    p.line("mad " + rb + ".xyz, -" + cone + ", " + ra + ".w, " + ra);
    p.line("dp3 " + rb + ".x, " + rb + ", " + rb);
    // The distance from the axis: 1 / (1 / sqrt(d^2)), 0 on the axis.
    p.line("rsq " + rb + ".x, " + rb + ".x");
    p.line("rcp " + rb + ".x, " + rb + ".x");
    p.line("mul " + rb + ".x, " + rb + ".x, " + cone + ".w");
    p.line("rcp " + rb + ".y, " + ra + ".w");
    p.line("mul " + rb + ".x, " + rb + ".x, " + rb + ".y");
    p.line("add " + rb + ".x, @0.y, -" + rb + ".x");
    p.line("mul_sat " + rb + ".x, " + rb + ".x, " + p.vector("_SpotConeEdge", ".x"));
    // Behind the light: none; no cone: all.
    p.line("cmp " + rb + ".x, -" + ra + ".w, @0.x, " + rb + ".x");
    p.line("cmp r" + std::to_string(out) + ".x, -" + cone + ".w, @0.y, " + rb + ".x");
}

// r<out>.y = litCookie(world); scratch a, b, c.
void cookieInto(ProgramText& p, LitCookie cookie, int out, const std::string& world, int a, int b, int c) {
    const std::string o = "r" + std::to_string(out) + ".y";
    if (cookie == LitCookie::kNone) {
        p.line("mov " + o + ", @0.y");
        return;
    }
    const std::string ra = "r" + std::to_string(a);
    const std::string rb = "r" + std::to_string(b);
    const std::string rc = "r" + std::to_string(c);
    const std::string unit = "s" + std::to_string(kCookieUnit);
    p.texture(kCookieUnit, "_LightTexture0", cookie == LitCookie::kPoint);
    p.line("mov " + rc + ".xyz, " + world);
    p.line("mov " + rc + ".w, @0.y");
    transformPoint(p, ra, "_WorldToLightTexture", rc);
    switch (cookie) {
    case LitCookie::kSpot:
        p.line("rcp " + rb + ".z, " + ra + ".w");
        p.line("mul " + rb + ".xy, " + ra + ", " + rb + ".z");
        p.line("add " + rb + ".xy, " + rb + ", @0.z");
        p.line("texld " + rb + ", " + rb + ", " + unit);
        p.line("cmp " + o + ", -" + ra + ".w, @0.x, " + rb + ".w");
        return;
    default:
        p.line("texld " + rb + ", " + ra + ", " + unit);
        p.line("mov " + o + ", " + rb + ".w");
        return;
    }
}

// oC0 = litPackDepth(depth); scratch a.
void packDepthInto(ProgramText& p, const std::string& depth, int a) {
    const std::string ra = "r" + std::to_string(a);
    p.line("max " + ra + ".x, " + depth + ", @0.x");
    p.line("min " + ra + ".x, " + ra + ".x, @0.w");
    p.line("mul " + ra + ", @1, " + ra + ".x");
    p.line("frc " + ra + ", " + ra);
    p.line("mad oC0, -" + ra + ".yzww, @2, " + ra);
}

std::string reg(int number, const char* suffix = "") {
    return "r" + std::to_string(number) + suffix;
}

// The split weights of litSplitWeights(world) into r<w>; scratch a, b, c.
void splitWeightsInto(ProgramText& p, int w, const std::string& world, int a, int b, int c) {
    const char* spheres[4] = {"_ShadowSplitSphere0", "_ShadowSplitSphere1", "_ShadowSplitSphere2",
                              "_ShadowSplitSphere3"};
    for (int i = 0; i < 4; ++i) {
        p.line("add " + reg(c, ".xyz") + ", " + world + ", -" + p.vector(spheres[i]));
        p.line("dp3 " + reg(a, ".") + kComponents[i] + ", " + reg(c) + ", " + reg(c));
    }
    const std::string radii = p.vector("_ShadowSplitRadii");
    p.line("slt " + reg(a) + ", " + reg(a) + ", " + radii);
    const std::string plane = p.vector("_ShadowDepthPlane");
    p.line("dp3 " + reg(c, ".x") + ", " + plane + ", " + world);
    p.line("add " + reg(c, ".x") + ", " + reg(c, ".x") + ", " + plane + ".w");
    p.line("sge " + reg(b) + ", " + reg(c, ".x") + ", " + p.vector("_ShadowSplitNear"));
    p.line("slt " + reg(c) + ", " + reg(c, ".x") + ", " + p.vector("_ShadowSplitFar"));
    p.line("mul " + reg(b) + ", " + reg(b) + ", " + reg(c));
    // Spheres when the first radius is set, else the depth ranges.
    p.line("cmp " + reg(a) + ", " + radii + ".x, " + reg(a) + ", " + reg(b));
    const std::string params = p.vector("_ShadowSplitParams");
    p.line("sge " + reg(b) + ", " + params + ".x, @3");
    p.line("mul " + reg(a) + ", " + reg(a) + ", " + reg(b));
    p.line("max " + reg(c, ".x") + ", " + reg(a, ".x") + ", " + reg(a, ".y"));
    p.line("max " + reg(c, ".y") + ", " + reg(c, ".x") + ", " + reg(a, ".z"));
    p.line("mov " + reg(w, ".x") + ", " + reg(a, ".x"));
    p.line("mad " + reg(w, ".y") + ", -" + reg(a, ".y") + ", " + reg(a, ".x") + ", " + reg(a, ".y"));
    p.line("mad " + reg(w, ".z") + ", -" + reg(a, ".z") + ", " + reg(c, ".x") + ", " + reg(a, ".z"));
    p.line("mad " + reg(w, ".w") + ", -" + reg(a, ".w") + ", " + reg(c, ".y") + ", " + reg(a, ".w"));
    // One split: all of the first.
    p.line("add " + reg(c, ".x") + ", " + params + ".x, -@3.y");
    p.line("cmp " + reg(w) + ", " + reg(c, ".x") + ", " + reg(w) + ", @0.yxxx");
}

// r<out>.x = litShadowFade(world); scratch a.
void shadowFadeInto(ProgramText& p, int out, const std::string& world, int a) {
    const std::string centre = p.vector("_ShadowFadeCenter");
    const std::string plane = p.vector("_ShadowDepthPlane");
    p.line("add " + reg(a, ".xyz") + ", " + world + ", -" + centre);
    p.line("dp3 " + reg(a, ".x") + ", " + reg(a) + ", " + reg(a));
    p.line("rsq " + reg(a, ".x") + ", " + reg(a, ".x"));
    p.line("rcp " + reg(a, ".x") + ", " + reg(a, ".x"));
    p.line("dp3 " + reg(a, ".y") + ", " + plane + ", " + world);
    p.line("add " + reg(a, ".y") + ", " + reg(a, ".y") + ", " + plane + ".w");
    // The distance from the centre when its w is set, else the depth.
    p.line("add " + reg(a, ".z") + ", @0.z, -" + centre + ".w");
    p.line("cmp " + reg(a, ".x") + ", " + reg(a, ".z") + ", " + reg(a, ".y") + ", " + reg(a, ".x"));
    const std::string fade = p.vector("_ShadowFade");
    p.line("mad_sat " + reg(out, ".x") + ", " + reg(a, ".x") + ", " + fade + ".z, " + fade + ".w");
}

// r<out>.x = litShadow(world) of a 2D depth map, the map's coordinates of each split in the registers of the
// file from coordinates0 on (the vertex program's varyings, or temporaries); scratch registers from first on
// (five used).
void depthShadowInto(ProgramText& p, int out, bool native, const std::string& world, char coordinatesFile,
                     int coordinates0, int first) {
    const int w = first;
    const int a = first + 1;
    const int b = first + 2;
    const int c = first + 3;
    const int d = first + 4;
    splitWeightsInto(p, w, world, a, b, c);
    // The coordinates of the point's split.
    const auto coordinates = [&](int i) { return coordinatesFile + std::to_string(coordinates0 + i); };
    p.line("mul " + reg(a) + ", " + reg(w, ".x") + ", " + coordinates(0));
    for (int i = 1; i < 4; ++i) {
        p.line("mad " + reg(a) + ", " + reg(w, ".") + kComponents[i] + ", " + coordinates(i) + ", " + reg(a));
    }
    p.line("rcp " + reg(b, ".w") + ", " + reg(a, ".w"));
    p.line("mul " + reg(b, ".xyz") + ", " + reg(a) + ", " + reg(b, ".w"));
    // Left lit (c.x 1): no split covers the point, or it lies outside the map's volume.
    p.line("dp4 " + reg(c, ".x") + ", " + reg(w) + ", @0.y");
    p.line("slt " + reg(c, ".x") + ", " + reg(c, ".x") + ", @0.z");
    p.line("sge " + reg(c, ".y") + ", @0.x, " + reg(a, ".w"));
    p.line("max " + reg(c, ".x") + ", " + reg(c, ".x") + ", " + reg(c, ".y"));
    p.line("slt " + reg(d, ".xyz") + ", " + reg(b) + ", @0.x");
    for (const char* component : {".x", ".y", ".z"}) {
        p.line("max " + reg(c, ".x") + ", " + reg(c, ".x") + ", " + reg(d, component));
    }
    p.line("slt " + reg(d, ".xyz") + ", @0.y, " + reg(b));
    for (const char* component : {".x", ".y", ".z"}) {
        p.line("max " + reg(c, ".x") + ", " + reg(c, ".x") + ", " + reg(d, component));
    }
    // The compared depth, and the map's verdict (1 lit).
    p.line("dp4 " + reg(b, ".w") + ", " + reg(w) + ", " + p.vector("_ShadowSplitBias"));
    p.line("add " + reg(b, ".z") + ", " + reg(b, ".z") + ", -" + reg(b, ".w"));
    p.texture(kShadowUnit, "vr_ShadowMapTexture", false);
    const std::string unit = "s" + std::to_string(kShadowUnit);
    if (native) {
        // A depth map's sampler compares the coordinates' z with the stored depth.
        p.line("texld " + reg(d) + ", " + reg(b) + ", " + unit);
    } else {
        p.line("texld " + reg(d) + ", " + reg(b) + ", " + unit);
        p.line("dp4 " + reg(d, ".y") + ", " + reg(d) + ", @4");
        // Packed (encoding x above a half): the four parts, else the first channel.
        p.line("add " + reg(d, ".z") + ", @0.z, -" + p.vector("_ShadowMapEncoding") + ".x");
        p.line("cmp " + reg(d, ".x") + ", " + reg(d, ".z") + ", " + reg(d, ".x") + ", " + reg(d, ".y"));
        p.line("add " + reg(d, ".x") + ", " + reg(d, ".x") + ", -" + reg(b, ".z"));
        p.line("cmp " + reg(d, ".x") + ", " + reg(d, ".x") + ", @0.y, @0.x");
    }
    // mix(1 - strength, 1, lit), then towards 1 by the fade.
    const std::string params = p.vector("_ShadowSplitParams");
    p.line("add " + reg(d, ".y") + ", @0.y, -" + params + ".y");
    p.line("mad " + reg(d, ".x") + ", " + params + ".y, " + reg(d, ".x") + ", " + reg(d, ".y"));
    shadowFadeInto(p, a, world, b);
    p.line("add " + reg(d, ".y") + ", @0.y, -" + reg(d, ".x"));
    p.line("mad " + reg(d, ".x") + ", " + reg(d, ".y") + ", " + reg(a, ".x") + ", " + reg(d, ".x"));
    p.line("cmp " + reg(out, ".x") + ", -" + reg(c, ".x") + ", " + reg(d, ".x") + ", @0.y");
}

// r<out>.x = litShadow(world) of a point light's cube of distances (read with y mirrored, as the cube's faces
// are drawn); scratch a.
void cubeShadowInto(ProgramText& p, int out, const std::string& world, int a) {
    const std::string light = p.vector("_ShadowLightPosition");
    p.texture(kShadowUnit, "vr_ShadowMapTexture", true);
    p.line("add " + reg(a, ".xyz") + ", " + world + ", -" + light);
    p.line("dp3 " + reg(a, ".w") + ", " + reg(a) + ", " + reg(a));
    p.line("rsq " + reg(a, ".w") + ", " + reg(a, ".w"));
    p.line("rcp " + reg(a, ".w") + ", " + reg(a, ".w"));
    p.line("mul " + reg(a, ".w") + ", " + reg(a, ".w") + ", " + light + ".w");
    p.line("mov " + reg(a, ".y") + ", -" + reg(a, ".y"));
    p.line("texld " + reg(out) + ", " + reg(a) + ", s" + std::to_string(kShadowUnit));
    p.line("dp4 " + reg(a, ".x") + ", " + reg(out) + ", @4");
    p.line("add " + reg(a, ".w") + ", " + reg(a, ".w") + ", -" + p.vector("_ShadowSplitBias") + ".x");
    // Shadowed (1 - strength) where the stored distance lies nearer than the point's.
    p.line("add " + reg(a, ".x") + ", " + reg(a, ".x") + ", -" + reg(a, ".w"));
    p.line("add " + reg(a, ".y") + ", @0.y, -" + p.vector("_ShadowSplitParams") + ".y");
    p.line("cmp " + reg(out, ".x") + ", " + reg(a, ".x") + ", @0.y, " + reg(a, ".y"));
}

// r<out>.x = the shadow the screen's texture holds at the pixel (its window position's centre); scratch a.
void screenShadowInto(ProgramText& p, int out, int a) {
    const std::string screen = p.vector("_ShadowScreenParams");
    p.declare("dcl vPos.xy");
    p.texture(kShadowUnit, "vr_ShadowMapTexture", false);
    p.line("add " + reg(a, ".xy") + ", vPos, @0.z");
    p.line("mad " + reg(a, ".xy") + ", " + reg(a) + ", " + screen + ", " + screen + ".zwzw");
    p.line("texld " + reg(out) + ", " + reg(a) + ", s" + std::to_string(kShadowUnit));
}

// ---- the lit per-pixel passes ----

// Varyings: the world point (0), the world normal (1), the texture coordinates with the lightmap's in z and
// w (2), the shadow map's coordinates of each split (3-6) for a depth-mapped variant.
constexpr int kLitShadowCoordinates = 3;

std::string litPixelPassVertex(bool lightmapped, bool mapped) {
    ProgramText p(true);
    p.declare("dcl_position v0");
    p.declare("dcl_normal v1");
    p.declare("dcl_texcoord0 v2");
    if (lightmapped) {
        p.declare("dcl_texcoord1 v3");
    }
    p.declare("dcl_position o0");
    p.declare("dcl_texcoord0 o1");
    p.declare("dcl_texcoord1 o2");
    p.declare("dcl_texcoord2 o3");
    if (mapped) {
        for (int i = 0; i < 4; ++i) {
            p.declare("dcl_texcoord" + std::to_string(kLitShadowCoordinates + i) + " o" +
                      std::to_string(kLitShadowCoordinates + i + 1));
        }
    }
    transformPoint(p, "r0", kMatrixWorld, "v0");
    p.line("mov o1.xyz, r0");
    transformDirection(p, "r1", kMatrixWorld, "v1");
    p.line("mov o2.xyz, r1");
    p.line("mov o3.xy, v2");
    if (lightmapped) {
        const std::string tile = p.vector("vr_LightmapScaleOffset");
        p.line("mad o3.zw, v3.xxxy, " + tile + ".xxxy, " + tile + ".zzzw");
    } else {
        p.line("mov o3.zw, @0.x");
    }
    if (mapped) {
        const char* matrices[4] = {"_WorldToShadow", "_WorldToShadow1", "_WorldToShadow2", "_WorldToShadow3"};
        for (int i = 0; i < 4; ++i) {
            transformPoint(p, "o" + std::to_string(kLitShadowCoordinates + i + 1), matrices[i], "r0");
        }
    }
    transformPoint(p, "o0", kMatrixMvp, "v0");
    return p.finish(
        builtinVertexBindings(kBuiltinReadsNormal | kBuiltinReadsUv | (lightmapped ? kBuiltinReadsUv1 : 0u)));
}

// The gathering pass: the shadow of the light's depth map at the point in x, its depth across the camera's
// range in two 8-bit parts in y and z.
std::string gatherPixel(const BuiltinProgramRequest& request) {
    ProgramText p(false);
    p.declare("dcl_texcoord0 v0.xyz");
    for (int i = 0; i < 4; ++i) {
        p.declare("dcl_texcoord" + std::to_string(kLitShadowCoordinates + i) + " v" +
                  std::to_string(kLitShadowCoordinates + i));
    }
    const std::string world = "v0";
    depthShadowInto(p, 12, request.native, world, 'v', kLitShadowCoordinates, 7);
    const std::string plane = p.vector("_ShadowDepthPlane");
    p.line("dp3 r4.x, " + plane + ", " + world);
    p.line("add r4.x, r4.x, " + plane + ".w");
    p.line("mul_sat r4.x, r4.x, " + p.vector("_ShadowScreenDepth") + ".x");
    // floor(depth x 255) / 255, and the rest.
    p.line("mul r4.y, r4.x, @1.y");
    p.line("frc r4.w, r4.y");
    p.line("add r4.y, r4.y, -r4.w");
    p.line("mul r4.y, r4.y, @2.x");
    p.line("add r4.z, r4.x, -r4.y");
    p.line("mov oC0.x, r12.x");
    p.line("mov oC0.y, r4.y");
    p.line("mul oC0.z, r4.z, @1.y");
    p.line("mov oC0.w, @0.y");
    return p.finish("");
}

std::string litPixelPassPixel(bool base, const BuiltinProgramRequest& request) {
    const bool lightmapped = request.lightmapped && base;
    ProgramText p(false);
    p.declare("dcl_texcoord0 v0.xyz");
    p.declare("dcl_texcoord1 v1.xyz");
    p.declare("dcl_texcoord2 v2");
    const std::string world = "v0";
    // r0 normal, r1 surface, r2 light, r3 x cone y cookie, r12 x shadow; r4.. scratch.
    if (request.shadow == LitShadow::kDepth) {
        for (int i = 0; i < 4; ++i) {
            p.declare("dcl_texcoord" + std::to_string(kLitShadowCoordinates + i) + " v" +
                      std::to_string(kLitShadowCoordinates + i));
        }
        depthShadowInto(p, 12, request.native, world, 'v', kLitShadowCoordinates, 7);
    } else if (request.shadow == LitShadow::kCube) {
        cubeShadowInto(p, 12, world, 7);
    } else if (request.shadow == LitShadow::kScreen) {
        screenShadowInto(p, 12, 7);
    }
    p.texture(kAlbedoUnit, "albedo", false);
    p.line("nrm r0.xyz, v1");
    p.line("texld r1, v2, s0");
    p.line("mul r1, r1, " + p.vector("_Colour"));
    lightInto(p, 2, p.vector("vr_LightPosition0"), p.vector("vr_LightColor0"),
              p.vector("vr_LightAttenuation0"), world, 0, 4, 5);
    spotConeInto(p, 3, world, 4, 5);
    cookieInto(p, request.cookie, 3, world, 4, 5, 6);
    p.line("mul r3.x, r3.x, r3.y");
    if (request.shadow != LitShadow::kNone) {
        p.line("mul r3.x, r3.x, r12.x");
    }
    p.line("mul r2.xyz, r2, r3.x");
    if (base) {
        if (lightmapped) {
            p.texture(kLightmapUnit, "_Lightmap0", false);
            p.line("mov r5.xy, v2.zwzw");
            p.line("texld r4, r5, s" + std::to_string(kLightmapUnit));
        } else {
            ambientInto(p, 4, 0, 5, 6);
        }
        p.line("add r2.xyz, r2, r4");
        p.line("mul oC0.xyz, r1, r2");
        p.line("mov oC0.w, r1.w");
    } else {
        p.line("mul oC0.xyz, r1, r2");
        p.line("mov oC0.w, @0.x");
    }
    return p.finish("");
}

// ---- the per-vertex pass ----

std::string litVertexPassVertex(bool lightmapped) {
    ProgramText p(true);
    p.declare("dcl_position v0");
    p.declare("dcl_normal v1");
    p.declare("dcl_texcoord0 v2");
    if (lightmapped) {
        p.declare("dcl_texcoord1 v3");
    }
    p.declare("dcl_position o0");
    p.declare("dcl_texcoord0 o1");
    p.declare("dcl_texcoord1 o2");
    // r0 world, r1 normal, r2 lighting, r3 one light, r4 r5 scratch.
    transformPoint(p, "r0", kMatrixWorld, "v0");
    transformDirection(p, "r4", kMatrixWorld, "v1");
    p.line("nrm r1.xyz, r4");
    if (lightmapped) {
        const std::string tile = p.vector("vr_LightmapScaleOffset");
        p.line("mad o2.zw, v3.xxxy, " + tile + ".xxxy, " + tile + ".zzzw");
        p.line("mov r2.xyz, @0.x");
    } else {
        p.line("mov o2.zw, @0.x");
        ambientInto(p, 2, 1, 4, 5);
    }
    for (int i = 0; i < 4; ++i) {
        const std::string index = std::to_string(i);
        lightInto(p, 3, p.vector(("vr_LightPosition" + index).c_str()),
                  p.vector(("vr_LightColor" + index).c_str()),
                  p.vector(("vr_LightAttenuation" + index).c_str()), "r0", 1, 4, 5);
        p.line("add r2.xyz, r2, r3");
    }
    p.line("mov o1.xyz, r2");
    p.line("mov o2.xy, v2");
    transformPoint(p, "o0", kMatrixMvp, "v0");
    return p.finish(
        builtinVertexBindings(kBuiltinReadsNormal | kBuiltinReadsUv | (lightmapped ? kBuiltinReadsUv1 : 0u)));
}

std::string litVertexPassPixel(bool lightmapped) {
    ProgramText p(false);
    p.declare("dcl_texcoord0 v0.xyz");
    p.declare("dcl_texcoord1 v1");
    p.texture(kAlbedoUnit, "albedo", false);
    p.line("texld r0, v1, s0");
    p.line("mul r0, r0, " + p.vector("_Colour"));
    p.line("mov r1.xyz, v0");
    if (lightmapped) {
        p.texture(kLightmapUnit, "_Lightmap0", false);
        p.line("mov r3.xy, v1.zwzw");
        p.line("texld r2, r3, s" + std::to_string(kLightmapUnit));
        p.line("add r1.xyz, r1, r2");
    }
    p.line("mul oC0.xyz, r0, r1");
    p.line("mov oC0.w, r0.w");
    return p.finish("");
}

// ---- the shadow writer ----

std::string casterVertex(bool cube) {
    ProgramText p(true);
    p.declare("dcl_position v0");
    p.declare("dcl_position o0");
    p.declare("dcl_texcoord0 o1");
    transformPoint(p, "r0", kMatrixMvp, "v0");
    p.line("mov o0, r0");
    if (cube) {
        transformPoint(p, "r1", kMatrixMv, "v0");
        p.line("mov o1.xyz, r1");
    } else {
        // The device's clip depth already lies in [0, 1]: the depth the OpenGL programs store.
        p.line("rcp r1.x, r0.w");
        p.line("mul o1.x, r0.z, r1.x");
        p.line("mov o1.yz, @0.x");
    }
    return p.finish(builtinVertexBindings(0));
}

std::string casterPixel(bool cube) {
    ProgramText p(false);
    p.declare("dcl_texcoord0 v0.xyz");
    if (cube) {
        p.line("dp3 r0.x, v0, v0");
        p.line("rsq r0.x, r0.x");
        p.line("rcp r0.x, r0.x");
        p.line("mul r0.x, r0.x, " + p.vector("_ShadowLightPosition", ".w"));
        packDepthInto(p, "r0.x", 1);
    } else {
        packDepthInto(p, "v0.x", 1);
    }
    return p.finish("");
}

// ---- screen-wide programs: the sky, the image copy ----

// A vertex program passing the texture coordinates (the components given) on in TEXCOORD 0.
std::string uvVertex(const char* components) {
    ProgramText p(true);
    p.declare("dcl_position v0");
    p.declare("dcl_texcoord0 v1");
    p.declare("dcl_position o0");
    p.declare("dcl_texcoord0 o1");
    p.line("mov o1, @0.x");
    p.line(std::string("mov o1.") + components + ", v1");
    transformPoint(p, "o0", kMatrixMvp, "v0");
    return p.finish(builtinVertexBindings(kBuiltinReadsUv));
}

std::string skyPixel() {
    ProgramText p(false);
    p.declare("dcl_texcoord0 v0.xyz");
    const std::string horizon = p.vector("_SkyHorizon");
    // r0 the direction; above the horizon the top colour, below it the bottom one, mixed by the height.
    p.line("nrm r0.xyz, v0");
    p.line("mov r1, " + p.vector("_SkyBottom"));
    p.line("cmp r2.xyz, r0.y, " + p.vector("_SkyTop") + ", r1");
    p.line("add r2.xyz, r2, -" + horizon);
    p.line("abs r1.y, r0.y");
    p.line("mad oC0.xyz, r2, r1.y, " + horizon);
    p.line("mov oC0.w, @0.y");
    return p.finish("");
}

// One blur tap at the coordinates in r<uv> into the sum in r<sum>.xy; the centre's depth in r<centre>.x.
void blurTapInto(ProgramText& p, int uv, int centre, int sum, int a) {
    const std::string blur = p.vector("_ShadowBlurParams");
    p.line("texld " + reg(a) + ", " + reg(uv) + ", s0");
    p.line("mad " + reg(a, ".y") + ", " + reg(a, ".z") + ", @2.x, " + reg(a, ".y"));
    p.line("add " + reg(a, ".y") + ", " + reg(a, ".y") + ", -" + reg(centre, ".x"));
    p.line("abs " + reg(a, ".y") + ", " + reg(a, ".y"));
    p.line("max " + reg(a, ".z") + ", " + blur + ".x, @5.x");
    p.line("rcp " + reg(a, ".z") + ", " + reg(a, ".z"));
    p.line("mul " + reg(a, ".y") + ", " + reg(a, ".y") + ", " + reg(a, ".z"));
    p.line("add_sat " + reg(a, ".y") + ", @0.y, -" + reg(a, ".y"));
    p.line("mul " + reg(a, ".x") + ", " + reg(a, ".x") + ", " + reg(a, ".y"));
    p.line("add " + reg(sum, ".xy") + ", " + reg(sum) + ", " + reg(a));
}

// The screen's shadow blurred by depth: eight taps (sixteen when fine) weighted by their depth's nearness to
// the centre's, the reach shrinking with the centre's depth.
std::string blurPixel(bool fine) {
    ProgramText p(false);
    p.declare("dcl_texcoord0 v0.xy");
    p.texture(0, "_ShadowBlurInput", false);
    // r0 centre texel, r1.x depth y reach, r2 sum, r3 coordinates, r4 scratch.
    p.line("texld r0, v0, s0");
    p.line("mad r1.x, r0.z, @2.x, r0.y");
    p.line("max r1.y, " + p.vector("_ShadowBlurParams") + ".y, @5.x");
    p.line("rcp r1.y, r1.y");
    p.line("mul r1.y, r1.x, r1.y");
    p.line("add r1.y, r1.y, @0.y");
    p.line("rcp r1.y, r1.y");
    p.line("mov r2.x, r0.x");
    p.line("mov r2.y, @0.y");
    for (int tap = 0; tap < 8; ++tap) {
        const std::string offset = p.vector(("_ShadowBlurOffset" + std::to_string(tap)).c_str());
        p.line("mad r3.xy, " + offset + ", r1.y, v0");
        blurTapInto(p, 3, 1, 2, 4);
        if (fine) {
            p.line("mul r3.z, r1.y, @0.z");
            p.line("mad r3.xy, " + offset + ", r3.z, v0");
            blurTapInto(p, 3, 1, 2, 4);
        }
    }
    p.line("rcp r2.y, r2.y");
    p.line("mul oC0.xyz, r2.x, r2.y");
    p.line("mov oC0.w, @0.y");
    return p.finish("");
}

std::string imageCopyPixel() {
    ProgramText p(false);
    p.declare("dcl_texcoord0 v0.xy");
    p.texture(0, "_MainTex", false);
    p.line("texld r0, v0, s0");
    p.line("mov oC0, r0");
    return p.finish("");
}

// ---- the light pre-pass ----

// r<d>.xy = the octahedral encoding's signs of r<v>.xy: 1 where not negative, else -1; scratch a.
void signsInto(ProgramText& p, int d, int v, int a) {
    p.line("sge " + reg(a, ".xy") + ", " + reg(v) + ", @0.x");
    p.line("add " + reg(d, ".xy") + ", " + reg(a) + ", " + reg(a));
    p.line("add " + reg(d, ".xy") + ", " + reg(d) + ", -@0.y");
}

// The world normal (TEXCOORD 0 xyz) and, in w, the view depth over the far plane; the texture coordinates
// with the lightmap's in TEXCOORD 1 when asked.
std::string prepassVertex(bool depth, bool uv, bool lightmapped) {
    ProgramText p(true);
    p.declare("dcl_position v0");
    p.declare("dcl_normal v1");
    if (uv) {
        p.declare("dcl_texcoord0 v2");
    }
    if (lightmapped) {
        p.declare("dcl_texcoord1 v3");
    }
    p.declare("dcl_position o0");
    p.declare("dcl_texcoord0 o1");
    p.declare("dcl_texcoord1 o2");
    transformDirection(p, "r0", kMatrixWorld, "v1");
    p.line("mov o1.xyz, r0");
    if (depth) {
        transformPoint(p, "r1", kMatrixMv, "v0");
        p.line("mul o1.w, -r1.z, " + p.vector("_PrepassDepthParams") + ".x");
    } else {
        p.line("mov o1.w, @0.x");
    }
    p.line("mov o2, @0.x");
    if (uv) {
        p.line("mov o2.xy, v2");
    }
    if (lightmapped) {
        const std::string tile = p.vector("vr_LightmapScaleOffset");
        p.line("mad o2.zw, v3.xxxy, " + tile + ".xxxy, " + tile + ".zzzw");
    }
    transformPoint(p, "o0", kMatrixMvp, "v0");
    return p.finish(builtinVertexBindings(kBuiltinReadsNormal | (uv ? kBuiltinReadsUv : 0u) |
                                          (lightmapped ? kBuiltinReadsUv1 : 0u)));
}

// The pre-pass base pass: the world normal folded onto an octahedron in x and y, the depth packed into z
// and w.
std::string prepassBasePixel() {
    ProgramText p(false);
    p.declare("dcl_texcoord0 v0");
    // r0 normal, r1 folded, r2 signs, r3 scratch.
    p.line("nrm r0.xyz, v0");
    p.line("abs r3.xyz, r0");
    p.line("dp3 r3.w, r3, @0.y");
    p.line("rcp r3.w, r3.w");
    p.line("mul r0.xyz, r0, r3.w");
    signsInto(p, 2, 0, 3);
    p.line("abs r3.xy, r0.yxzw");
    p.line("add r3.xy, @0.y, -r3");
    p.line("mul r1.xy, r3, r2");
    p.line("cmp r1.xy, r0.z, r0, r1");
    p.line("mad oC0.xy, r1, @0.z, @0.z");
    // The depth in two 8-bit parts.
    p.line("max r3.x, v0.w, @0.x");
    p.line("min r3.x, r3.x, @0.w");
    p.line("mul r3.xy, @1, r3.x");
    p.line("frc r3.xy, r3");
    p.line("mad oC0.z, -r3.y, @2.x, r3.x");
    p.line("mov oC0.w, r3.y");
    return p.finish("");
}

// The pre-pass final pass: the surface times the light buffer's light at the pixel plus the ambient term
// (the lightmap's texel in a lightmapped variant).
std::string prepassFinalPixel(const BuiltinProgramRequest& request) {
    ProgramText p(false);
    p.declare("dcl_texcoord0 v0");
    p.declare("dcl_texcoord1 v1");
    p.declare("dcl vPos.xy");
    p.texture(kAlbedoUnit, "albedo", false);
    p.texture(kCookieUnit, "_LightBuffer", false);
    p.literal(request.highRange ? 1.0f : 1.0f / kLightBufferLowRangeScale, 0.0f);
    // r0 surface, r1 stored light, r2 ambient, r3 normal, r4 r5 scratch.
    p.line("texld r0, v1, s0");
    p.line("mul r0, r0, " + p.vector("_Colour"));
    const std::string screen = p.vector("_LightBufferScreen");
    p.line("add r4.xy, vPos, @0.z");
    p.line("mad r4.xy, r4, " + screen + ", " + screen + ".zwzw");
    p.line("texld r1, r4, s1");
    if (request.lightmapped) {
        p.texture(kLightmapUnit, "_Lightmap0", false);
        p.line("mov r5.xy, v1.zwzw");
        p.line("texld r2, r5, s" + std::to_string(kLightmapUnit));
    } else {
        p.line("nrm r3.xyz, v0");
        ambientInto(p, 2, 3, 4, 5);
    }
    p.line("mad r1.xyz, r1, @6.x, r2");
    p.line("mul oC0.xyz, r0, r1");
    p.line("mov oC0.w, r0.w");
    return p.finish("");
}

// The light pre-pass's light shader: a quad's vertex program (no varyings), then the pixel's world point
// rebuilt from the normals-and-depth target and lit by light 0 as the additive pass lights it.
std::string positionVertex() {
    ProgramText p(true);
    p.declare("dcl_position v0");
    p.declare("dcl_position o0");
    transformPoint(p, "o0", kMatrixMvp, "v0");
    return p.finish(builtinVertexBindings(0));
}

std::string prepassLightPixel(const BuiltinProgramRequest& request) {
    ProgramText p(false);
    p.declare("dcl vPos.xy");
    p.texture(0, "_PrepassNormalsDepth", false);
    p.literal(0.0f, request.highRange ? 1.0f : kLightBufferLowRangeScale);
    // r0 normal, r1 world point, r2 light, r3 factors, r4.. scratch, r12 shadow, r13-r16 the shadow
    // coordinates.
    const std::string screen = p.vector("_PrepassScreen");
    p.line("add r4.xy, vPos, @0.z");
    p.line("mad r4.xy, r4, " + screen + ", " + screen + ".zwzw");
    p.line("texld r5, r4, s0");
    // The normal unfolded from the octahedron.
    p.line("add r0.xy, r5, r5");
    p.line("add r0.xy, r0, -@0.y");
    p.line("abs r6.xy, r0");
    p.line("add r0.z, @0.y, -r6.x");
    p.line("add r0.z, r0.z, -r6.y");
    signsInto(p, 6, 0, 7);
    p.line("max r7.x, -r0.z, @0.x");
    p.line("mad r0.xy, -r6, r7.x, r0");
    p.line("nrm r6.xyz, r0");
    p.line("mov r0.xyz, r6");
    // The world point: the view ray through the pixel at the stored depth, through the camera's frame.
    p.line("mad r6.x, r5.w, @2.x, r5.z");
    p.line("mul r6.x, r6.x, " + p.vector("_PrepassDepthParams") + ".y");
    const std::string ray = p.vector("_PrepassViewRay");
    p.line("add r7.xy, r4, r4");
    p.line("add r7.xy, r7, -@0.y");
    p.line("add r7.xy, r7, " + ray + ".zwzw");
    p.line("mul r7.xy, r7, " + ray);
    p.line("mul r7.xy, r7, r6.x");
    p.line("mov r7.z, -r6.x");
    p.line("mov r7.w, @0.y");
    transformPoint(p, "r1", "_PrepassCameraToWorld", "r7");
    const std::string world = "r1";
    if (request.shadow == LitShadow::kDepth) {
        const char* matrices[4] = {"_WorldToShadow", "_WorldToShadow1", "_WorldToShadow2", "_WorldToShadow3"};
        for (int i = 0; i < 4; ++i) {
            transformPoint(p, reg(13 + i), matrices[i], "r1");
        }
        depthShadowInto(p, 12, request.native, world, 'r', 13, 7);
    } else if (request.shadow == LitShadow::kCube) {
        cubeShadowInto(p, 12, world, 7);
    }
    lightInto(p, 2, p.vector("vr_LightPosition0"), p.vector("vr_LightColor0"),
              p.vector("vr_LightAttenuation0"), world, 0, 4, 5);
    spotConeInto(p, 3, world, 4, 5);
    cookieInto(p, request.cookie, 3, world, 4, 5, 6);
    p.line("mul r3.x, r3.x, r3.y");
    if (request.shadow != LitShadow::kNone) {
        p.line("mul r3.x, r3.x, r12.x");
    }
    p.line("mul r3.x, r3.x, @6.y");
    p.line("mul oC0.xyz, r2, r3.x");
    p.line("mov oC0.w, @0.x");
    return p.finish("");
}

// ---- the terrain's vegetation ----

// A detail item's vertex program: the item's corner (moved along the camera's axes by its offsets for a
// camera-facing quad), swayed by the wave across the terrain and leant downwind where the vertex colour's
// alpha lets it; its colour tinted as it bends and, in w, faded out towards the detail distance (TEXCOORD 0);
// its texture coordinates (TEXCOORD 1).
std::string detailVertex(bool facesCamera) {
    ProgramText p(true);
    p.declare("dcl_position v0");
    p.declare("dcl_color v1");
    p.declare("dcl_texcoord0 v2");
    p.declare("dcl_texcoord1 v3");
    if (facesCamera) {
        p.declare("dcl_tangent v4");
    }
    p.declare("dcl_position o0");
    p.declare("dcl_texcoord0 o1");
    p.declare("dcl_texcoord1 o2");
    const std::string wave = p.literal(6.2831853f, 60.0f, 0.05f, 1.5f);
    const std::string lean = p.literal(0.1f, 0.0f, 0.05f, 0.0f);
    // r0 the corner, r1 x wave y z w scratch and bend, r2 tinted, r3 to the camera.
    p.line("mov r0, v0");
    if (facesCamera) {
        p.line("mad r0.xyz, " + p.vector("_DetailRight") + ", v4.x, r0");
        p.line("mad r0.xyz, " + p.vector("_DetailUp") + ", v4.y, r0");
    }
    const std::string sway = p.vector("_DetailSway");
    p.line("add r1.y, v3.x, v3.y");
    p.line("mul r1.y, r1.y, " + wave + ".y");
    p.line("mad r1.x, " + sway + ".x, " + wave + ".x, r1.y");
    p.line("sincos r2.y, r1.x");
    p.line("mul r1.x, r2.y, v1.w");
    p.line("mul r1.y, r1.x, " + sway + ".z");
    p.line("mad r0.xz, " + lean + ", r1.y, r0");
    const std::string wind = p.vector("_DetailWind");
    p.line("add r1.z, r1.x, @0.y");
    p.line("mul r1.z, r1.z, " + wave + ".z");
    p.line("mul r1.z, r1.z, v1.w");
    p.line("mad r0.xz, " + wind + ", r1.z, r0");
    // The bend and the colour tinted by it.
    p.line("abs r1.w, r1.x");
    p.line("add r2.x, " + sway + ".y, " + wind + ".w");
    p.line("mul_sat r1.w, r1.w, r2.x");
    p.line("mul r1.w, r1.w, @0.z");
    p.line("mul r2.xyz, v1, " + p.vector("_DetailTint"));
    p.line("mul r2.xyz, r2, " + wave + ".w");
    p.line("add r2.xyz, r2, -v1");
    p.line("mad o1.xyz, r2, r1.w, v1");
    // The fade towards the detail distance.
    const std::string camera = p.vector("_DetailCamera");
    p.line("add r3.xyz, r0, -" + camera);
    p.line("dp3 r3.w, r3, r3");
    p.line("mad r3.w, -r3.w, " + camera + ".w, @0.y");
    p.line("add_sat r3.w, r3.w, r3.w");
    p.line("mov o1.w, r3.w");
    p.line("mov o2.xy, v2");
    transformPoint(p, "o0", kMatrixMvp, "r0");
    return p.finish(builtinVertexBindings(kBuiltinReadsColour | kBuiltinReadsUv | kBuiltinReadsUv1 |
                                          (facesCamera ? kBuiltinReadsTangent : 0u)));
}

// The atlas's texel times the item's colour, cut where its alpha times the fade falls below the cutoff.
std::string detailPixel() {
    ProgramText p(false);
    p.declare("dcl_texcoord0 v0");
    p.declare("dcl_texcoord1 v1.xy");
    p.texture(0, "_MainTex", false);
    p.line("texld r0, v1, s0");
    p.line("mul r1.x, r0.w, v0.w");
    p.line("add r1, r1.x, -" + p.scalar("_Cutoff"));
    p.line("texkill r1");
    p.line("mul oC0.xyz, r0, v0");
    p.line("mov oC0.w, @0.y");
    return p.finish("");
}

// r<out>.xyz = treeLight(r<n>): the fixed ambient share plus each published light's colour times N.L;
// scratch a.
void treeLightInto(ProgramText& p, int out, int n, int a, const std::string& ambient) {
    const char* directions[4] = {"_TreeLightDirection0", "_TreeLightDirection1", "_TreeLightDirection2",
                                 "_TreeLightDirection3"};
    const char* colours[4] = {"_TreeLightColor0", "_TreeLightColor1", "_TreeLightColor2", "_TreeLightColor3"};
    p.line("mov " + reg(out, ".xyz") + ", " + ambient);
    for (int i = 0; i < 4; ++i) {
        p.line("dp3 " + reg(a, ".x") + ", " + reg(n) + ", " + p.vector(directions[i]));
        p.line("max " + reg(a, ".x") + ", " + reg(a, ".x") + ", @0.x");
        p.line("mad " + reg(out, ".xyz") + ", " + p.vector(colours[i]) + ", " + reg(a, ".x") + ", " +
               reg(out));
    }
}

// The fixed ambient share of the tree lights.
constexpr float kTreeAmbient = 0.45f;

// A near tree: the mesh scaled by the instance's scale and turned by the wind's rotation, coloured by the
// tree colour under the published lights (TEXCOORD 0), its texture coordinates (TEXCOORD 1).
std::string treeVertex() {
    ProgramText p(true);
    p.declare("dcl_position v0");
    p.declare("dcl_normal v1");
    p.declare("dcl_texcoord0 v2");
    p.declare("dcl_position o0");
    p.declare("dcl_texcoord0 o1");
    p.declare("dcl_texcoord1 o2");
    const std::string ambient = p.literal(kTreeAmbient, 0.0f);
    // r0 scaled, r1 turned, r2 normal, r3 light, r4 scratch.
    p.line("mul r0.xyz, v0, " + p.vector("_TreeScale"));
    p.line("mov r0.w, @0.y");
    transformPoint(p, "r1", "_TreeRotation", "r0");
    transformDirection(p, "r4", "_TreeRotation", "v1");
    p.line("nrm r2.xyz, r4");
    treeLightInto(p, 3, 2, 4, ambient + ".x");
    p.line("mul o1.xyz, " + p.vector("_TreeColor") + ", r3");
    p.line("mov o2.xy, v2");
    p.line("mov r1.w, @0.y");
    transformPoint(p, "o0", kMatrixMvp, "r1");
    return p.finish(builtinVertexBindings(kBuiltinReadsNormal | kBuiltinReadsUv));
}

// The near tree's texel times its colour, faded by screen-door transparency: opaque at a fade of 1, else a
// pixel is kept where the noise of its window position lies below the opacity 2 x fade - 1.
std::string treePixel() {
    ProgramText p(false);
    p.declare("dcl_texcoord0 v0.xyz");
    p.declare("dcl_texcoord1 v1.xy");
    p.declare("dcl vPos.xy");
    p.texture(0, "_MainTex", false);
    const std::string noise = p.literal(12.9898f, 78.233f, 43758.5453f, 2.0f);
    // r0 x opacity y noise z w masks, r1 the pixel's corner, r2 scratch, r3 the kill mask.
    p.line("mad r0.x, " + p.scalar("_TreeFade") + ", " + noise + ".w, -@0.y");
    p.line("frc r1.xy, vPos");
    p.line("add r1.xy, vPos, -r1");
    p.line("dp2add r0.y, r1, " + noise + ", @0.x");
    p.line("sincos r2.y, r0.y");
    p.line("mul r0.y, r2.y, " + noise + ".z");
    p.line("frc r0.y, r0.y");
    p.line("slt r0.z, r0.x, @0.y");
    p.line("sge r0.w, r0.y, r0.x");
    p.line("mul r0.z, r0.z, r0.w");
    p.line("mov r3, -r0.z");
    p.line("texkill r3");
    p.line("texld r1, v1, s0");
    p.line("mul oC0.xyz, r1, v0");
    p.line("mov oC0.w, @0.y");
    return p.finish("");
}

// A prototype as the imposter atlas pictures it: unscaled and unbent, in the material's colour under the
// published lights.
std::string treePictureVertex() {
    ProgramText p(true);
    p.declare("dcl_position v0");
    p.declare("dcl_normal v1");
    p.declare("dcl_texcoord0 v2");
    p.declare("dcl_position o0");
    p.declare("dcl_texcoord0 o1");
    p.declare("dcl_texcoord1 o2");
    const std::string ambient = p.literal(kTreeAmbient, 0.0f);
    p.line("nrm r0.xyz, v1");
    treeLightInto(p, 2, 0, 1, ambient + ".x");
    p.line("mul o1.xyz, " + p.vector("_Color") + ", r2");
    p.line("mov o2.xy, v2");
    transformPoint(p, "o0", kMatrixMvp, "v0");
    return p.finish(builtinVertexBindings(kBuiltinReadsNormal | kBuiltinReadsUv));
}

// The texel times the colour, opaque.
std::string treePicturePixel() {
    ProgramText p(false);
    p.declare("dcl_texcoord0 v0.xyz");
    p.declare("dcl_texcoord1 v1.xy");
    p.texture(0, "_MainTex", false);
    p.line("texld r0, v1, s0");
    p.line("mul oC0.xyz, r0, v0");
    p.line("mov oC0.w, @0.y");
    return p.finish("");
}

// A far tree: the quad's corner moved out from the tree's position along the atlas camera's axes by its
// offsets (second texture coordinates); the picture's column at u, its bottom or top by the sign of v; the
// instance colour (TEXCOORD 0), the atlas coordinates (TEXCOORD 1).
std::string treeBillboardVertex() {
    ProgramText p(true);
    p.declare("dcl_position v0");
    p.declare("dcl_color v1");
    p.declare("dcl_texcoord0 v2");
    p.declare("dcl_texcoord1 v3");
    p.declare("dcl_position o0");
    p.declare("dcl_texcoord0 o1");
    p.declare("dcl_texcoord1 o2");
    p.line("mad r0.xyz, " + p.vector("_ImposterBasisX") + ", v3.x, v0");
    p.line("mad r0.xyz, " + p.vector("_ImposterBasisY") + ", v3.y, r0");
    p.line("mov r0.w, @0.y");
    p.line("mov r1.x, v2.x");
    p.line("slt r1.y, @0.x, v2.y");
    p.line("mov o2.xy, r1");
    p.line("mov o1, v1");
    transformPoint(p, "o0", kMatrixMvp, "r0");
    return p.finish(builtinVertexBindings(kBuiltinReadsColour | kBuiltinReadsUv | kBuiltinReadsUv1));
}

// The atlas's finest texel (read with a bias far below any level) times the instance colour, its background
// (alpha below a half) cut away.
std::string treeBillboardPixel() {
    ProgramText p(false);
    p.declare("dcl_texcoord0 v0");
    p.declare("dcl_texcoord1 v1.xy");
    p.texture(0, "_MainTex", false);
    const std::string bias = p.literal(0.0f, 0.0f, 0.0f, -16.0f);
    p.line("mov r1, " + bias);
    p.line("mov r1.xy, v1");
    p.line("texldb r0, r1, s0");
    p.line("add r2, r0.w, -@0.z");
    p.line("texkill r2");
    p.line("mul oC0.xyz, r0, v0");
    p.line("mov oC0.w, @0.y");
    return p.finish("");
}

} // namespace
} // namespace d3d9builtins

BuiltinDeviceEntries writeD3D9BuiltinPrograms(const BuiltinProgramRequest& request) {
    using namespace d3d9builtins;
    BuiltinDeviceEntries entries;
    switch (request.kind) {
        VIREO_BUILTIN_PROGRAM_KINDS(VIREO_BUILTIN_PROGRAM_CASE)
    case BuiltinProgramKind::kLitBase:
    case BuiltinProgramKind::kLitExtra: {
        const bool base = request.kind == BuiltinProgramKind::kLitBase;
        entries.vertex = litPixelPassVertex(request.lightmapped && base, request.shadow == LitShadow::kDepth);
        entries.pixel = litPixelPassPixel(base, request);
        break;
    }
    case BuiltinProgramKind::kLitGather:
        entries.vertex = litPixelPassVertex(false, true);
        entries.pixel = gatherPixel(request);
        break;
    default:
        break;
    }
    return entries;
}

void installD3D9BuiltinPrograms() {
    setBuiltinDeviceProgramWriter(kD3D9BuiltinPlatformWord, writeD3D9BuiltinPrograms);
}

} // namespace vireo
