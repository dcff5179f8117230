#pragma once
// Turns faces whose corners refer separately into a position, a texture-coordinate and a colour array (as
// exported meshes often are) into an indexed mesh: identical attribute values are welded, degenerate faces
// skipped, face and smoothing-group vertex normals computed on request, faces grouped by material and
// smoothing group, and one output vertex emitted per distinct (position, texture coordinate, colour)
// reference inside each group.

#include "physics-sdk/foundation/PhysicsArrays.h"

#include <cstdint>

namespace vireo::physicssdk {

struct Vector3;

// Option bytes of ConsolidationInput::options.
inline constexpr uint32_t kConsolidateSkipDegenerate = 0;   // drop faces with equal corners or zero area
inline constexpr uint32_t kConsolidateTexCoords3 = 1;       // texture coordinates have three components
inline constexpr uint32_t kConsolidateNormals = 2;          // smoothing-group vertex normals
inline constexpr uint32_t kConsolidateFaceNormals = 3;      // emit the face normals
inline constexpr uint32_t kConsolidateVertexFaces = 4;      // emit each vertex's contributing faces
inline constexpr uint32_t kConsolidateIndexedPositions = 5; // welded positions plus an index per vertex
inline constexpr uint32_t kConsolidateIndexedTexCoords = 6;
inline constexpr uint32_t kConsolidateIndexedColours = 7;
inline constexpr uint32_t kConsolidateRestartNumbering = 8; // vertex numbers restart at 0 in each group
inline constexpr uint32_t kConsolidatePositionsUnique = 9;  // no position welding, no private positions
inline constexpr uint32_t kConsolidateAngleWeights = 10;    // weight face normals by the corner angle
inline constexpr uint32_t kConsolidateOptionCount = 12;     // the last byte has no effect

// An absent attribute reference.
inline constexpr uint32_t kNoAttribute = 0xFFFFFFFFu;

// Report lines of the consistency checks.
inline constexpr int32_t kConsolidatorGroupCountLine = 510;
inline constexpr int32_t kConsolidatorFaceTotalLine = 556;
inline constexpr int32_t kConsolidatorNotACornerLine = 1295;
inline constexpr int32_t kConsolidatorVertexMapLine = 1417;

struct ConsolidationInput {
    uint32_t positionCount = 0;
    uint32_t faceCount = 0;
    uint32_t texCoordCount = 0;
    uint32_t colourCount = 0;
    const Vector3* positions = nullptr;
    const float* texCoords = nullptr; // three floats each
    const Vector3* colours = nullptr;
    uint8_t options[kConsolidateOptionCount] = {};
};

struct ConsolidationFace {
    uint32_t faceId = 0;
    uint32_t material = 0;
    uint32_t smoothingMask = 0;
    const uint32_t* positions = nullptr; // three references each, or null
    const uint32_t* texCoords = nullptr;
    const uint32_t* colours = nullptr;
    uint8_t reverse = 0; // corners taken as 2, 1, 0
};

// Five words per group.
struct ConsolidationGroup {
    uint32_t material;
    uint32_t smoothingMask;
    uint32_t faceCount;
    uint32_t vertexCount;
    uint32_t reserved;
};

struct ConsolidationMaterialRange {
    uint32_t material;
    uint32_t faceCount;
    uint32_t vertexCount;
    uint32_t groupCount;
};

// The outputs; the arrays stay owned by the consolidator. Arrays a build did not ask for are null.
struct ConsolidationResult {
    const uint32_t* triangles = nullptr; // three output vertices per face, in output order
    const uint32_t* facesPerGroup = nullptr;
    const Vector3* faceNormals = nullptr; // in output face order
    const ConsolidationGroup* groups = nullptr;
    const uint32_t* positionIndices = nullptr;
    const Vector3* positions = nullptr;
    const uint32_t* texCoordIndices = nullptr;
    const float* texCoords = nullptr; // indexed: three floats per entry; else texCoordComponents per vertex
    uint32_t texCoordComponents = 2;
    const uint32_t* colourIndices = nullptr;
    const Vector3* colours = nullptr;
    const Vector3* vertexNormals = nullptr;
    const uint32_t* vertexFaces = nullptr; // per output vertex: a count, then faces in output order
    const ConsolidationMaterialRange* materialRanges = nullptr;
    uint32_t materialRangeCount = 0;
    uint32_t faceCount = 0;
    uint32_t faceCapacity = 0;
    uint32_t vertexCount = 0;
    uint32_t groupCount = 0;
    uint32_t positionCount = 0;
    uint32_t texCoordCount = 0;
    uint32_t colourCount = 0;
    uint32_t vertexFaceListCount = 0;
    const uint32_t* faceRemap = nullptr; // output face to the caller's face id; null for the identity
};

class MeshConsolidator {
public:
    MeshConsolidator();
    ~MeshConsolidator();
    MeshConsolidator(const MeshConsolidator&) = delete;
    MeshConsolidator& operator=(const MeshConsolidator&) = delete;

    // Copies the options and the attribute arrays (zeros for a null array) and makes room for faceCount
    // faces. False for no faces or a failed allocation.
    bool init(const ConsolidationInput& input);
    // False when the table is full or the face id exceeds the capacity; a skipped degenerate face answers
    // true. A reference past its array becomes 0 (absent when the array is empty).
    bool addFace(const ConsolidationFace& face);
    bool build(ConsolidationResult& result);
    // Frees the working arrays; the outputs stay.
    void release();

    struct FaceRecord {
        uint32_t outputVertices[3];
        uint32_t references[3];
        uint32_t material;
        uint32_t smoothingMask;
        float normal[3];
        uint32_t faceId;
    };
    struct VertexReference {
        uint32_t position;
        uint32_t texCoord;
        uint32_t colour;
    };

private:
    enum Attribute { kPositions = 0, kTexCoords = 1, kColours = 2 };

    bool option(uint32_t which) const { return m_options[which] != 0; }
    uint32_t& referenceOf(VertexReference& r, Attribute kind) {
        return kind == kPositions ? r.position : kind == kTexCoords ? r.texCoord : r.colour;
    }
    Vector3 position(uint32_t index) const;
    bool weldAttributes(Attribute kind);
    void dropCollapsedFaces();
    bool givePrivatePositions();
    bool reduceReferences();
    bool computeFaceNormals();
    bool emitGroups();
    bool emitGroup(uint32_t begin, uint32_t end, const uint32_t* order, uint32_t& nextVertex);
    void emitVertex(const VertexReference& reference, uint32_t smoothingMask);
    Vector3 vertexNormal(uint32_t positionIndex, uint32_t smoothingMask);
    bool finish(ConsolidationResult& result);
    void push(GrowableArray& array, uint32_t word);
    void pushVector(GrowableArray& array, const Vector3& v);
    void freeOutputs();

    uint8_t m_options[kConsolidateOptionCount] = {};
    GrowableArray m_attributes[3]; // three words per entry
    FaceRecord* m_faces = nullptr;
    VertexReference* m_references = nullptr; // three per face
    uint32_t m_faceCapacity = 0;
    uint32_t m_faceCount = 0;
    uint32_t* m_faceOrder = nullptr;
    VertexReference* m_uniqueReferences = nullptr;
    uint32_t m_uniqueReferenceCount = 0;
    // Per position: the faces using it (offsets into m_positionFaces, one more than the positions).
    uint32_t* m_positionFaceStarts = nullptr;
    uint32_t* m_positionFaces = nullptr;
    bool m_failed = false;

    GrowableArray m_triangles;
    GrowableArray m_facesPerGroup;
    GrowableArray m_faceNormals;
    GrowableArray m_groups;
    GrowableArray m_positionIndices;
    GrowableArray m_positions;
    GrowableArray m_texCoordIndices;
    GrowableArray m_texCoords;
    GrowableArray m_colourIndices;
    GrowableArray m_colours;
    GrowableArray m_vertexNormals;
    GrowableArray m_vertexFaces;
    GrowableArray m_materialRanges;
    GrowableArray m_faceRemap;
    uint32_t m_vertexCount = 0;
    uint32_t m_groupCount = 0;
    uint32_t m_vertexFaceListCount = 0;
};

} // namespace vireo::physicssdk
