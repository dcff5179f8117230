#pragma once
// Shader sources for the fuzz target's seeds, the compiler's tests and the compile benchmark: a small
// source that uses most of the language, the ways a text can end in the middle of something the scanner
// reads on its own (directives, comments, strings), and a generator of long sources of a given number of
// lines.

#include <string>
#include <string_view>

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

// A whole shader of one line, to which a text ending is appended.
inline constexpr char kShaderCompleteLine[] = "shader \"A\" { alternative { pass { } } }\n";

// Text that stands at the very end of a shader text, each stopping the scanner at another place where it
// reads characters past its rules (the directives, block comments) or where a rule meets the end.
struct ShaderTextEnding {
    const char* name;
    std::string_view text;
};
inline constexpr ShaderTextEnding kShaderTextEndings[] = {
    {"LineDirectiveAlone", "#line"},
    {"LineDirectiveWithItsNumber", "#line 5"},
    {"LineDirectiveWithSpacesAfterItsNumber", "#line 5 \t "},
    {"LineDirectiveAtItsDigitLimit",
     "#line 1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234"
     "5678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234"
     "5678901234567890123456789012345678901234567890123456789012345"},
    {"WarningDirectiveAlone", "#warning"},
    {"WarningDirectiveWithSpaces", "#warning  \t"},
    {"WarningDirectiveTextWithoutLineBreak", "#warning text"},
    {"WarningDirectiveEndingInCarriageReturn", "#warning text\r"},
    {"ErrorDirectiveAlone", "#error"},
    {"ErrorDirectiveEndingInCarriageReturn", "#error stop\r"},
    {"BlockCommentOpening", "/*"},
    {"BlockCommentAfterAsterisk", "/* a *"},
    {"BlockCommentAfterSlash", "/* a /"},
    {"BlockCommentAfterCarriageReturn", "/* a\r"},
    {"LineComment", "// a"},
    {"OpenString", "\"open"},
    {"OpenProgramText", "`open"},
    {"CarriageReturn", "\r"},
    {"NulByteBeforeADirective", std::string_view("\0#line 5", 8)},
};
// The digit limit case holds exactly as many digits as the directive reads.
static_assert(kShaderTextEndings[3].text.size() == 6 + 255);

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
