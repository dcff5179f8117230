// The mesh consolidator: random faces over positions, texture coordinates and colours drawn from small
// palettes (so values repeat) against a brute-force model: the faces kept are those whose three corner
// positions differ by value, every output corner carries its input corner's values, each group holds one
// vertex per distinct (position, texture coordinate, colour) value triple, groups come in (material,
// smoothing mask) order and material ranges sum them, and the welded arrays hold each used value once;
// shared edges share vertices only inside one smoothing group; a group-0 face shades flat; a cube's
// angle-weighted normals are its diagonals and its vertex-face lists name the faces at each corner; face
// normals; restart numbering; degenerate faces skipped; the face table's limits and references past their
// arrays.
#include "physics-sdk/foundation/cooking/MeshConsolidator.h"

#include "physics-sdk/foundation/SdkMath.h"
#include "support/CookingTestMeshes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace vireo::physicssdk {

namespace {

using Bits3 = std::array<uint32_t, 3>;

// Copies the raw bits of three consecutive floats, so f must point at three readable floats.
// Comparing bits is stricter than comparing floats: 0.0f and -0.0f are equal as floats but differ
// here. The array also brings an ordering, which lets it be a key in the sets below.
Bits3 consolidateBits(const float* f) {
    Bits3 b;
    std::memcpy(b.data(), f, sizeof(b));
    return b;
}
// Reads x, y and z through a pointer to x, so it depends on the three components lying next to
// each other in Vector3.
Bits3 consolidateBits(const Vector3& v) {
    return consolidateBits(&v.x);
}

// The input keeps a raw pointer into the vector, so the vector must outlive the input and must not
// grow while the input is in use. Faces with no area are skipped and positions are indexed unless
// a test overrides these options afterwards.
ConsolidationInput consolidateInput(const std::vector<Vector3>& positions, uint32_t faceCount) {
    ConsolidationInput input;
    input.positionCount = uint32_t(positions.size());
    input.faceCount = faceCount;
    input.positions = positions.data();
    input.options[kConsolidateSkipDegenerate] = 1;
    input.options[kConsolidateIndexedPositions] = 1;
    return input;
}

// Keeps the corner pointer without copying the indices, so the array has to live at least until
// the face has been added. With the default mask and material, every face lands in the same group;
// texture coordinates and colours stay at their defaults unless the caller sets them.
ConsolidationFace consolidateFace(uint32_t id, const uint32_t* corners, uint32_t mask = 1,
                                  uint32_t material = 0) {
    ConsolidationFace face;
    face.faceId = id;
    face.material = material;
    face.smoothingMask = mask;
    face.positions = corners;
    return face;
}

// The position of output vertex v.
Vector3 consolidatedPosition(const ConsolidationResult& r, bool indexed, uint32_t v) {
    // With indexed positions the result holds a welded array reached through one index per vertex;
    // otherwise it holds one position per vertex. The flag must match the option the result was
    // built with.
    return indexed ? r.positions[r.positionIndices[v]] : r.positions[v];
}

} // namespace

TEST(MeshConsolidatorTest, RandomFacesWeldAndGroupAsABruteForceModelDoes) {
    CookingServicesScope scope;
    // The fixed seed makes every run draw the same faces, so a failing round can be repeated.
    std::mt19937 random(9);
    // 0.0f and -0.0f are both here so that a weld by float equality would be told apart from a
    // weld by bits. Only x draws from all four values; y takes 0 or 1 and z takes 0 or 1, which
    // leaves 4 * 2 * 2 = 16 possible positions for 12 draws, so repeats are common.
    const float palette[] = {0.0f, 1.0f, -0.0f, 2.5f};
    for (int round = 0; round < 30; ++round) {
        // Even rounds test the indexed position layout and odd rounds the one with a position per
        // vertex.
        const bool indexed = round % 2 == 0;
        const uint32_t nPositions = 12, nTex = 6, nColours = 5, nFaces = 40;
        std::vector<Vector3> positions(nPositions), colours(nColours);
        std::vector<float> tex(3 * nTex);
        for (Vector3& p : positions) {
            p = Vector3{palette[random() % 4], palette[random() % 2], float(random() % 2)};
        }
        for (Vector3& c : colours) {
            c = Vector3{float(random() % 2), 0.5f, 0.25f};
        }
        for (float& t : tex) {
            t = float(random() % 2);
        }
        ConsolidationInput input = consolidateInput(positions, nFaces);
        input.texCoordCount = nTex;
        input.colourCount = nColours;
        input.texCoords = tex.data();
        input.colours = colours.data();
        // Three floats per texture coordinate, which is why tex holds 3 * nTex floats and is read
        // at a stride of 3 below.
        input.options[kConsolidateTexCoords3] = 1;
        input.options[kConsolidateIndexedPositions] = indexed;
        input.options[kConsolidateIndexedTexCoords] = 0;
        input.options[kConsolidateIndexedColours] = 0;
        MeshConsolidator consolidator;
        ASSERT_TRUE(consolidator.init(input));
        // The nine references of a face are positions at 0 to 2, texture coordinates at 3 to 5 and
        // colours at 6 to 8. The vector gets its full size before the loop, so the pointers handed
        // to the faces do not move while more faces are added.
        std::vector<std::array<uint32_t, 9>> refs(nFaces);
        std::vector<uint32_t> materials(nFaces);
        for (uint32_t f = 0; f < nFaces; ++f) {
            for (uint32_t k = 0; k < 3; ++k) {
                refs[f][k] = random() % nPositions;
                refs[f][3 + k] = random() % nTex;
                refs[f][6 + k] = random() % nColours;
            }
            materials[f] = random() % 3;
            ConsolidationFace face = consolidateFace(f, &refs[f][0], 1, materials[f]);
            face.texCoords = &refs[f][3];
            face.colours = &refs[f][6];
            // A degenerate face also answers true, so this checks only that the face was
            // acceptable, not that it will appear in the result.
            ASSERT_TRUE(consolidator.addFace(face));
        }
        ConsolidationResult result;
        ASSERT_TRUE(consolidator.build(result));

        // The model: a face stays when its three positions differ by value and do not lie on a line.
        using Values = std::tuple<Bits3, Bits3, Bits3>;
        std::vector<uint32_t> kept;
        std::set<Bits3> usedPositions;
        for (uint32_t f = 0; f < nFaces; ++f) {
            const Bits3 a = consolidateBits(positions[refs[f][0]]),
                        b = consolidateBits(positions[refs[f][1]]),
                        c = consolidateBits(positions[refs[f][2]]);
            // Two edges from the first corner; their cross product vanishes when the corners lie
            // on a line. The coordinates are small multiples of one half, so the arithmetic is
            // exact: (0,0,0), (1,0,0), (2.5,0,0) gives edges (1,0,0) and (2.5,0,0) and a cross
            // product of exactly zero.
            Vector3 e1, e2, n;
            positions[refs[f][1]].subtractInto(e1, positions[refs[f][0]]);
            positions[refs[f][2]].subtractInto(e2, positions[refs[f][0]]);
            e1.crossInto(n, e2);
            const bool sameIndex =
                refs[f][0] == refs[f][1] || refs[f][0] == refs[f][2] || refs[f][1] == refs[f][2];
            // Two corners that differ only in the sign of a zero have different bits but a zero
            // edge between them, so the cross product catches them as well.
            if (sameIndex || n.isZero()) {
                continue; // skipped when added
            }
            if (a == b || a == c || b == c) {
                continue; // dropped by the weld
            }
            kept.push_back(f);
            usedPositions.insert({a, b, c});
        }
        // Has to stop the test on a mismatch, because the loops below index by the result's face
        // count and by the model's kept faces together.
        ASSERT_EQ(result.faceCount, kept.size()) << round;
        std::vector<uint32_t> outputIds(result.faceCount);
        for (uint32_t o = 0; o < result.faceCount; ++o) {
            // Without a remap table the output order is the input order. With one, entry o names
            // the input face that became output face o.
            outputIds[o] = result.faceRemap != nullptr ? result.faceRemap[o] : o;
        }
        // Output order may differ from input order, so only the contents are compared. A multiset
        // also notices a face that was emitted twice, which a set would hide.
        EXPECT_EQ(std::multiset<uint32_t>(outputIds.begin(), outputIds.end()),
                  std::multiset<uint32_t>(kept.begin(), kept.end()));
        // Every output corner carries its input corner's values.
        for (uint32_t o = 0; o < result.faceCount; ++o) {
            const uint32_t f = outputIds[o];
            for (uint32_t k = 0; k < 3; ++k) {
                // Restart numbering is off in this test, so triangle indices address the whole
                // vertex array directly, without a group offset.
                const uint32_t v = result.triangles[3 * o + k];
                ASSERT_LT(v, result.vertexCount);
                // The comparison is by bits, so a corner at -0.0f must come back as -0.0f and not
                // as the 0.0f of some other corner.
                EXPECT_EQ(consolidateBits(consolidatedPosition(result, indexed, v)),
                          consolidateBits(positions[refs[f][k]]));
                EXPECT_EQ(consolidateBits(&result.texCoords[3 * v]),
                          consolidateBits(&tex[3 * refs[f][3 + k]]));
                EXPECT_EQ(consolidateBits(result.colours[v]), consolidateBits(colours[refs[f][6 + k]]));
            }
        }
        // Groups: one per material in ascending order (one smoothing group), one vertex per distinct value
        // triple inside each, and the faces of each group are its material's.
        std::map<uint32_t, std::set<Values>> valuesPerMaterial;
        // The map iterates by ascending material, which is the order the groups are expected in. A
        // material whose faces were all dropped gets no entry and so expects no group.
        std::map<uint32_t, uint32_t> facesPerMaterial;
        for (uint32_t f : kept) {
            ++facesPerMaterial[materials[f]];
            for (uint32_t k = 0; k < 3; ++k) {
                // The sets are kept per material because vertices are not shared between groups: a
                // value triple used by two materials counts once in each, giving two output
                // vertices.
                valuesPerMaterial[materials[f]].insert({consolidateBits(positions[refs[f][k]]),
                                                        consolidateBits(&tex[3 * refs[f][3 + k]]),
                                                        consolidateBits(colours[refs[f][6 + k]])});
            }
        }
        ASSERT_EQ(result.groupCount, facesPerMaterial.size());
        ASSERT_EQ(result.materialRangeCount, facesPerMaterial.size());
        // g counts groups, faceAt is the first output face of the current group and vertexTotal
        // sums the group sizes. Adding up faceAt works only because the faces of a group are
        // consecutive in the output.
        uint32_t g = 0, faceAt = 0, vertexTotal = 0;
        for (const auto& [material, faces] : facesPerMaterial) {
            EXPECT_EQ(result.groups[g].material, material);
            EXPECT_EQ(result.groups[g].faceCount, faces);
            EXPECT_EQ(result.facesPerGroup[g], faces);
            EXPECT_EQ(result.groups[g].vertexCount, valuesPerMaterial[material].size());
            EXPECT_EQ(result.materialRanges[g].material, material);
            EXPECT_EQ(result.materialRanges[g].faceCount, faces);
            EXPECT_EQ(result.materialRanges[g].groupCount, 1u);
            for (uint32_t i = 0; i < faces; ++i) {
                EXPECT_EQ(materials[outputIds[faceAt + i]], material);
            }
            faceAt += faces;
            vertexTotal += result.groups[g].vertexCount;
            ++g;
        }
        EXPECT_EQ(result.vertexCount, vertexTotal);
        if (indexed) {
            std::set<Bits3> used;
            for (uint32_t f : kept) {
                for (uint32_t k = 0; k < 3; ++k) {
                    used.insert(consolidateBits(positions[refs[f][k]]));
                }
            }
            std::set<Bits3> welded;
            for (uint32_t p = 0; p < result.positionCount; ++p) {
                welded.insert(consolidateBits(result.positions[p]));
            }
            // A set drops duplicates, so its size equals the array length only when no value
            // occurs twice.
            EXPECT_EQ(welded.size(), result.positionCount) << "each value once";
            // Asks for a superset and not for equality, so the welded array may hold values that
            // no kept face uses. Both sets are sorted by the same ordering, as std::includes
            // requires.
            EXPECT_TRUE(std::includes(welded.begin(), welded.end(), used.begin(), used.end()));
        }
    }
    EXPECT_TRUE(scope.stream.reports.empty());
}

TEST(MeshConsolidatorTest, SharedEdgesShareVerticesOnlyInsideOneSmoothingGroup) {
    CookingServicesScope scope;
    // Two triangles folded along the edge 1-2.
    const std::vector<Vector3> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}};
    // The second triangle runs the shared edge from 2 to 1 and the first from 1 to 2, so both are
    // wound the same way. Their normals are (0,0,1) and (-1,-1,1)/sqrt(3), with a dot product of
    // about 0.577, far enough apart for a blend to show.
    const uint32_t a[] = {0, 1, 2}, b[] = {2, 1, 3};
    // One pair of smoothing masks with the vertex count it should give and whether every vertex
    // normal should equal its face's normal.
    struct GroupCase {
        uint32_t maskA, maskB;
        uint32_t vertices;
        bool flat;
    };
    // Equal masks put both faces in one group, so 6 corners minus 2 shared ones give 4 vertices.
    // Different masks make separate groups with 6 vertices. Masks 3 and 1 still have bit 1 in
    // common, so their normals blend although no vertex is shared; 1 and 2 have no common bit, and
    // mask 0 smooths with nothing.
    for (const GroupCase& c : {GroupCase{1, 1, 4, false}, GroupCase{1, 2, 6, true}, GroupCase{0, 1, 6, true},
                               GroupCase{3, 1, 6, false}}) {
        ConsolidationInput input = consolidateInput(positions, 2);
        input.options[kConsolidateNormals] = 1;
        input.options[kConsolidateFaceNormals] = 1;
        MeshConsolidator consolidator;
        ASSERT_TRUE(consolidator.init(input));
        ASSERT_TRUE(consolidator.addFace(consolidateFace(0, a, c.maskA)));
        ASSERT_TRUE(consolidator.addFace(consolidateFace(1, b, c.maskB)));
        ConsolidationResult r;
        ASSERT_TRUE(consolidator.build(r));
        EXPECT_EQ(r.vertexCount, c.vertices) << c.maskA << " " << c.maskB;
        ASSERT_NE(r.vertexNormals, nullptr);
        // Flat shading: every vertex normal is its face's normal. Shared smoothing bits blend the normals at
        // the shared edge.
        bool allFlat = true;
        for (uint32_t o = 0; o < r.faceCount; ++o) {
            for (uint32_t k = 0; k < 3; ++k) {
                const Vector3& n = r.vertexNormals[r.triangles[3 * o + k]];
                // Both normals have unit length, so a dot product of 1 means they are the same
                // direction. An even blend of the two face normals would give about 0.888 against
                // either face, well outside the tolerance.
                allFlat = allFlat && std::fabs(n.dot(r.faceNormals[o]) - 1.0f) < 1e-6f;
            }
        }
        EXPECT_EQ(allFlat, c.flat) << c.maskA << " " << c.maskB;
    }
}

TEST(MeshConsolidatorTest, ACubesAngleWeightedNormalsAreItsDiagonalsAndItsVertexFacesItsCorners) {
    CookingServicesScope scope;
    const CookingTestMesh cube = cookingUnitCube();
    ConsolidationInput input = consolidateInput(cube.vertices, 12);
    input.options[kConsolidateNormals] = 1;
    input.options[kConsolidateFaceNormals] = 1;
    input.options[kConsolidateVertexFaces] = 1;
    // Weighting by corner angle keeps the cube's diagonal split out of the normals. A side
    // contributes 90 degrees at a corner either as one triangle or as two of 45. Unweighted, a
    // corner touching 2, 1 and 1 triangles of its three sides would get (2,1,1)/sqrt(6) instead of
    // (1,1,1)/sqrt(3).
    input.options[kConsolidateAngleWeights] = 1;
    MeshConsolidator consolidator;
    ASSERT_TRUE(consolidator.init(input));
    for (uint32_t t = 0; t < 12; ++t) {
        ASSERT_TRUE(consolidator.addFace(consolidateFace(t, &cube.triangles[3 * t])));
    }
    ConsolidationResult r;
    ASSERT_TRUE(consolidator.build(r));
    ASSERT_EQ(r.vertexCount, 8u);
    ASSERT_EQ(r.vertexFaceListCount, 8u);
    const float s = 1.0f / std::sqrt(3.0f);
    // The vertex-face lists are packed one after another in vertex order, each a count followed by
    // that many output face numbers. The cursor moves on by 1 + count, so a vertex with 5 faces
    // takes 6 entries.
    uint32_t at = 0;
    for (uint32_t v = 0; v < 8; ++v) {
        const Vector3 p = r.positions[r.positionIndices[v]];
        const Vector3& n = r.vertexNormals[v];
        // Maps a coordinate of 0 to -1 and of 1 to +1, so the corner (1,0,1) expects the normal
        // (s,-s,s) with s about 0.577.
        EXPECT_NEAR(n.x, s * (2 * p.x - 1), 1e-6);
        EXPECT_NEAR(n.y, s * (2 * p.y - 1), 1e-6);
        EXPECT_NEAR(n.z, s * (2 * p.z - 1), 1e-6);
        std::set<uint32_t> expected;
        for (uint32_t o = 0; o < 12; ++o) {
            for (uint32_t k = 0; k < 3; ++k) {
                if (r.triangles[3 * o + k] == v) {
                    expected.insert(o);
                }
            }
        }
        const uint32_t count = r.vertexFaces[at];
        EXPECT_EQ(std::set<uint32_t>(r.vertexFaces + at + 1, r.vertexFaces + at + 1 + count), expected);
        // The set comparison above ignores order and repeats; comparing the count with the set's
        // size is what reveals a face listed twice.
        EXPECT_EQ(count, expected.size());
        at += 1 + count;
    }
    for (uint32_t o = 0; o < 12; ++o) {
        // Face normals come in output order, so each one has to be traced back to its input
        // triangle before it can be recomputed.
        const uint32_t t = r.faceRemap != nullptr ? r.faceRemap[o] : o;
        Vector3 e1, e2, n;
        cube.vertices[cube.triangles[3 * t + 1]].subtractInto(e1, cube.vertices[cube.triangles[3 * t]]);
        cube.vertices[cube.triangles[3 * t + 2]].subtractInto(e2, cube.vertices[cube.triangles[3 * t]]);
        e1.crossInto(n, e2);
        // An exact match by bits holds only while this repeats the same arithmetic: edges from the
        // first corner, their cross product, then normalize. Another choice of edges could round
        // differently.
        EXPECT_EQ(consolidateBits(r.faceNormals[o]), consolidateBits(n.normalize()));
    }
}

TEST(MeshConsolidatorTest, RestartNumberingStartsEveryGroupAtZero) {
    CookingServicesScope scope;
    const CookingTestMesh grid = cookingFlatGrid(2, 1);
    for (bool restart : {false, true}) {
        ConsolidationInput input = consolidateInput(grid.vertices, 4);
        input.options[kConsolidateRestartNumbering] = restart;
        MeshConsolidator consolidator;
        ASSERT_TRUE(consolidator.init(input));
        for (uint32_t t = 0; t < 4; ++t) {
            // Alternating materials give two groups of two faces each, with the faces of both
            // interleaved in the input.
            ASSERT_TRUE(consolidator.addFace(consolidateFace(t, &grid.triangles[3 * t], 1, t % 2)));
        }
        ConsolidationResult r;
        ASSERT_TRUE(consolidator.build(r));
        ASSERT_EQ(r.groupCount, 2u);
        // The first corner of the second group: with two faces in the first group this is entry 6
        // of the triangle list.
        const uint32_t firstOfSecond = r.triangles[3 * r.facesPerGroup[0]];
        EXPECT_EQ(r.triangles[0], 0u);
        // Continuous numbering goes on where the first group's vertices end, so the second group's
        // first corner is that group's vertex count; restarting sets it back to 0.
        EXPECT_EQ(firstOfSecond, restart ? 0u : r.groups[0].vertexCount);
    }
}

TEST(MeshConsolidatorTest, DegenerateFacesAreSkippedAndStillAnswerTrue) {
    CookingServicesScope scope;
    const std::vector<Vector3> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}};
    // The second face repeats an index, and the third has three different corners that all lie on
    // the x axis, so the two are degenerate for different reasons.
    const uint32_t good[] = {0, 1, 2}, repeated[] = {0, 0, 2}, onALine[] = {0, 1, 3};
    for (bool skip : {true, false}) {
        ConsolidationInput input = consolidateInput(positions, 3);
        input.options[kConsolidateSkipDegenerate] = skip;
        MeshConsolidator consolidator;
        ASSERT_TRUE(consolidator.init(input));
        EXPECT_TRUE(consolidator.addFace(consolidateFace(0, good)));
        EXPECT_TRUE(consolidator.addFace(consolidateFace(1, repeated)));
        EXPECT_TRUE(consolidator.addFace(consolidateFace(2, onALine)));
        ConsolidationResult r;
        ASSERT_TRUE(consolidator.build(r));
        // Without skipping every face stays: no two positions are equal, so the weld drops nothing.
        EXPECT_EQ(r.faceCount, skip ? 1u : 3u);
    }
}

TEST(MeshConsolidatorTest, TheFaceTableAndReferencesKeepToTheirBounds) {
    CookingServicesScope scope;
    const std::vector<Vector3> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (bool indexedTexCoords : {false, true}) {
        MeshConsolidator consolidator;
        ConsolidationResult r;
        // A capacity of zero faces makes init fail, and build then fails too. The same
        // consolidator is initialised again below, so a failed init must not spoil a later one.
        EXPECT_FALSE(consolidator.init(consolidateInput(positions, 0)));
        EXPECT_FALSE(consolidator.build(r)) << "no faces";
        ConsolidationInput input = consolidateInput(positions, 2);
        input.options[kConsolidateIndexedTexCoords] = indexedTexCoords;
        ASSERT_TRUE(consolidator.init(input));
        // There are three positions, so index 7 is past the end, and with a capacity of two faces
        // the only valid ids are 0 and 1.
        const uint32_t corners[] = {0, 1, 2}, pastTheEnd[] = {7, 1, 2}, texCoords[] = {5, 5, 5};
        EXPECT_FALSE(consolidator.addFace(consolidateFace(3, corners))) << "an id past the capacity";
        ConsolidationFace withTex = consolidateFace(0, pastTheEnd);
        withTex.texCoords = texCoords;              // there are no texture coordinates at all
        EXPECT_TRUE(consolidator.addFace(withTex)); // 7 becomes 0: equal to no other corner
        EXPECT_TRUE(consolidator.addFace(consolidateFace(1, corners)));
        EXPECT_FALSE(consolidator.addFace(consolidateFace(1, corners))) << "the table is full";
        ASSERT_TRUE(consolidator.build(r));
        EXPECT_EQ(r.faceCount, 2u);
        // Index 7 was replaced by 0 and the absent texture coordinates add no difference, so the
        // corners of the two faces match in pairs and 6 corners weld into 3 vertices.
        EXPECT_EQ(r.vertexCount, 3u) << "both faces are (0, 1, 2) without texture coordinates";
        for (uint32_t v = 0; v < 3; ++v) {
            if (indexedTexCoords) {
                // An index into the empty array would send the caller past its end: it stays absent.
                EXPECT_EQ(r.texCoordIndices[v], kNoAttribute);
            } else {
                // The stride is 2 here because the option for three-component texture coordinates
                // is not set. Absent coordinates read as zero in this layout.
                EXPECT_EQ(r.texCoords[2 * v], 0.0f);
                EXPECT_EQ(r.texCoords[2 * v + 1], 0.0f);
            }
        }
    }
}

} // namespace vireo::physicssdk
