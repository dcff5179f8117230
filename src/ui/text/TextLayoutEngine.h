#pragma once
// The text layout engine: a UTF-16 text and its settings become glyph quads (four TextVertex records per
// character position, empty for invisible characters), two triangles per visible quad in the index list of
// the character's material, a caret position before every character and after the last, each character's
// advance, and the list of lines. Markup runs are applied through the format stack; words wrap at the
// available width, lines are aligned, positions snap to whole pixels when asked, and placing stops when
// lines no longer fit the available height (unless overflow is allowed).
//
// An engine is short-lived: set up, prepared, laid out, read out and destroyed for each layout.

#include "core/containers/DynamicArray.h"
#include "math/Rect.h"
#include "math/Vector.h"
#include "ui/fonts/TextFormatStack.h"
#include "ui/gui/Utf16Text.h"

#include <cstdint>

namespace vireo {

class FontAsset;
class Mesh;

// At most this many characters are placed, so that 4 x 16382 + 4 vertices fit 16-bit indices.
inline constexpr int32_t kTextMaxCharacters = 16382;
// The number of material index lists.
inline constexpr int32_t kTextMaterialCount = 8;
// The rounding constant: also the centring factor of line alignment, anchors and bounds.
inline constexpr float kTextRounding = 0.5f;
// Subtracted from a negative value before it is truncated to an integer size.
inline constexpr float kTextNegativeRounding = 0.5f;
// k of the dynamic fonts' baseline shift: a line of the base height is not moved.
inline constexpr float kTextBaselineShiftOffset = 1.0f;
// The advance of a space when the font has none.
inline constexpr float kTextSpaceFallback = 4.0f;
// Subtracted from the total height in the bounds.
inline constexpr float kTextBoundsHeightOffset = 0.0f;
// The sign of new vertices' normal and tangent w.
inline constexpr float kTextVertexNormalSign = -1.0f;

struct TextVertex {
    Vector3 position{0.0f, 0.0f, 0.0f};
    Vector3 normal{0.0f, 0.0f, kTextVertexNormalSign};
    uint32_t color = 0xFFFFFFFFu;
    Vector2 uv0{0.0f, 0.0f};
    Vector2 uv1{0.0f, 0.0f};
    Vector4 tangent{1.0f, 0.0f, 0.0f, kTextVertexNormalSign};
};

// What the layout keeps of a vertex: the fields it sets, in the order and size of the text mesh's
// interleaved vertex (every other field of a TextVertex is the same for all vertices).
struct TextMeshVertex {
    Vector3 position;
    uint32_t color;
    Vector2 uv0;
};
static_assert(sizeof(TextMeshVertex) == 24, "a text mesh vertex is 24 bytes");

struct TextLine {
    int32_t firstCharacter;
    float height;
};

struct TextLayoutSettings {
    const FontAsset* font = nullptr;
    uint32_t color = 0xFFFFFFFFu;
    int32_t requestedSize = 0;
    float runSizeFactor = 1.0f;
    // A width of 0 or less: no wrapping.
    float availableWidth = 0.0f;
    float availableHeight = 0.0f;
    bool markupEnabled = true;
    int32_t style = 0;
    float lineSpacingFactor = 1.0f;
    int32_t alignment = 0;
    int32_t tabSize = 4;
    bool snapToPixels = true;
    float sizeScale = 1.0f;
    bool deviceColorOrder = false;
    bool allowOverflow = false;
};

class TextLayoutEngine {
public:
    TextLayoutEngine() = default;
    TextLayoutEngine(const TextLayoutEngine&) = delete;
    TextLayoutEngine& operator=(const TextLayoutEngine&) = delete;
    ~TextLayoutEngine();

    // Stores the settings and a copy of the text; vertices go to the caller's array (written whole when
    // prepare stops and when the layout ends).
    void setUp(const Utf16Text& text, const TextLayoutSettings& settings, DynamicArray<TextVertex>& vertices);
    // The same without the caller's array: the vertices go only to the mesh (uploadMesh).
    void setUp(const Utf16Text& text, const TextLayoutSettings& settings);
    // The same, the vertices written straight into target's vertex block when its layout is the layout's
    // own vertex (prepare sizes it), so that uploadMesh(target) copies none; target outlives the upload.
    void setUp(const Utf16Text& text, const TextLayoutSettings& settings, Mesh& target);
    // Markup, glyph requests, metrics and array sizes; whether one line of the base height fits.
    bool prepare();
    // Places every character; the fits flag.
    bool layout();
    // The laid-out block, relative to the anchor origin.
    Rect bounds() const;
    // floor(value + r) when snapping, else value.
    float snap(float value) const;

    // The mesh (position, colour, uv0; one sub-mesh per material list in use) and bounds of the layout.
    void uploadMesh(Mesh& mesh) const;

    const DynamicArray<Vector2>& getCaretPositions() const { return carets; }
    // Caret positions written by the layout (all of them, unless it stopped early).
    int32_t getWrittenCaretCount() const { return writtenCarets; }
    const DynamicArray<float>& getAdvances() const { return advances; }
    const DynamicArray<TextLine>& getLines() const { return lines; }
    const DynamicArray<uint16_t>& getIndices(int32_t material) const { return indices[material]; }
    int32_t getSubMeshCount() const { return subMeshCount; }
    int32_t getVertexCount() const { return vertexCount; }
    int32_t getPlacedLength() const { return placedLength; }
    float getCurrentLineHeight() const { return lineHeight; }
    const DynamicArray<TextFormatRun>& getRuns() const { return runs; }

private:
    uint16_t characterAt(int32_t index) const;
    void applyFormatRuns(int32_t& i);
    void placeQuadRun(const TextFormatRun& run, int32_t i);
    bool placeCharacter(uint32_t c, int32_t i);
    void placeSpace(int32_t i);
    bool placeTab(int32_t i);
    bool breakLine(int32_t i);
    bool wrapBefore(int32_t i, float advance);
    bool placeCharacters();
    void writeEmptyQuad(int32_t i);
    void writeCallerVertices();
    void sizeVertexStore(size_t count);
    void moveVertexStoreOutOfMesh(uint32_t count) const;
    void fillUnwrittenVertices();
    void alignLine(float width, int32_t first, int32_t count);
    void moveCharacters(int32_t first, int32_t last, float dx, float dy);
    void pushLine(int32_t first, float height);
    // The baseline shift of a line of this height (the last one found kept for the lines after it).
    float lineBaselineShift(float height);
    float findBaselineShift(float height) const;
    // The line height of a size, the last one found kept for the characters after it.
    float lineHeightFor(int32_t size) {
        return lastLineHeightKnown && size == lastLineHeightSize ? lastLineHeight : findLineHeight(size);
    }
    float findLineHeight(int32_t size);
    struct PlainWalk;
    // True when the characters from here on can take the walk of plain characters.
    bool plainWalkServes() const;
    int32_t placePlainCharacters(int32_t i);
    void pushQuadIndices(int32_t material, int32_t quad);
    void findQuadRange(int32_t material);
    void writeMeshVertices(Mesh& mesh, uint32_t count) const;
    void writeMeshIndices(Mesh& mesh, uint32_t count) const;
    void writeSubMeshBounds(Mesh& mesh) const;
    float maxLineHeight(int32_t first, int32_t last) const;
    uint32_t deviceColor(uint32_t color) const;
    void dropCharacterIndices(int32_t i);

    Utf16Text text;
    TextLayoutSettings settings;
    // The caller's array, or null; the layout's own vertices, one for each of the caller's: storeSize of
    // them at store, in meshVertices or in the target mesh's vertex block (storeInMesh). An upload that
    // shrinks the target's block moves them out first, so they stay readable after it (hence mutable).
    DynamicArray<TextVertex>* vertices = nullptr;
    Mesh* targetMesh = nullptr;
    mutable DynamicArray<TextMeshVertex> meshVertices;
    mutable TextMeshVertex* store = nullptr;
    mutable size_t storeSize = 0;
    mutable bool storeInMesh = false;
    DynamicArray<TextFormatRun> runs;
    size_t nextRun = 0;
    TextFormatStack* stack = nullptr;
    int32_t baseSize = 0;

    DynamicArray<uint16_t> indices[kTextMaterialCount];
    // The lowest and highest quad each list draws (-1 and -1 for an empty list), so that the mesh is given
    // each sub-mesh's vertex range without a walk over its indices.
    int32_t quadLowest[kTextMaterialCount] = {};
    int32_t quadHighest[kTextMaterialCount] = {};
    DynamicArray<Vector2> carets;
    DynamicArray<float> advances;
    DynamicArray<TextLine> lines;
    DynamicArray<float> characterLineHeights;
    int32_t writtenCarets = 0;
    int32_t vertexCount = 0;
    // The vertices before this one have been written (the others are new vertices once the layout ends).
    int32_t vertexWriteEnd = 0;

    Vector3 pen{0.0f, 0.0f, 0.0f};
    int32_t lineStart = 0;
    int32_t breakAt = 0;
    float whitespaceStartX = 0.0f;
    float whitespaceEndX = 0.0f;
    float whitespaceWidth = 0.0f;
    int32_t whitespaceCount = 0;
    float widthSinceBreak = 0.0f;
    float lineWidth = 0.0f;
    float lineHeight = 0.0f;
    float widest = 0.0f;
    float tabPixels = 0.0f;
    float baseLineHeight = 0.0f;
    int32_t previous = -1;
    int32_t subMeshCount = 1;
    int32_t placedLength = 0;
    bool fits = true;
    // Vertex colours go to the device with red and blue swapped (asked for, and the device takes them so).
    bool swapColors = false;
    // The line height of the size asked for last, as most characters ask for the size before them.
    int32_t lastLineHeightSize = 0;
    float lastLineHeight = 0.0f;
    bool lastLineHeightKnown = false;
    float lastBaselineShiftHeight = 0.0f;
    float lastBaselineShift = 0.0f;
    bool lastBaselineShiftKnown = false;
};

} // namespace vireo
