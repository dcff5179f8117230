/*
 * Adds fog to GLSL shader text by plain text search and insertion, without parsing the language. A
 * combined source goes through patchShaderSource, which edits the vertex section and then the
 * fragment section, while a separate vertex and fragment pair goes through patchProgramSources.
 * Both routes put declarations behind the leading directives and then add statements near the
 * position or colour output. Positions are byte offsets with -1 for "not found", and an insertion
 * makes offsets behind it stale, so the code works front to back or searches again. The strings
 * are edited in place, and a false result can leave earlier insertions in them. The remaining
 * helpers classify uniform names and record compiler messages.
 */
#include "core/glsl/GlslSourcePatching.h"

#include <cstdlib>
#include <cstring>

namespace vireo {

namespace {

// ---- the fixed texts ----

constexpr char kGlslVersionKeyword[] = "version";
// The vertex position statement, after which the vertex outputs go.
constexpr char kGlslPositionName[] = "gl_Position";
// The section markers of a combined source.
constexpr char kGlslVertexSectionMarker[] = "#ifdef VERTEX";
constexpr char kGlslFragmentSectionMarker[] = "#ifdef FRAGMENT";
// The fragment outputs step B looks for, the first before the second.
constexpr char kGlslFragmentDataName[] = "gl_FragData[0]";
constexpr char kGlslFragmentColourName[] = "gl_FragColor";
// Counted by hasRoomForTwoInterpolants; the search goes on seven characters after each hit.
constexpr char kGlslVaryingKeyword[] = "varying ";
// One less than the keyword's eight characters, so the search resumes on the trailing space. No
// match can begin there, so no declaration is counted twice or missed.
constexpr int32_t kGlslVaryingSearchStep = 7;
constexpr int32_t kGlslFogInterpolants = 2;
constexpr char kGlslEntryName[] = "main";
// The output names wrapFragmentOutput looks for, in this order.
constexpr const char* kGlslOutputNames[4] = {"gl_FragData[0]", "gl_FragColor", "vr_FragData0",
                                             "vr_FragColour"};

// GLSL before 1.50 links stages through varying, later versions through out and in. The name, type
// and precision here match the fragment text of step B, because the stages are linked by name.
constexpr char kStepAPreambleBelow150[] = "varying highp float vr_fogDepth;\n";
constexpr char kStepAPreambleFrom150[] = "out highp float vr_fogDepth;\n";
// Reads gl_Position, so it has to follow the statement that assigns it.
constexpr char kStepAFogDepth[] = "  vr_fogDepth = gl_Position.z;\n";
constexpr char kStepBPreambleBelow150[] =
    "varying highp float vr_fogDepth;\nuniform lowp vec4 vr_fogColour;\nuniform highp float vr_fogEnd;\n"
    "uniform highp float vr_fogInvRange;\nuniform highp float vr_fogDensity;\n";
constexpr char kStepBPreambleFrom150[] =
    "in highp float vr_fogDepth;\nuniform lowp vec4 vr_fogColour;\nuniform highp float vr_fogEnd;\n"
    "uniform highp float vr_fogInvRange;\nuniform highp float vr_fogDensity;\n";
// Step B's fogged output: "  " name " = mix(vr_fogColour, " name <the kind's factor>.
constexpr char kStepBFogHead[] = "  ";
// In mix(fog, colour, factor) a factor of 1 keeps the shader's colour and 0 gives pure fog colour,
// so each factor below falls as the depth grows.
constexpr char kStepBFogMiddle[] = " = mix(vr_fogColour, ";
constexpr char kStepBFogLinear[] = ", clamp((vr_fogEnd - vr_fogDepth) * vr_fogInvRange, 0.0, 1.0));\n";
// With a density of 0.1, depth 10 gives exp2(-1) = 0.5 and depth 20 gives exp2(-2) = 0.25.
constexpr char kStepBFogExp[] = ", clamp(exp2(-vr_fogDepth * vr_fogDensity), 0.0, 1.0));\n";
// Depth and density are both squared: with a density of 0.1, depth 10 still gives 0.5, but depth
// 20 gives exp2(-4) = 0.0625.
constexpr char kStepBFogExp2[] =
    ", clamp(exp2(-vr_fogDepth * vr_fogDepth * vr_fogDensity * vr_fogDensity), 0.0, 1.0));\n";

// The vertex outputs after the position statement, by kind, without and with room for two interpolants.
constexpr char kOutputsExp2[] = "\n  highp float vr_fogDistance = length(gl_Position.xyz);\n  vr_fogFactor = "
                                "clamp(exp2(-vr_fogDistance * vr_fogDistance * vr_fogDensity), 0.0, 1.0);\n";
constexpr char kOutputsExp2Room[] =
    "\n  highp float vr_fogDistance = length(gl_Position.xyz);\n  vr_fogFactor = clamp(exp2(-vr_fogDistance "
    "* "
    "vr_fogDistance * vr_fogDensity), 0.0, 1.0);\n  vr_fogDepth = vr_fogDistance;\n  vr_fogColourOutput = "
    "vec4(vr_fogColour.rgb * vr_fogFactor, 1.00);\n";
constexpr char kOutputsExp[] =
    "\n  vr_fogFactor = clamp(exp2(-length(gl_Position.xyz) * vr_fogDensity), 0.0, 1.0);\n";
constexpr char kOutputsExpRoom[] =
    "\n  vr_fogFactor = clamp(exp2(-length(gl_Position.xyz) * vr_fogDensity), 0.0, "
    "1.0);\n  vr_fogDepth = length(gl_Position.xyz);\n";
constexpr char kOutputsLinear[] =
    "\n  vr_fogFactor = clamp((vr_fogEnd - length(gl_Position.xyz)) * vr_fogInvRange, 0.0, 1.0);\n";
constexpr char kOutputsLinearRoom[] =
    "\n  vr_fogFactor = clamp((vr_fogEnd - length(gl_Position.xyz)) * "
    "vr_fogInvRange, 0.0, 1.0);\n  vr_fogDepth = length(gl_Position.xyz);\n";

// The preamble pairs of patchProgramSources: vertex, then fragment.
constexpr char kVertexPreambleBelow150[] =
    "varying lowp float vr_fogFactor;\nvarying highp float vr_fogDepth;\nuniform lowp vec4 vr_fogColour;\n"
    "uniform highp float vr_fogDensity;\nuniform highp float vr_fogEnd;\nuniform highp float "
    "vr_fogInvRange;\n";
// Density is left out because the texts that wrapFragmentOutput adds do not use it. The preambles
// must not contain "main", an opening brace, gl_Position or an output name, since the later
// searches start at the beginning of the source and would stop in the preamble.
constexpr char kFragmentPreambleBelow150[] =
    "varying lowp float vr_fogFactor;\nvarying highp float vr_fogDepth;\nuniform lowp vec4 vr_fogColour;\n"
    "uniform highp float vr_fogEnd;\nuniform highp float vr_fogInvRange;\n";
constexpr char kVertexPreambleFrom150[] =
    "out lowp float vr_fogFactor;\nout highp float vr_fogDepth;\nuniform lowp vec4 vr_fogColour;\n"
    "uniform highp float vr_fogDensity;\nuniform highp float vr_fogEnd;\nuniform highp float "
    "vr_fogInvRange;\n";
constexpr char kFragmentPreambleFrom150[] =
    "in lowp float vr_fogFactor;\nin highp float vr_fogDepth;\nuniform lowp vec4 vr_fogColour;\n"
    "uniform highp float vr_fogEnd;\nuniform highp float vr_fogInvRange;\n";

// wrapFragmentOutput's temporary, and the assignment at the end of the entry function.
constexpr char kWrapTemporaryDeclaration[] = "\nlowp vec4 vr_outputColour;\n";
constexpr char kWrapTemporaryName[] = "vr_outputColour";
constexpr char kWrapRoomHead[] = "\n  ";
constexpr char kWrapRoomTail[] = " = mix(vr_fogColour, vr_outputColour, vec4(vr_fogFactor)); \n";
constexpr char kWrapHead[] =
    "\n  float vr_fogAmount = clamp((vr_fogEnd - vr_fogDepth) * vr_fogInvRange, 0.0, 1.0);\n   ";
constexpr char kWrapTail[] = " = vr_outputColour;\n";

// Message prefixes by kind.
constexpr const char* kGlslMessagePrefixes[3] = {"GLSL error: ", "GLSL warning: ", "GLSL note: "};

// Usable at compile time, which the length checks below depend on.
constexpr size_t glslLength(const char* text) {
    return std::char_traits<char>::length(text);
}

static_assert(glslLength(kGlslVersionKeyword) == 7 && glslLength(kGlslPositionName) == 11 &&
                  glslLength(kGlslVertexSectionMarker) == 13 &&
                  glslLength(kGlslFragmentSectionMarker) == 15 && glslLength(kGlslFragmentDataName) == 14 &&
                  glslLength(kGlslFragmentColourName) == 12 && glslLength(kGlslVaryingKeyword) == 8 &&
                  glslLength(kGlslEntryName) == 4,
              "the names and markers keep their lengths");
// A change to one of these texts needs its number changed here too. The insertion code measures
// the texts itself and does not use these numbers.
static_assert(glslLength(kStepAFogDepth) == 31 && glslLength(kOutputsExp2) == 147 &&
                  glslLength(kOutputsExp2Room) == 247 && glslLength(kWrapTemporaryDeclaration) == 28 &&
                  glslLength(kWrapTemporaryName) == 15 && glslLength(kWrapRoomHead) == 3 &&
                  glslLength(kWrapRoomTail) == 60 && glslLength(kWrapHead) == 88 &&
                  glslLength(kWrapTail) == 20 && glslLength(kGlslElementZeroSubscript) == 3,
              "the inserted texts keep their lengths");

// Covers the space and the codes 9 to 13, which include both line breaks. Unlike std::isspace it
// does not depend on the locale and accepts negative char values, such as the bytes of UTF-8 text.
bool glslIsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool glslIsLineBreak(char c) {
    return c == '\r' || c == '\n';
}

// A negative start yields -1, so the result of a failed search can be passed straight into the
// next one and checked once at the end. The cast to int32_t fits because String::kMaxLength is
// below the int32_t maximum.
int32_t glslFind(const String& source, const char* text, int32_t from) {
    if (from < 0) {
        return -1;
    }
    const size_t found = source.find(std::string_view(text), static_cast<size_t>(from));
    return found == String::npos ? -1 : static_cast<int32_t>(found);
}

int32_t glslSize(const String& source) {
    return static_cast<int32_t>(source.size());
}

// Text from position onwards moves back by the inserted length, so the caller has to adjust or
// recompute offsets it still holds there.
void glslInsert(String& source, int32_t position, const char* text) {
    source.insert(static_cast<size_t>(position), std::string_view(text));
}

// Inserts the version's preamble after the leading directives of the part that starts at position; the
// position after the preamble.
int32_t glslInsertPreamble(String& source, int32_t position, const char* below150, const char* from150) {
    // The version is read from the same start as the directives, so in a combined source it is the
    // section's own #version that counts. Without one the version is 0 and the older syntax is
    // chosen.
    const int32_t version = glslVersionOf(position, source);
    const int32_t place = skipLeadingDirectives(position, source);
    const char* preamble = version > 149 ? from150 : below150;
    glslInsert(source, place, preamble);
    // Searches that continue from here skip the inserted declarations.
    return place + static_cast<int32_t>(glslLength(preamble));
}

} // namespace

// ---- scanning ----

int32_t skipLeadingDirectives(int32_t position, const String& source) {
    const int32_t size = glslSize(source);
    // Each round skips white space and then one line starting with '#'. For "#version 150\nvoid
    // main" the result is 13, the 'v' of void. Inserting there keeps #version ahead of other code,
    // as GLSL requires. A comment ends the scan like any other text, and a source of directives
    // alone gives its size.
    for (;;) {
        while (position < size && glslIsSpace(source[position])) {
            ++position;
        }
        if (position >= size || source[position] != '#') {
            return position;
        }
        // Stops on the line break itself, which the white space loop then consumes. The '#'
        // guarantees that each round advances.
        while (position < size && !glslIsLineBreak(source[position])) {
            ++position;
        }
    }
}

int32_t glslVersionOf(int32_t position, const String& source) {
    const int32_t size = glslSize(source);
    // Only the first directive is examined: "#version 300 es" gives 300 and "# version 100" gives
    // 100, while a source that starts with another directive or with code gives 0.
    while (position < size && glslIsSpace(source[position])) {
        ++position;
    }
    if (position >= size || source[position] != '#') {
        return 0;
    }
    ++position;
    while (position < size && glslIsSpace(source[position])) {
        ++position;
    }
    const auto keywordLength = static_cast<int32_t>(glslLength(kGlslVersionKeyword));
    // The length is checked first, so a source that ends within the keyword counts as having no
    // version.
    if (size - position < keywordLength ||
        source.compareRange(static_cast<size_t>(position), static_cast<size_t>(keywordLength),
                            kGlslVersionKeyword, static_cast<size_t>(keywordLength)) != 0) {
        return 0;
    }
    position += keywordLength;
    while (position < size && glslIsSpace(source[position])) {
        ++position;
    }
    // The source is NUL-terminated, so the conversion stops at its end at the latest.
    return static_cast<int32_t>(std::strtol(source.c_str() + position, nullptr, 10));
}

int32_t findLineAfterText(const char* text, const String& source) {
    int32_t position = glslFind(source, text, 0);
    if (position < 0) {
        return -1;
    }
    const int32_t size = glslSize(source);
    while (position < size && !glslIsLineBreak(source[position])) {
        ++position;
    }
    if (position >= size) {
        return -1;
    }
    // Consumes a whole run of breaks, which handles "\r\n" and skips empty lines: for "#ifdef
    // VERTEX\n\nvoid" the result is 15. A marker with nothing after it counts as not found.
    while (position < size && glslIsLineBreak(source[position])) {
        ++position;
    }
    return position < size ? position : -1;
}

bool skipPastStatementEnd(int32_t& position, const String& source) {
    // For "gl_Position = p;\n}" the semicolon is at 15 and position becomes 17, the closing brace,
    // so an insertion lands on a line of its own. Without a semicolon position stays unchanged.
    const int32_t end = glslFind(source, ";", position);
    if (end < 0) {
        return false;
    }
    position = end + 1;
    const int32_t size = glslSize(source);
    while (position < size && glslIsLineBreak(source[position])) {
        ++position;
    }
    // False when the source ends here, since a statement inside a function must at least be
    // followed by its closing brace. Position has already been moved in that case.
    return position < size;
}

void replaceAllFrom(String& source, const char* oldText, const char* newText, int32_t position) {
    const size_t oldLength = glslLength(oldText);
    const size_t newLength = glslLength(newText);
    if (oldLength == 0) {
        return;
    }
    // The search resumes behind the new text, so the loop ends even if newText contains oldText.
    for (int32_t found = glslFind(source, oldText, position); found >= 0;
         found = glslFind(source, oldText, found + static_cast<int32_t>(newLength))) {
        source.replace(static_cast<size_t>(found), oldLength, std::string_view(newText, newLength));
    }
}

bool hasRoomForTwoInterpolants(const String& source, int32_t interpolantLimit) {
    int32_t count = 0;
    for (int32_t found = glslFind(source, kGlslVaryingKeyword, 0); found >= 0;
         found = glslFind(source, kGlslVaryingKeyword, found + kGlslVaryingSearchStep)) {
        ++count;
    }
    // With a limit of 8, six existing declarations leave room (6 + 2) and seven do not. Each
    // declaration counts as one, whatever its type or array size.
    return interpolantLimit >= count + kGlslFogInterpolants;
}

// ---- patching ----

bool insertOutputDeclarations(String& source, int32_t outputKind, bool roomForTwo) {
    // Uses the first mention of gl_Position in the whole source, so the outputs follow the
    // statement containing that mention.
    int32_t position = glslFind(source, kGlslPositionName, 0);
    if (position < 0 || !skipPastStatementEnd(position, source)) {
        return false;
    }
    const char* outputs = nullptr;
    if (outputKind == kGlslOutputFogExp2) {
        outputs = roomForTwo ? kOutputsExp2Room : kOutputsExp2;
    } else if (outputKind == kGlslOutputFogExp) {
        outputs = roomForTwo ? kOutputsExpRoom : kOutputsExp;
    } else if (outputKind == kGlslOutputFogLinear) {
        outputs = roomForTwo ? kOutputsLinearRoom : kOutputsLinear;
    }
    // An unknown kind inserts nothing and still succeeds, provided the position statement was
    // found.
    if (outputs != nullptr) {
        glslInsert(source, position, outputs);
    }
    return true;
}

bool patchShaderSourceStepA(String& source) {
    const int32_t line = findLineAfterText(kGlslVertexSectionMarker, source);
    if (line < 0) {
        return false;
    }
    int32_t position = glslInsertPreamble(source, line, kStepAPreambleBelow150, kStepAPreambleFrom150);
    // Searching from behind the preamble keeps the match out of any text ahead of the vertex
    // section.
    position = glslFind(source, kGlslPositionName, position);
    if (position < 0 || !skipPastStatementEnd(position, source)) {
        return false;
    }
    glslInsert(source, position, kStepAFogDepth);
    return true;
}

bool patchShaderSourceStepB(String& source, int32_t outputKind) {
    const int32_t line = findLineAfterText(kGlslFragmentSectionMarker, source);
    if (line < 0) {
        return false;
    }
    // Done before the output is looked up, so the offsets found afterwards already include the
    // preamble.
    const int32_t after = glslInsertPreamble(source, line, kStepBPreambleBelow150, kStepBPreambleFrom150);
    const char* name = kGlslFragmentDataName;
    int32_t position = glslFind(source, name, after);
    if (position < 0) {
        name = kGlslFragmentColourName;
        position = glslFind(source, name, after);
    }
    if (position < 0 || !skipPastStatementEnd(position, source)) {
        return false;
    }
    const char* factor = outputKind == kGlslOutputFogExp2     ? kStepBFogExp2
                         : outputKind == kGlslOutputFogExp    ? kStepBFogExp
                         : outputKind == kGlslOutputFogLinear ? kStepBFogLinear
                                                              : nullptr;
    // Any other kind succeeds with the declarations in place but no fog statement.
    if (factor == nullptr) {
        return true;
    }
    // For gl_FragColor this builds "gl_FragColor = mix(vr_fogColour, gl_FragColor, ...)", which
    // reads the colour just written and overwrites it with the fogged one.
    String statement(kStepBFogHead);
    statement.append(name);
    statement.append(kStepBFogMiddle);
    statement.append(name);
    statement.append(factor);
    source.insert(static_cast<size_t>(position), statement.view());
    return true;
}

bool patchShaderSource(String& source, int32_t outputKind) {
    // Step B runs only if step A succeeded. It searches for its own marker afresh, so the text
    // added by step A does not disturb it. If step B fails, the edits of step A remain.
    return patchShaderSourceStepA(source) && patchShaderSourceStepB(source, outputKind);
}

bool wrapFragmentOutput(String& source, bool roomForTwo) {
    const char* output = nullptr;
    // The first name in table order wins, not the one that appears first in the source.
    for (const char* name : kGlslOutputNames) {
        if (glslFind(source, name, 0) >= 0) {
            output = name;
            break;
        }
    }
    if (output == nullptr) {
        return false;
    }
    // A missing entry name gives -1, which makes the brace search give -1 too; the condition below
    // catches both before anything is changed.
    const int32_t entry = glslFind(source, kGlslEntryName, 0);
    const int32_t brace = glslFind(source, "{", entry);
    const size_t lastBrace = source.rfind('}');
    // The final assignment goes before the character ahead of the last '}', which must lie after the
    // entry function's opening brace.
    if (entry < 0 || brace < 0 || lastBrace == String::npos || static_cast<int32_t>(lastBrace) <= brace + 1) {
        return false;
    }
    int32_t position = brace + 1;
    glslInsert(source, position, kWrapTemporaryDeclaration);
    position += static_cast<int32_t>(glslLength(kWrapTemporaryDeclaration));
    // Starts behind the declaration and runs before the final assignment is added, so that
    // assignment keeps the real output name. For example, "gl_FragColor = c;" becomes
    // "vr_outputColour = c;", and gl_FragColor is then written once at the end.
    replaceAllFrom(source, output, kWrapTemporaryName, position);
    // Searched again because the declaration and the replacements have moved the last brace.
    const size_t closing = source.rfind('}');
    String assignment(roomForTwo ? kWrapRoomHead : kWrapHead);
    assignment.append(output);
    assignment.append(roomForTwo ? kWrapRoomTail : kWrapTail);
    source.insert(closing - 1, assignment.view());
    return true;
}

bool patchProgramSources(String& vertexSource, String& fragmentSource, int32_t outputKind, bool roomForTwo) {
    const int32_t vertexVersion = glslVersionOf(0, vertexSource);
    const int32_t fragmentVersion = glslVersionOf(0, fragmentSource);
    const int32_t vertexPlace = skipLeadingDirectives(0, vertexSource);
    const int32_t fragmentPlace = skipLeadingDirectives(0, fragmentSource);
    // One version decides for both sources, the vertex one with room for two interpolants and the
    // fragment one without. The two preambles thus always use the same syntax, and out is never
    // paired with varying.
    const bool from150 = (roomForTwo ? vertexVersion : fragmentVersion) >= 150;
    glslInsert(vertexSource, vertexPlace, from150 ? kVertexPreambleFrom150 : kVertexPreambleBelow150);
    glslInsert(fragmentSource, fragmentPlace, from150 ? kFragmentPreambleFrom150 : kFragmentPreambleBelow150);
    // The fragment source is wrapped only if the vertex source could be patched, but both
    // preambles are already inserted by then.
    return insertOutputDeclarations(vertexSource, outputKind, roomForTwo) &&
           wrapFragmentOutput(fragmentSource, roomForTwo);
}

// ---- names and messages ----

bool isArrayUniformName(const char* name, size_t length, int32_t reportedSize, bool& hasElementZeroSuffix) {
    const size_t suffixLength = glslLength(kGlslElementZeroSubscript);
    // Requires at least one character ahead of the suffix, so a name that is only the subscript
    // does not count. The flag is set on every call, even when the size alone already decides.
    hasElementZeroSuffix =
        name != nullptr && length > suffixLength &&
        std::memcmp(name + length - suffixLength, kGlslElementZeroSubscript, suffixLength) == 0;
    // An array of one element reports size 1, so only the suffix tells it from a plain uniform.
    return reportedSize > 1 || hasElementZeroSuffix;
}

void recordShaderMessage(const char* text, int32_t kind, DynamicArray<GlslCompilerMessage>& messages) {
    // The kind indexes the prefix table directly, so the kind constants and the table must keep
    // the same order.
    if (kind < kGlslMessageError || kind > kGlslMessageNote) {
        return;
    }
    GlslCompilerMessage message;
    message.kind = kind;
    message.text = kGlslMessagePrefixes[kind];
    message.text.append(text != nullptr ? text : "");
    // The line is the number behind the first opening parenthesis: "0(12) : error" gives 12.
    // Notes, and texts without such a pair in that order, leave the line at its initial value.
    if (kind != kGlslMessageNote && text != nullptr) {
        const char* open = std::strchr(text, '(');
        const char* close = std::strchr(text, ')');
        if (open != nullptr && close != nullptr && close > open) {
            message.line = static_cast<int32_t>(std::strtol(open + 1, nullptr, 10));
        }
    }
    messages.pushBack(std::move(message));
}

} // namespace vireo
