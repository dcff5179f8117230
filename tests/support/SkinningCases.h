/*
 * Builds a seeded random skinning input for a case, computes its expected vertices in double
 * precision, and checks a job's output against them. The SkinFixture constructor draws vertices,
 * bones, influences and blend shapes in that order, then fills expected. The caller takes a job
 * from makeJob, runs it into destination and hands the fixture to expectMatchesReference. The job
 * points into the fixture's own arrays, so the fixture must outlive it and those arrays must not
 * be resized meanwhile.
 */
#pragma once
// The table of skinned vertex sets both skinnings are checked on (1, 2 and 4 bones per vertex; positions,
// with normals, with normals and tangents; with and without blend shapes): each set's source vertices,
// bones, influence records and blend shapes, with the output a plain double-precision reference computes.

#include "gfx/mesh/BlendShapes.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/Skinning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace vireo {

inline constexpr int32_t kSkinTestBoneCount = 7;
inline constexpr int32_t kSkinTestVertexCount = 203; // odd: the last vertex takes the exact-load path

// Each value includes the channels before it: kSkinTangents means positions, normals and tangents.
enum SkinChannels { kSkinPositions, kSkinNormals, kSkinTangents };

struct SkinCase {
    // 1, 2 or 4. The reference reads weight[k] for every k below this, so it must not exceed the
    // four entries of a record.
    int32_t bones;
    SkinChannels channels;
    bool blendShapes;
};

inline int32_t skinStride(SkinChannels channels) {
    // Bytes per vertex: 3 floats of position, 3 more for a normal, 4 more for a tangent with its
    // sign, so 3, 6 or 10 floats.
    return channels == kSkinPositions ? 12 : channels == kSkinNormals ? 24 : 40;
}

// Everything one job reads, with its expected output from the reference.
struct SkinFixture {
    // boneCount bones (the table's seven unless a test asks for more).
    SkinFixture(const SkinCase& c, uint32_t seed, int32_t boneTotal = kSkinTestBoneCount)
        : skinCase(c), stride(skinStride(c.channels)), boneCount(boneTotal) {
        // All random data comes from this one generator, so adding, removing or reordering a draw
        // changes everything drawn after it for the same seed.
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        source.resize(static_cast<size_t>(kSkinTestVertexCount) * stride / 4);
        for (int32_t v = 0; v < kSkinTestVertexCount; ++v) {
            float* vertex = vertexAt(source, v);
            for (int k = 0; k < stride / 4; ++k) {
                vertex[k] = unit(random);
            }
            if (c.channels == kSkinTangents) {
                // Float 9 is the tangent's fourth component. It alternates between 1 and -1 so
                // that both signs are seen to pass through skinning unchanged.
                vertex[9] = v % 2 == 0 ? 1.0f : -1.0f;
            }
        }
        bones.resize(static_cast<size_t>(boneCount));
        for (Matrix4x4& m : bones) {
            for (float& e : m.m) {
                e = unit(random);
            }
            // Elements 3, 7, 11 and 15 form the bottom row of a column-major matrix. Fixing them
            // at 0, 0, 0, 1 keeps each bone affine, with its translation in elements 12 to 14.
            m.m[3] = m.m[7] = m.m[11] = 0.0f;
            m.m[15] = 1.0f;
        }
        // Both ends are inclusive, so boneCount must be at least 1. One vertex may draw the same
        // bone more than once.
        std::uniform_int_distribution<int32_t> bone(0, boneCount - 1);
        for (int32_t v = 0; v < kSkinTestVertexCount; ++v) {
            BoneWeights4 w{};
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                // Maps a draw from -1..1 to 0.1..1.0 (a draw of 0 gives 0.55), so the sum is at
                // least about 0.4 and the division below never meets zero.
                w.weight[k] = 0.1f + 0.9f * (unit(random) + 1.0f) / 2.0f;
                w.boneIndex[k] = bone(random);
                sum += w.weight[k];
            }
            for (float& x : w.weight) {
                x /= sum;
            }
            weights4.push_back(w);
            // The first two of four normalised weights, not normalised again: they add up to less
            // than 1, and the reference applies them exactly as stored. All three influence forms
            // are filled whatever the case's bone count.
            weights2.push_back(BoneWeights2{{w.weight[0], w.weight[1]}, {w.boneIndex[0], w.boneIndex[1]}});
            bones1.push_back(w.boneIndex[0]);
        }
        if (c.blendShapes) {
            // Two channels: one of one frame, one of two frames; each frame moves a third of the vertices.
            for (int frame = 0; frame < 3; ++frame) {
                BlendShapeFrame record;
                // Taken before this frame's deltas are pushed, so that vertexCount can be the
                // difference afterwards. The frames hold 68, 68 and 67 deltas and start at 0, 68
                // and 136.
                record.firstVertex = static_cast<uint32_t>(shapes.vertices.size());
                record.hasNormals = 1;
                // Frame 1 still stores random tangent deltas, so a job that ignores this flag
                // gives tangents that differ from the reference.
                record.hasTangents = frame != 1 ? 1 : 0;
                // Starting at the frame's number and stepping by 3 means no vertex is moved by two
                // frames.
                for (int32_t v = frame; v < kSkinTestVertexCount; v += 3) {
                    BlendShapeVertex delta{{unit(random), unit(random), unit(random)},
                                           {unit(random), unit(random), unit(random)},
                                           {unit(random), unit(random), unit(random)},
                                           static_cast<uint32_t>(v)};
                    shapes.vertices.pushBack(delta);
                }
                record.vertexCount = static_cast<uint32_t>(shapes.vertices.size()) - record.firstVertex;
                shapes.shapes.pushBack(record);
            }
            // One entry per frame, in the order of shapes.shapes; the second channel therefore
            // runs from 50 at frame 1 to 100 at frame 2.
            shapes.fullWeights.pushBack(100.0f);
            shapes.fullWeights.pushBack(50.0f);
            shapes.fullWeights.pushBack(100.0f);
            BlendShapeChannel first;
            first.name = "first";
            first.firstFrame = 0;
            first.frameCount = 1;
            BlendShapeChannel second;
            second.name = "second";
            second.firstFrame = 1;
            second.frameCount = 2;
            shapes.channels.pushBack(first);
            shapes.channels.pushBack(second);
            channelWeights = {40.0f, 75.0f};
        }
        // A fill no expected value can equal: with entries within 1 and a blended input within
        // 1.5, a position stays within 3 * 1.5 + 1 = 5.5. A float the job leaves unwritten
        // therefore fails the comparison.
        destination.assign(source.size(), -7.0f);
        // Must stay last, since it reads the vertices, bones, influences and shapes filled above.
        computeReference();
    }

    float* vertexAt(std::vector<float>& data, int32_t v) {
        // Turns a byte offset into a float index: vertex 2 at stride 40 starts at float 80 / 4 =
        // 20.
        return data.data() + static_cast<size_t>(v) * stride / 4;
    }

    // The blend shapes in double precision, frame weights as the job computes them.
    void referenceBlend(std::vector<double>& blended) {
        blended.assign(source.begin(), source.end());
        if (!skinCase.blendShapes) {
            return;
        }
        auto addFrame = [&](int frame, double weight) {
            const BlendShapeFrame& record = shapes.shapes[static_cast<size_t>(frame)];
            for (uint32_t i = 0; i < record.vertexCount; ++i) {
                const BlendShapeVertex& delta = shapes.vertices[record.firstVertex + i];
                double* vertex = blended.data() + static_cast<size_t>(delta.index) * stride / 4;
                // Each pointer is indexed from 0 to 2 below, which relies on x, y and z lying next
                // to each other.
                const float* deltas[3] = {&delta.position.x, &delta.normal.x, &delta.tangent.x};
                // Normal and tangent deltas apply only if the vertex has that channel and the
                // frame's flags allow it; tangent deltas also need the frame's normals flag.
                const bool used[3] = {true, skinCase.channels != kSkinPositions && record.hasNormals != 0,
                                      skinCase.channels == kSkinTangents && record.hasNormals != 0 &&
                                          record.hasTangents != 0};
                for (int part = 0; part < 3; ++part) {
                    for (int k = 0; k < 3 && used[part]; ++k) {
                        vertex[3 * part + k] += weight * deltas[part][k];
                    }
                }
            }
        };
        // These weights are worked out by hand from the constructor's fullWeights and
        // channelWeights, so they must change together. For the second channel, (75 - 50) / (100 -
        // 50) = 0.5.
        addFrame(0, 40.0 / 100.0); // one frame, full weight 100, weight 40
        addFrame(1, 1.0 - 0.5);    // frames at 50 and 100, weight 75: half of each
        addFrame(2, 0.5);
    }

    void computeReference() {
        std::vector<double> blended;
        referenceBlend(blended);
        expected.resize(source.size());
        for (int32_t v = 0; v < kSkinTestVertexCount; ++v) {
            // The weighted sum of the vertex's bone matrices. Because add accumulates, a bone
            // listed twice simply contributes both weights.
            double b[16] = {};
            auto add = [&](int32_t bone, double w) {
                for (int e = 0; e < 16; ++e) {
                    b[e] += w * bones[static_cast<size_t>(bone)].m[e];
                }
            };
            if (skinCase.bones == 1) {
                add(bones1[static_cast<size_t>(v)], 1.0);
            } else {
                for (int k = 0; k < skinCase.bones; ++k) {
                    add(weights4[static_cast<size_t>(v)].boneIndex[k],
                        skinCase.bones == 2 ? weights2[static_cast<size_t>(v)].weight[k]
                                            : weights4[static_cast<size_t>(v)].weight[k]);
                }
            }
            const double* in = blended.data() + static_cast<size_t>(v) * stride / 4;
            float* out = expected.data() + static_cast<size_t>(v) * stride / 4;
            for (int r = 0; r < 3; ++r) {
                // Row r of the column-major matrix is elements r, 4 + r and 8 + r, with the
                // translation at 12 + r.
                out[r] = static_cast<float>(b[r] * in[0] + b[4 + r] * in[1] + b[8 + r] * in[2] + b[12 + r]);
            }
            // Part 1 is the normal at floats 3 to 5 and part 2 the tangent at floats 6 to 8. Both
            // are directions, so the translation is left out and the result is normalised.
            for (int part = 1; part <= (skinCase.channels == kSkinPositions ? 0
                                        : skinCase.channels == kSkinNormals ? 1
                                                                            : 2);
                 ++part) {
                double d[3];
                for (int r = 0; r < 3; ++r) {
                    d[r] = b[r] * in[3 * part] + b[4 + r] * in[3 * part + 1] + b[8 + r] * in[3 * part + 2];
                }
                const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                for (int r = 0; r < 3; ++r) {
                    // A zero-length direction gives zeros instead of a division by zero.
                    out[3 * part + r] = static_cast<float>(length > 0.0 ? d[r] / length : 0.0);
                }
            }
            if (skinCase.channels == kSkinTangents) {
                out[9] = static_cast<float>(in[9]);
            }
        }
    }

    SkinningJob makeJob() {
        SkinningJob job;
        job.clear();
        job.bonesPerVertex = skinCase.bones;
        // The record type has to match bonesPerVertex, because the untyped pointer carries no
        // layout of its own.
        job.boneInfluences = skinCase.bones == 1   ? static_cast<const void*>(bones1.data())
                             : skinCase.bones == 2 ? static_cast<const void*>(weights2.data())
                                                   : static_cast<const void*>(weights4.data());
        job.boneCount = boneCount;
        job.sourceVertices = source.data();
        job.destinationVertices = destination.data();
        job.sourceStride = stride;
        job.destinationStride = stride;
        job.normalOffset = 12;
        job.tangentOffset = 24;
        job.hasNormals = skinCase.channels != kSkinPositions ? 1 : 0;
        job.hasTangents = skinCase.channels == kSkinTangents ? 1 : 0;
        job.vertexCount = kSkinTestVertexCount;
        job.blendShapeWeightCount = static_cast<int32_t>(channelWeights.size());
        job.blendShapeData = skinCase.blendShapes ? &shapes : nullptr;
        // The counts are set before this call and the copies come after it, as they write through
        // the job's boneMatrices and blendShapeWeights pointers. The fixture keeps no hold on the
        // buffer, which leaves with the returned job.
        allocateSkinningJobBuffer(job);
        std::memcpy(job.boneMatrices, bones.data(), bones.size() * sizeof(Matrix4x4));
        if (!channelWeights.empty()) {
            std::memcpy(job.blendShapeWeights, channelWeights.data(), channelWeights.size() * sizeof(float));
        }
        return job;
    }

    SkinCase skinCase;
    // In bytes, while the vertex arrays below are indexed in floats; hence the divisions by 4.
    int32_t stride;
    int32_t boneCount;
    std::vector<float> source;
    std::vector<float> destination;
    std::vector<float> expected;
    std::vector<Matrix4x4> bones;
    std::vector<BoneWeights4> weights4;
    std::vector<BoneWeights2> weights2;
    std::vector<int32_t> bones1;
    BlendShapeData shapes;
    // One weight per blend shape channel; empty when the case has no blend shapes, which makes the
    // job's weight count 0.
    std::vector<float> channelWeights;
};

// Positions within 1e-4 of their size; unit vectors within 2e-3 (the kernels normalise with the
// approximate reciprocal or the fast inverse square root).
inline void expectMatchesReference(SkinFixture& fixture, const char* what) {
    const int floats = fixture.stride / 4;
    for (int32_t v = 0; v < kSkinTestVertexCount; ++v) {
        const float* got = fixture.vertexAt(fixture.destination, v);
        const float* want = fixture.vertexAt(fixture.expected, v);
        for (int k = 0; k < floats; ++k) {
            const float tolerance = k < 3 ? 1e-4f * (1.0f + std::fabs(want[k])) : 2e-3f;
            // A failure returns from this function only, so the first bad float is reported and
            // the calling test carries on.
            ASSERT_NEAR(got[k], want[k], tolerance) << what << ": vertex " << v << " float " << k;
        }
    }
}

// Every set of the table.
inline std::vector<SkinCase> skinningCaseTable() {
    // The nine sets without blend shapes cover every pairing of bone count and channels. The five
    // with them are a selection in which each bone count and each channel set occurs at least
    // once.
    return {SkinCase{1, kSkinPositions, false}, SkinCase{2, kSkinPositions, false},
            SkinCase{4, kSkinPositions, false}, SkinCase{1, kSkinNormals, false},
            SkinCase{2, kSkinNormals, false},   SkinCase{4, kSkinNormals, false},
            SkinCase{1, kSkinTangents, false},  SkinCase{2, kSkinTangents, false},
            SkinCase{4, kSkinTangents, false},  SkinCase{1, kSkinPositions, true},
            SkinCase{2, kSkinNormals, true},    SkinCase{4, kSkinTangents, true},
            SkinCase{4, kSkinNormals, true},    SkinCase{1, kSkinTangents, true}};
}

} // namespace vireo
