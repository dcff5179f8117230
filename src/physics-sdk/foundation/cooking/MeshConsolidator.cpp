/*
 * Turns added triangles with separate position, texture coordinate and colour indices into one
 * indexed mesh, grouped by material and smoothing mask. init copies the attribute arrays, addFace
 * records faces, and build welds equal attribute values, merges identical corner triples, computes
 * normals where asked and emits the groups. The calls must come in that order, since each step
 * rewrites the indices that the next one reads. Append failures collect in m_failed, which is
 * tested between phases. The result holds pointers into the consolidator's own output arrays, so
 * it lasts only until the next init, build or destruction.
 */
#include "physics-sdk/foundation/cooking/MeshConsolidator.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/foundation/cooking/RadixSorter.h"
#include "physics-sdk/foundation/cooking/TripleReducer.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace vireo::physicssdk {

namespace {

// Allocation flags of the consolidator's own arrays.
constexpr uint32_t kConsolidatorFlags = 0;

// A count of 0 still requests one element, so callers can read a null answer as a failed
// allocation and never as an empty array.
template <typename T> T* consolidatorAllocate(size_t count, uint32_t flags) {
    return static_cast<T*>(allocateScratch(sizeof(T) * (count == 0 ? 1 : count), flags));
}

// Clears the caller's pointer as well, so that release and build can run repeatedly over the same
// members without freeing anything twice.
template <typename T> void consolidatorFree(T*& pointer) {
    freeScratch(pointer);
    pointer = nullptr;
}

// Copies the bytes instead of casting the pointer: the words are stored as uint32_t, and reading
// them through a Vector3 pointer would break the aliasing rules.
Vector3 consolidatorVector(const uint32_t* words) {
    Vector3 v;
    std::memcpy(&v, words, sizeof(Vector3));
    return v;
}

// Keeps the exact bit pattern of the float; no numeric conversion takes place.
uint32_t consolidatorWord(float f) {
    uint32_t w;
    std::memcpy(&w, &f, sizeof(w));
    return w;
}

// Replaces the array's words with count words from source.
bool consolidatorAssign(GrowableArray& array, const uint32_t* source, uint32_t count) {
    // The old contents go before the copy, so source must not point into this same array. On a
    // failed allocation the old words are lost too.
    array.reset();
    if (count == 0) {
        return true;
    }
    if (!array.allocateExact(count)) {
        return false;
    }
    std::memcpy(array.data, source, sizeof(uint32_t) * count);
    array.count = count;
    return true;
}

// An empty array is answered as null, so users of a result test the pointer to learn whether an
// output was produced. The array keeps ownership.
template <typename T> const T* consolidatorView(const GrowableArray& array) {
    return array.count != 0 ? reinterpret_cast<const T*>(array.data) : nullptr;
}

} // namespace

// These defaults hold only until init, which overwrites the whole option table with the input's.
MeshConsolidator::MeshConsolidator() {
    m_options[kConsolidateSkipDegenerate] = 1;
    m_options[kConsolidateIndexedPositions] = 1;
}

MeshConsolidator::~MeshConsolidator() {
    release();
    freeOutputs();
}

// Frees the copied input and the working arrays but not the outputs, so the pointers of an earlier
// result survive this call. m_faceCount is left alone; init resets it itself.
void MeshConsolidator::release() {
    for (GrowableArray& a : m_attributes) {
        a.reset();
    }
    consolidatorFree(m_faces);
    consolidatorFree(m_references);
    consolidatorFree(m_faceOrder);
    consolidatorFree(m_uniqueReferences);
    consolidatorFree(m_positionFaceStarts);
    consolidatorFree(m_positionFaces);
    m_uniqueReferenceCount = 0;
}

// Ends the life of every pointer handed out through a ConsolidationResult, as all of them point
// into these arrays.
void MeshConsolidator::freeOutputs() {
    for (GrowableArray* a : {&m_triangles, &m_facesPerGroup, &m_faceNormals, &m_groups, &m_positionIndices,
                             &m_positions, &m_texCoordIndices, &m_texCoords, &m_colourIndices, &m_colours,
                             &m_vertexNormals, &m_vertexFaces, &m_materialRanges, &m_faceRemap}) {
        a->reset();
    }
    m_vertexCount = m_groupCount = m_vertexFaceListCount = 0;
}

// Read by copy: the storage holds 32-bit words.
Vector3 MeshConsolidator::position(uint32_t index) const {
    const GrowableArray& positions = m_attributes[kPositions];
    // A missing or out-of-range index reads as the origin. The index is widened before multiplying
    // so that 3 * index does not wrap in 32 bits.
    if (index == kNoAttribute || 3 * static_cast<size_t>(index) + 3 > positions.count) {
        return Vector3{0.0f, 0.0f, 0.0f};
    }
    return consolidatorVector(positions.data + 3 * static_cast<size_t>(index));
}

// A failed append is recognised by the unchanged count. m_failed stays set until the next build,
// which lets the emitting code push freely and test once at the end of a phase.
void MeshConsolidator::push(GrowableArray& array, uint32_t word) {
    const uint32_t before = array.count;
    array.pushBack(word);
    m_failed = m_failed || array.count == before;
}

void MeshConsolidator::pushVector(GrowableArray& array, const Vector3& v) {
    push(array, consolidatorWord(v.x));
    push(array, consolidatorWord(v.y));
    push(array, consolidatorWord(v.z));
}

// ---- input ----

bool MeshConsolidator::init(const ConsolidationInput& input) {
    release();
    freeOutputs();
    // Both counts are zeroed before anything can fail. The capacity is set again only on the last
    // step, so after a failed init addFace refuses every face.
    m_faceCount = m_faceCapacity = 0;
    if (input.faceCount == 0) {
        return false;
    }
    std::memcpy(m_options, input.options, sizeof(m_options));
    const uint32_t counts[3] = {input.positionCount, input.texCoordCount, input.colourCount};
    const float* sources[3] = {reinterpret_cast<const float*>(input.positions), input.texCoords,
                               reinterpret_cast<const float*>(input.colours)};
    for (int kind = 0; kind < 3; ++kind) {
        const size_t words = 3 * static_cast<size_t>(counts[kind]);
        if (words == 0) {
            continue;
        }
        // Array counts are 32-bit, so the word total must fit: 1431655765 entries give exactly
        // 4294967295 words and pass, one entry more is refused.
        if (words > 0xFFFFFFFFu || !m_attributes[kind].allocateExact(static_cast<uint32_t>(words))) {
            return false;
        }
        // A count without a source array is accepted and gives that many zero entries, which keeps
        // the indices into them valid.
        if (sources[kind] != nullptr) {
            std::memcpy(m_attributes[kind].data, sources[kind], sizeof(uint32_t) * words);
        } else {
            std::memset(m_attributes[kind].data, 0, sizeof(uint32_t) * words);
        }
        m_attributes[kind].count = static_cast<uint32_t>(words);
    }
    // With two-component coordinates the third word is cleared, because welding compares whole
    // triples and leftover third values would keep otherwise equal coordinates apart.
    if (!option(kConsolidateTexCoords3)) {
        for (uint32_t i = 2; i < m_attributes[kTexCoords].count; i += 3) {
            m_attributes[kTexCoords].data[i] = 0;
        }
    }
    m_faces = consolidatorAllocate<FaceRecord>(input.faceCount, kConsolidatorFlags);
    m_references =
        consolidatorAllocate<VertexReference>(3 * static_cast<size_t>(input.faceCount), kConsolidatorFlags);
    if (m_faces == nullptr || m_references == nullptr) {
        return false;
    }
    m_faceCapacity = input.faceCount;
    return true;
}

// Answers false only when the face cannot be taken: no successful init, no room left, or an id
// above the capacity. A skipped degenerate face answers true, so the stored face count can be
// lower than the number of successful calls.
bool MeshConsolidator::addFace(const ConsolidationFace& face) {
    if (m_faces == nullptr || m_faceCount >= m_faceCapacity || face.faceId > m_faceCapacity) {
        return false;
    }
    VertexReference corners[3];
    const uint32_t* lists[3] = {face.positions, face.texCoords, face.colours};
    for (uint32_t k = 0; k < 3; ++k) {
        // Reversing reads the corners as 2, 1, 0, which flips the winding. All three attribute
        // lists use the same order, so each corner keeps its own texture coordinate and colour.
        const uint32_t from = face.reverse != 0 ? 2 - k : k;
        for (int kind = 0; kind < 3; ++kind) {
            uint32_t r = lists[kind] != nullptr ? lists[kind][from] : kNoAttribute;
            const uint32_t entries = m_attributes[kind].count / 3;
            // An index past the end is redirected to entry 0 instead of failing the face. Later
            // code can therefore index the attribute arrays with any reference other than
            // kNoAttribute.
            if (r != kNoAttribute && r >= entries) {
                r = entries != 0 ? 0 : kNoAttribute; // an empty array has no entry 0 to fall back on
            }
            referenceOf(corners[k], static_cast<Attribute>(kind)) = r;
        }
    }
    // Two tests: repeated position indices first, then a zero cross product, which catches
    // distinct indices whose points coincide or lie on one line. A face with no position list has
    // three equal kNoAttribute corners and is dropped by the first.
    if (option(kConsolidateSkipDegenerate)) {
        const uint32_t p0 = corners[0].position, p1 = corners[1].position, p2 = corners[2].position;
        if (p0 == p1 || p0 == p2 || p1 == p2) {
            return true;
        }
        Vector3 a, b, n;
        position(p1).subtractInto(a, position(p0));
        position(p2).subtractInto(b, position(p0));
        a.crossInto(n, b);
        if (n.isZero()) {
            return true;
        }
    }
    FaceRecord& record = m_faces[m_faceCount];
    for (uint32_t k = 0; k < 3; ++k) {
        record.outputVertices[k] = kNoAttribute;
        // Until reduceReferences runs, face f owns the three slots from 3 * f in m_references.
        // Welding and the later remapping both rely on this dense layout.
        record.references[k] = 3 * m_faceCount + k;
        m_references[3 * m_faceCount + k] = corners[k];
        record.normal[k] = 0.0f;
    }
    record.material = face.material;
    record.smoothingMask = face.smoothingMask;
    record.faceId = face.faceId;
    ++m_faceCount;
    return true;
}

// ---- welding ----

bool MeshConsolidator::weldAttributes(Attribute kind) {
    // Works in two stages: first unused entries are squeezed out, then entries with equal values
    // are merged. After each stage the corner references of this kind are rewritten to the new
    // numbering.
    GrowableArray& values = m_attributes[kind];
    const uint32_t entries = values.count / 3;
    if (entries == 0) {
        return true;
    }
    auto* renumber = consolidatorAllocate<uint32_t>(entries, kScratchFlagsCallScratch);
    if (renumber == nullptr) {
        return false;
    }
    // All bits set marks an entry as unused; the loop below puts 0 on every entry that some corner
    // refers to.
    std::memset(renumber, 0xFF, sizeof(uint32_t) * entries);
    for (uint32_t i = 0; i < 3 * m_faceCount; ++i) {
        const uint32_t r = referenceOf(m_references[i], kind);
        if (r != kNoAttribute) {
            renumber[r] = 0;
        }
    }
    uint32_t used = 0;
    // Used entries move down in order. With 4 entries of which 1 and 3 are used, entry 1 goes to
    // slot 0 and entry 3 to slot 1. used never passes e, so no unread entry is overwritten;
    // memmove covers the case where both are the same slot.
    for (uint32_t e = 0; e < entries; ++e) {
        if (renumber[e] == 0) {
            std::memmove(values.data + 3 * static_cast<size_t>(used),
                         values.data + 3 * static_cast<size_t>(e), 3 * sizeof(uint32_t));
            renumber[e] = used++;
        }
    }
    values.count = 3 * used;
    for (uint32_t i = 0; i < 3 * m_faceCount; ++i) {
        uint32_t& r = referenceOf(m_references[i], kind);
        if (r != kNoAttribute) {
            r = renumber[r];
        }
    }
    freeScratch(renumber);
    if (used == 0) {
        return true;
    }
    TripleReducer reducer;
    reducer.init(values.data, used);
    TripleReducerResult reduced;
    if (!reducer.reduce(&reduced)) {
        return false;
    }
    // No two values were equal, so the compacted array and its references already stand and no
    // corners can have collapsed.
    if (reduced.uniqueCount == used) {
        return true;
    }
    for (uint32_t i = 0; i < 3 * m_faceCount; ++i) {
        uint32_t& r = referenceOf(m_references[i], kind);
        if (r != kNoAttribute) {
            r = reduced.remap[r];
        }
    }
    if (!consolidatorAssign(values, reduced.uniqueRecords, 3 * reduced.uniqueCount)) {
        return false;
    }
    // Only merged positions can flatten a triangle; corners sharing a texture coordinate or colour
    // are ordinary.
    if (kind == kPositions) {
        dropCollapsedFaces();
    }
    return true;
}

// Faces whose corners welded onto one another are dropped; the others move down with their references.
void MeshConsolidator::dropCollapsedFaces() {
    // If face 1 of three collapses, face 2 moves to slot 1 and its corners to reference slots 3 to
    // 5. The references are renumbered for kept faces to restore the rule that face f owns the
    // slots from 3 * f.
    uint32_t kept = 0;
    for (uint32_t f = 0; f < m_faceCount; ++f) {
        const VertexReference* r = m_references + 3 * static_cast<size_t>(f);
        if (r[0].position == r[1].position || r[0].position == r[2].position ||
            r[1].position == r[2].position) {
            continue;
        }
        if (kept != f) {
            m_faces[kept] = m_faces[f];
            std::memcpy(m_references + 3 * static_cast<size_t>(kept), r, 3 * sizeof(VertexReference));
        }
        for (uint32_t k = 0; k < 3; ++k) {
            m_faces[kept].references[k] = 3 * kept + k;
        }
        ++kept;
    }
    m_faceCount = kept;
}

// Faces of smoothing group 0 shade flat: their corners get positions of their own.
bool MeshConsolidator::givePrivatePositions() {
    GrowableArray& positions = m_attributes[kPositions];
    for (uint32_t f = 0; f < m_faceCount; ++f) {
        FaceRecord& face = m_faces[f];
        if (face.smoothingMask != 0) {
            continue;
        }
        // All bits set makes the face pass the shared-bit test in vertexNormal, which a mask of 0
        // never would.
        face.smoothingMask = 0xFFFFFFFFu;
        if (option(kConsolidatePositionsUnique)) {
            continue;
        }
        for (uint32_t k = 0; k < 3; ++k) {
            uint32_t& r = m_references[3 * static_cast<size_t>(f) + k].position;
            // The value is copied out before the append, since growing the array can move its
            // storage. The new index belongs to this corner alone, so the vertex normal there is
            // built from this one face.
            const Vector3 copy = position(r);
            r = positions.count / 3;
            pushVector(positions, copy);
        }
    }
    return !m_failed;
}

bool MeshConsolidator::reduceReferences() {
    TripleReducer reducer;
    // A VertexReference is compared as three words, so corners become one only when position,
    // texture coordinate and colour indices all agree. Welding has to come first, or equal values
    // under different indices would stay separate.
    reducer.init(reinterpret_cast<const uint32_t*>(m_references), 3 * m_faceCount);
    TripleReducerResult reduced;
    if (!reducer.reduce(&reduced)) {
        return false;
    }
    m_uniqueReferences = consolidatorAllocate<VertexReference>(reduced.uniqueCount, kConsolidatorFlags);
    if (m_uniqueReferences == nullptr) {
        return false;
    }
    std::memcpy(m_uniqueReferences, reduced.uniqueRecords, sizeof(VertexReference) * reduced.uniqueCount);
    m_uniqueReferenceCount = reduced.uniqueCount;
    for (uint32_t f = 0; f < m_faceCount; ++f) {
        for (uint32_t k = 0; k < 3; ++k) {
            // From here on the face's references index m_uniqueReferences, no longer m_references.
            m_faces[f].references[k] = reduced.remap[3 * f + k];
        }
    }
    return true;
}

// Each face's unit normal, then per position the faces that use it.
bool MeshConsolidator::computeFaceNormals() {
    const uint32_t positionCount = m_attributes[kPositions].count / 3;
    for (uint32_t f = 0; f < m_faceCount; ++f) {
        FaceRecord& face = m_faces[f];
        const Vector3 p0 = position(m_uniqueReferences[face.references[0]].position);
        Vector3 a, b, n;
        position(m_uniqueReferences[face.references[1]].position).subtractInto(a, p0);
        position(m_uniqueReferences[face.references[2]].position).subtractInto(b, p0);
        a.crossInto(n, b);
        n.normalize();
        std::memcpy(face.normal, &n, sizeof(face.normal));
    }
    // One entry more than there are positions, so the faces of position p are always the range
    // from starts[p] up to starts[p + 1], the last position included.
    m_positionFaceStarts =
        consolidatorAllocate<uint32_t>(static_cast<size_t>(positionCount) + 1, kConsolidatorFlags);
    m_positionFaces =
        consolidatorAllocate<uint32_t>(3 * static_cast<size_t>(m_faceCount), kConsolidatorFlags);
    if (m_positionFaceStarts == nullptr || m_positionFaces == nullptr) {
        return false;
    }
    std::memset(m_positionFaceStarts, 0, sizeof(uint32_t) * (static_cast<size_t>(positionCount) + 1));
    // Visits each valid position of a face once, even if two corners share it, so the face is not
    // weighed twice in a vertex normal. The counting and filling passes must both go through this
    // helper, or the ranges would not match their contents.
    const auto forEachPosition = [&](uint32_t f, auto&& use) {
        uint32_t seen[3];
        uint32_t seenCount = 0;
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t p = m_uniqueReferences[m_faces[f].references[k]].position;
            bool repeated = p == kNoAttribute || p >= positionCount;
            for (uint32_t s = 0; s < seenCount; ++s) {
                repeated = repeated || seen[s] == p;
            }
            if (!repeated) {
                seen[seenCount++] = p;
                use(p);
            }
        }
    };
    for (uint32_t f = 0; f < m_faceCount; ++f) {
        // Counts go one slot to the right so that the running sum below turns them into start
        // offsets in place.
        forEachPosition(f, [&](uint32_t p) { ++m_positionFaceStarts[p + 1]; });
    }
    for (uint32_t p = 0; p < positionCount; ++p) {
        m_positionFaceStarts[p + 1] += m_positionFaceStarts[p];
    }
    for (uint32_t f = 0; f < m_faceCount; ++f) {
        // Filling uses the start offsets as write cursors, leaving each at the end of its range.
        // With 2 and 1 faces on two positions, starts {0, 2, 3} become {2, 3, 3}; the shift below
        // restores {0, 2, 3}.
        forEachPosition(f, [&](uint32_t p) { m_positionFaces[m_positionFaceStarts[p]++] = f; });
    }
    for (uint32_t p = positionCount; p > 0; --p) {
        m_positionFaceStarts[p] = m_positionFaceStarts[p - 1];
    }
    m_positionFaceStarts[0] = 0;
    return true;
}

// ---- grouping and output ----

Vector3 MeshConsolidator::vertexNormal(uint32_t positionIndex, uint32_t smoothingMask) {
    // Sums the unit normals of the faces around the position that share a smoothing bit with the
    // group, then normalises the sum. Needs the tables of computeFaceNormals.
    Vector3 sum{0.0f, 0.0f, 0.0f};
    const uint32_t positionCount = m_attributes[kPositions].count / 3;
    const bool listFaces = option(kConsolidateVertexFaces);
    const uint32_t countAt = m_vertexFaces.count;
    if (listFaces) {
        // A list is a count followed by its faces. The count is pushed as 0 even for a vertex
        // without a valid position, so there is one list per call; its place is kept as an index
        // because later pushes can move the storage.
        push(m_vertexFaces, 0);
        ++m_vertexFaceListCount;
    }
    if (positionIndex == kNoAttribute || positionIndex >= positionCount) {
        return sum;
    }
    for (uint32_t i = m_positionFaceStarts[positionIndex]; i < m_positionFaceStarts[positionIndex + 1]; ++i) {
        const FaceRecord& face = m_faces[m_positionFaces[i]];
        // One common bit is enough: masks 3 and 2 smooth together, masks 1 and 2 do not.
        if ((face.smoothingMask & smoothingMask) == 0) {
            continue;
        }
        float weight = 1.0f;
        if (option(kConsolidateAngleWeights)) {
            // The value 3 means no corner found yet and also ends the search at the first match.
            uint32_t corner = 3;
            for (uint32_t k = 0; k < 3 && corner == 3; ++k) {
                corner = m_uniqueReferences[face.references[k]].position == positionIndex ? k : 3;
            }
            if (corner == 3) {
                reportInvalidOperation("a vertex's position is no corner of its face", __FILE__,
                                       kConsolidatorNotACornerLine);
                continue;
            }
            const Vector3 at = position(positionIndex);
            Vector3 e1, e2, across;
            position(m_uniqueReferences[face.references[(corner + 1) % 3]].position).subtractInto(e1, at);
            position(m_uniqueReferences[face.references[(corner + 2) % 3]].position).subtractInto(e2, at);
            e1.crossInto(across, e2);
            // The angle between the two edges at this corner. Edge lengths scale both arguments
            // alike, so they need no normalising: edges (1,0,0) and (0,2,0) give atan2(2, 0),
            // about 1.571.
            weight = atan2Float(across.length(), e1.dot(e2));
        }
        sum.set(sum.x + face.normal[0] * weight, sum.y + face.normal[1] * weight,
                sum.z + face.normal[2] * weight);
        if (listFaces) {
            push(m_vertexFaces, m_positionFaces[i]);
            ++m_vertexFaces.data[countAt];
        }
    }
    return sum.normalize();
}

void MeshConsolidator::emitVertex(const VertexReference& reference, uint32_t smoothingMask) {
    const Vector3 zero{0.0f, 0.0f, 0.0f};
    // A missing attribute is written as zeros, so the unindexed arrays keep one entry per vertex
    // and stay in step with the vertex numbers.
    const auto entry = [&](Attribute kind, uint32_t r) {
        const GrowableArray& values = m_attributes[kind];
        return r != kNoAttribute && 3 * static_cast<size_t>(r) + 3 <= values.count
                   ? consolidatorVector(values.data + 3 * static_cast<size_t>(r))
                   : zero;
    };
    if (option(kConsolidateIndexedTexCoords)) {
        push(m_texCoordIndices, reference.texCoord);
    } else {
        // Unindexed coordinates take two or three words per vertex depending on the option.
        const Vector3 tc = entry(kTexCoords, reference.texCoord);
        push(m_texCoords, consolidatorWord(tc.x));
        push(m_texCoords, consolidatorWord(tc.y));
        if (option(kConsolidateTexCoords3)) {
            push(m_texCoords, consolidatorWord(tc.z));
        }
    }
    if (option(kConsolidateIndexedColours)) {
        push(m_colourIndices, reference.colour);
    } else {
        pushVector(m_colours, entry(kColours, reference.colour));
    }
    if (option(kConsolidateNormals)) {
        pushVector(m_vertexNormals, vertexNormal(reference.position, smoothingMask));
    }
    if (option(kConsolidateIndexedPositions)) {
        push(m_positionIndices, reference.position);
    } else {
        pushVector(m_positions, entry(kPositions, reference.position));
    }
    ++m_vertexCount;
}

bool MeshConsolidator::emitGroup(uint32_t begin, uint32_t end, const uint32_t* order, uint32_t& nextVertex) {
    const FaceRecord& first = m_faces[order[begin]];
    // Maps unique references to output vertices for this group alone, so a corner used by two
    // groups is emitted once in each.
    auto* map = consolidatorAllocate<uint32_t>(m_uniqueReferenceCount, kScratchFlagsCallScratch);
    auto* created =
        consolidatorAllocate<uint32_t>(3 * static_cast<size_t>(end - begin), kScratchFlagsCallScratch);
    if (map == nullptr || created == nullptr) {
        freeScratch(map);
        freeScratch(created);
        return reportInvalidOperation("no memory for a group's vertex map", __FILE__,
                                      kConsolidatorVertexMapLine);
    }
    std::memset(map, 0xFF, sizeof(uint32_t) * m_uniqueReferenceCount);
    // With restarted numbering, triangle indices count from the group's own first vertex;
    // otherwise they continue across the whole mesh.
    if (option(kConsolidateRestartNumbering)) {
        nextVertex = 0;
    }
    uint32_t createdCount = 0;
    for (uint32_t i = begin; i < end; ++i) {
        FaceRecord& face = m_faces[order[i]];
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t r = face.references[k];
            // Vertices are numbered at first use. From nextVertex 10, faces {4, 7, 9} and {9, 7,
            // 2} become {10, 11, 12} and {12, 11, 13}, and created holds 4, 7, 9, 2.
            if (map[r] == kNoAttribute) {
                map[r] = nextVertex++;
                created[createdCount++] = r;
            }
            face.outputVertices[k] = map[r];
        }
    }
    const uint32_t record[4] = {first.material, first.smoothingMask, end - begin, createdCount};
    for (uint32_t word : record) {
        push(m_groups, word);
    }
    // The emission order must be that of created, since a vertex's number is its place in the
    // output arrays.
    for (uint32_t v = 0; v < createdCount; ++v) {
        emitVertex(m_uniqueReferences[created[v]], first.smoothingMask);
    }
    push(m_facesPerGroup, end - begin);
    for (uint32_t i = begin; i < end; ++i) {
        const FaceRecord& face = m_faces[order[i]];
        for (uint32_t k = 0; k < 3; ++k) {
            push(m_triangles, face.outputVertices[k]);
        }
        if (option(kConsolidateFaceNormals)) {
            pushVector(m_faceNormals, consolidatorVector(reinterpret_cast<const uint32_t*>(face.normal)));
        }
        // Records which working face landed in this output slot; the slot comes from the triangle
        // just pushed, so six index words mean slot 1. finish uses the table for the face lists
        // and the remap.
        m_faceOrder[m_triangles.count / 3 - 1] = order[i];
    }
    // Fifth and last word of the group record begun above; finish divides the word count by five.
    push(m_groups, 0);
    ++m_groupCount;
    freeScratch(map);
    freeScratch(created);
    return true;
}

// Faces sorted by material, ties by smoothing mask; every run of equal pairs is one group.
bool MeshConsolidator::emitGroups() {
    auto* masks = consolidatorAllocate<uint32_t>(m_faceCount, kScratchFlagsCallScratch);
    auto* materials = consolidatorAllocate<uint32_t>(m_faceCount, kScratchFlagsCallScratch);
    bool emitted = masks != nullptr && materials != nullptr;
    RadixSorter sorter;
    if (emitted) {
        for (uint32_t f = 0; f < m_faceCount; ++f) {
            masks[f] = m_faces[f].smoothingMask;
            materials[f] = m_faces[f].material;
        }
        // The minor key is sorted first and the material pass keeps that order among equals. Faces
        // with (material, mask) of (2,4), (1,1), (2,1), (1,1) come out as 1, 3, 2, 0 and form
        // three groups.
        sorter.sortIntegers(masks, m_faceCount, kRadixSortUnsigned)
            .sortIntegers(materials, m_faceCount, kRadixSortUnsigned);
        emitted = sorter.getRanks() != nullptr;
    }
    // The ranks belong to the sorter, which therefore has to outlive the loop. If sorting failed,
    // emitted is false and the pointer is not read.
    const uint32_t* order = sorter.getRanks();
    uint32_t nextVertex = 0;
    for (uint32_t begin = 0; emitted && begin < m_faceCount;) {
        const FaceRecord& first = m_faces[order[begin]];
        uint32_t end = begin + 1;
        while (end < m_faceCount && m_faces[order[end]].material == first.material &&
               m_faces[order[end]].smoothingMask == first.smoothingMask) {
            ++end;
        }
        emitted = emitGroup(begin, end, order, nextVertex);
        begin = end;
    }
    freeScratch(masks);
    freeScratch(materials);
    return emitted && !m_failed;
}

// Welding, private positions and mask changes alter the stored attributes and faces in place, so
// another call starts from the already changed data, not from what addFace received.
bool MeshConsolidator::build(ConsolidationResult& result) {
    if (m_faceCount == 0) {
        return false;
    }
    freeOutputs();
    m_failed = false;
    consolidatorFree(m_faceOrder);
    consolidatorFree(m_uniqueReferences);
    consolidatorFree(m_positionFaceStarts);
    consolidatorFree(m_positionFaces);
    // Sized before welding, which is enough because welding can only lower the face count.
    m_faceOrder = consolidatorAllocate<uint32_t>(m_faceCount, kConsolidatorFlags);
    if (m_faceOrder == nullptr) {
        return false;
    }
    std::memset(m_faceOrder, 0xFF, sizeof(uint32_t) * m_faceCount);
    const bool normals = option(kConsolidateNormals);
    // Without vertex normals smoothing has no effect, so one common mask leaves the material as
    // the only grouping key.
    if (!normals) {
        for (uint32_t f = 0; f < m_faceCount; ++f) {
            m_faces[f].smoothingMask = 1;
        }
    }
    // Positions go first because they can drop faces, whose texture coordinates and colours then
    // no longer count as used. Unique positions skip both the welding and the removal of unused
    // entries.
    if ((!option(kConsolidatePositionsUnique) && !weldAttributes(kPositions)) ||
        !weldAttributes(kTexCoords) || !weldAttributes(kColours)) {
        return false;
    }
    if (m_faceCount == 0) {
        return false; // every face welded away
    }
    // Private positions are added after welding, which would merge them again, and before the
    // references are reduced, so that each one gives a distinct vertex.
    if ((normals && !givePrivatePositions()) || !reduceReferences()) {
        return false;
    }
    if ((normals || option(kConsolidateFaceNormals)) && !computeFaceNormals()) {
        return false;
    }
    const uint32_t indexedOptions[3] = {kConsolidateIndexedPositions, kConsolidateIndexedTexCoords,
                                        kConsolidateIndexedColours};
    GrowableArray* indexedOutputs[3] = {&m_positions, &m_texCoords, &m_colours};
    for (int kind = 0; kind < 3; ++kind) {
        if (option(indexedOptions[kind])) {
            // Indexed outputs are plain copies of the final attribute arrays, private positions
            // included. The output was empty before, so differing counts reveal a failed append.
            indexedOutputs[kind]->appendArray(m_attributes[kind].data, m_attributes[kind].count);
            m_failed = m_failed || indexedOutputs[kind]->count != m_attributes[kind].count;
        }
    }
    return !m_failed && emitGroups() && finish(result);
}

bool MeshConsolidator::finish(ConsolidationResult& result) {
    // This mismatch and the one below are only reported; the build carries on.
    if (m_groupCount != m_groups.count / 5) {
        reportInvalidOperation("the group count differs from the group records", __FILE__,
                               kConsolidatorGroupCountLine);
    }
    const uint32_t emittedFaces = m_triangles.count / 3;
    if (emittedFaces != m_faceCount) {
        reportInvalidOperation("the emitted faces differ from the faces", __FILE__,
                               kConsolidatorFaceTotalLine);
    }
    const auto* groups = consolidatorView<ConsolidationGroup>(m_groups);
    for (uint32_t g = 0; g < m_groupCount; ++g) {
        const uint32_t n = m_materialRanges.count;
        // Groups arrive sorted by material, so comparing with the last range is enough. Two groups
        // of material 1 with 2 faces and 4 vertices, then 1 face and 3 vertices, give the range
        // {1, 3, 7, 2}.
        if (n != 0 && m_materialRanges.data[n - 4] == groups[g].material) {
            m_materialRanges.data[n - 3] += groups[g].faceCount;
            m_materialRanges.data[n - 2] += groups[g].vertexCount;
            m_materialRanges.data[n - 1] += 1;
            continue;
        }
        for (uint32_t word : {groups[g].material, groups[g].faceCount, groups[g].vertexCount, 1u}) {
            push(m_materialRanges, word);
        }
    }
    if (option(kConsolidateVertexFaces) && m_vertexFaces.count != 0) {
        auto* outputOf = consolidatorAllocate<uint32_t>(m_faceCount, kScratchFlagsCallScratch);
        if (outputOf == nullptr) {
            return false;
        }
        // Inverts m_faceOrder, as the lists were written with working face numbers. For the order
        // {2, 0, 1}, the lists {2, 0, 2, 1, 1} become {2, 1, 0, 1, 2}; the counts that steer the
        // walk stay unchanged.
        for (uint32_t o = 0; o < emittedFaces; ++o) {
            outputOf[m_faceOrder[o]] = o;
        }
        for (uint32_t at = 0; at < m_vertexFaces.count; at += 1 + m_vertexFaces.data[at]) {
            for (uint32_t i = 1; i <= m_vertexFaces.data[at]; ++i) {
                m_vertexFaces.data[at + i] = outputOf[m_vertexFaces.data[at + i]];
            }
        }
        freeScratch(outputOf);
    }
    bool identity = true;
    for (uint32_t o = 0; o < emittedFaces; ++o) {
        const uint32_t id = m_faces[m_faceOrder[o]].faceId;
        push(m_faceRemap, id);
        identity = identity && id == o;
    }
    // A null remap tells the caller that output face o has id o. Faces dropped at the end can
    // still leave an identity, so faceCount has to be read as well.
    if (identity) {
        m_faceRemap.reset();
    }
    if (m_failed) {
        return false;
    }
    // Written only once nothing can fail any more, so a failed build leaves the caller's result as
    // it was.
    result = ConsolidationResult{};
    result.triangles = consolidatorView<uint32_t>(m_triangles);
    result.facesPerGroup = consolidatorView<uint32_t>(m_facesPerGroup);
    result.faceNormals = consolidatorView<Vector3>(m_faceNormals);
    result.groups = groups;
    result.positionIndices = consolidatorView<uint32_t>(m_positionIndices);
    result.positions = consolidatorView<Vector3>(m_positions);
    result.texCoordIndices = consolidatorView<uint32_t>(m_texCoordIndices);
    result.texCoords = consolidatorView<float>(m_texCoords);
    result.texCoordComponents = option(kConsolidateTexCoords3) ? 3 : 2;
    result.colourIndices = consolidatorView<uint32_t>(m_colourIndices);
    result.colours = consolidatorView<Vector3>(m_colours);
    result.vertexNormals = consolidatorView<Vector3>(m_vertexNormals);
    result.vertexFaces = consolidatorView<uint32_t>(m_vertexFaces);
    result.materialRanges = consolidatorView<ConsolidationMaterialRange>(m_materialRanges);
    result.materialRangeCount = m_materialRanges.count / 4;
    result.faceCount = emittedFaces;
    result.faceCapacity = m_faceCapacity;
    result.vertexCount = m_vertexCount;
    result.groupCount = m_groupCount;
    // Indexed attributes hold three words per entry and have their own count; unindexed ones have
    // one entry for each vertex.
    result.positionCount = option(kConsolidateIndexedPositions) ? m_positions.count / 3 : m_vertexCount;
    result.texCoordCount = option(kConsolidateIndexedTexCoords) ? m_texCoords.count / 3 : m_vertexCount;
    result.colourCount = option(kConsolidateIndexedColours) ? m_colours.count / 3 : m_vertexCount;
    result.vertexFaceListCount = m_vertexFaceListCount;
    result.faceRemap = consolidatorView<uint32_t>(m_faceRemap);
    return true;
}

} // namespace vireo::physicssdk
