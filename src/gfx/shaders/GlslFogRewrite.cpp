/*
 * Rewrites GLSL source by text search and appending, without parsing it. The user's main is
 * renamed, and a new main added at the end calls it and then blends the colour with fog. All edits
 * are made on copies that replace the caller's texts only on success. The uniform and variable
 * names inside the string literals must agree with the named constants.
 */
#include "gfx/shaders/GlslFogRewrite.h"

#include <cctype>

namespace vireo {

namespace {

constexpr const char* kRenamedMain = "_vireoMainNoFog";
constexpr const char* kFogCoordinateVarying = "_vireoFogCoord";

// The cast matters because isalnum is undefined for negative char values, which bytes outside
// ASCII can have.
bool isIdentifierCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Renames every main function name (the word followed by an opening parenthesis); false when there is none.
bool renameMain(std::string& text) {
    // Whole words only: "main (" is renamed, while "domain(" and "mainImage(" are left alone. The
    // search goes on behind the inserted name.
    bool renamed = false;
    size_t position = 0;
    while ((position = text.find("main", position)) != std::string::npos) {
        const bool startsWord = position == 0 || !isIdentifierCharacter(text[position - 1]);
        size_t after = position + 4;
        const bool endsWord = after >= text.size() || !isIdentifierCharacter(text[after]);
        while (after < text.size() && std::isspace(static_cast<unsigned char>(text[after])) != 0) {
            ++after;
        }
        if (startsWord && endsWord && after < text.size() && text[after] == '(') {
            text.replace(position, 4, kRenamedMain);
            position += std::char_traits<char>::length(kRenamedMain);
            renamed = true;
        } else {
            position += 4;
        }
    }
    return renamed;
}

int32_t countWord(const std::string& text, const char* word) {
    const size_t length = std::char_traits<char>::length(word);
    int32_t count = 0;
    for (size_t position = text.find(word); position != std::string::npos;
         position = text.find(word, position + length)) {
        const bool startsWord = position == 0 || !isIdentifierCharacter(text[position - 1]);
        const bool endsWord =
            position + length >= text.size() || !isIdentifierCharacter(text[position + length]);
        count += startsWord && endsWord ? 1 : 0;
    }
    return count;
}

// The result is the share of the original colour that remains: 1 is no fog, 0 is full fog. For
// linear fog from 10 to 110, z is -0.01 and w is 1.1, so a distance of 60 gives 0.5. The
// exponential modes use exp2, which the ln 2 factors in the parameters make up for. Mode 3 reaches
// the default case, as the caller has refused other values.
const char* fogFactorExpression(int32_t fogMode) {
    switch (fogMode) {
    case 1:
        return "_vireoFogParams.z * _vireoFogDistance + _vireoFogParams.w";
    case 2:
        return "exp2(-_vireoFogParams.y * _vireoFogDistance)";
    default:
        return "exp2(-(_vireoFogParams.x * _vireoFogDistance) * (_vireoFogParams.x * _vireoFogDistance))";
    }
}

} // namespace

// With a limit of 8, a count of 6 passes and a count of 7 does not.
bool glslHasRoomForFogVarying(const std::string& vertexText, int32_t maxVaryings) {
    return countWord(vertexText, "varying") + 2 <= maxVaryings;
}

bool rewriteGlslForFog(std::string& vertexText, std::string& fragmentText, int32_t fogMode, bool hasRoom) {
    if (fogMode < 1 || fogMode > 3 || fragmentText.find("gl_FragColor") == std::string::npos) {
        return false;
    }
    std::string vertex = vertexText;
    std::string fragment = fragmentText;
    // Without room for the varying, the vertex text needs no main and stays as it was.
    if (!renameMain(fragment) || (hasRoom && !renameMain(vertex))) {
        return false;
    }
    std::string distance;
    if (hasRoom) {
        vertex += "\nvarying float ";
        vertex += kFogCoordinateVarying;
        vertex += ";\nvoid main() {\n    ";
        vertex += kRenamedMain;
        vertex += "();\n    ";
        vertex += kFogCoordinateVarying;
        // Eye space looks down negative z, so a point at z = -5 has distance 5.
        vertex += " = abs((gl_ModelViewMatrix * gl_Vertex).z);\n}\n";
        fragment += "\nvarying float ";
        fragment += kFogCoordinateVarying;
        fragment += ";\n";
        distance = kFogCoordinateVarying;
    } else {
        // The window w of a perspective projection is the reciprocal of the eye distance.
        distance = "1.0 / gl_FragCoord.w";
    }
    fragment += "uniform vec4 ";
    fragment += kGlslFogColorUniformName;
    fragment += ";\nuniform vec4 ";
    fragment += kGlslFogParametersUniformName;
    fragment += ";\nvoid main() {\n    ";
    fragment += kRenamedMain;
    fragment += "();\n    float _vireoFogDistance = " + distance + ";\n";
    fragment += "    float _vireoFogFactor = clamp(";
    fragment += fogFactorExpression(fogMode);
    fragment += ", 0.0, 1.0);\n";
    // Only rgb is blended; the alpha written by the user's main is kept.
    fragment += "    gl_FragColor.rgb = mix(_vireoFogColor.rgb, gl_FragColor.rgb, _vireoFogFactor);\n}\n";
    vertexText = vertex;
    fragmentText = fragment;
    return true;
}

} // namespace vireo
