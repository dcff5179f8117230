#pragma once
// Shader sources for the fuzz target's seeds and the compile benchmark: a small source that uses most of
// the language, and a generator of long sources of a given number of lines.

#include <string>

namespace vireo {

inline constexpr char kShaderSampleSource[] = R"(// A sample of the shader description language.
shader "Samples/Everything" {
    properties {
        [hiddenInEditors] tint ("Tint", colour) = (1, 0.5, 0.25, 1)
        mix ("Mix", range(0, 1)) = 0.5
        albedo ("Albedo", 2d) = "white" { texgen spheremap matrix uvMatrix }
    }
    /* nested /* comments */ are skipped */
    alternative {
        tags { order = "translucent+1" }
        detail 200
        pass {
            name "base"
            blend srcalpha oneminussrcalpha, one zero
            depthtest lessequal cull back colourmask rgb alphatest greater [cutoff]
            fog { colour (1, 1, 1) mode linear range 1, 100 }
            material { diffuse [tint] shininess 0.5 }
            stencil { ref 1 compare always pass replace front fail keep }
            bind { "position" = vertex, "texcoord0" = texcoord0 }
            program vtx { compiled "desktopgl" { text `void main() {}` vector 0 "tint" texture "albedo" 2d } }
            stage albedo { combine texture * primary double, texture constant (1, 1, 1, 1) }
        }
        reuse "Samples/Other/OUTLINE"
        capture { "_Behind" name "grab" }
    }
#line 100
#warning a warning at line 100
    fallback "Samples/Simple"
    depends "shadow" = "Samples/Shadow"
}
)";

// A shader of the given number of lines (at least 8): properties, then passes of a few state lines each.
inline std::string makeShaderSourceOfLines(int lines) {
    std::string text =
        "shader \"Generated\" {\n    properties {\n        tint (\"Tint\", colour) = (1, 1, 1, 1)\n"
        "    }\n    alternative {\n";
    int written = 5;
    int pass = 0;
    while (written + 7 <= lines - 2) {
        text += "        pass {\n";
        text += "            name \"pass" + std::to_string(pass++) + "\"\n";
        text += "            blend srcalpha oneminussrcalpha\n";
        text += "            depthtest lessequal cull back\n";
        text += "            colour [tint] // the tint\n";
        text += "            stage albedo { combine texture * primary }\n";
        text += "        }\n";
        written += 7;
    }
    while (written < lines - 2) {
        text += "        // padding\n";
        ++written;
    }
    text += "    }\n}\n";
    return text;
}

} // namespace vireo
