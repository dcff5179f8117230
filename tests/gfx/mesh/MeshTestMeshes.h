/*
 * Builds two fixed meshes through the mesh's setters and its open arrays, and carries a mesh to
 * bytes and back. The grid gives vertices differing values so that misplaced or swapped data shows
 * in a comparison; the cube is a plain closed shape whose normals can be left out. The write and
 * the read share nothing but the byte array and the flags. Both need the same flags, because these
 * choose the byte order and the stored form.
 */
#pragma once
// Meshes the mesh tests build: a skinned, coloured grid with every channel, two sub-meshes and blend
// shapes, and the stream write and read of a mesh through a byte array.

#include "gfx/mesh/Mesh.h"
#include "serialize/PagedSources.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"

#include <cmath>
#include <vector>

namespace vireo {

// A 6 x 5 grid of vertices with every channel, a triangle sub-mesh and a strip sub-mesh, two bones and a
// blend-shape channel.
inline void buildMeshTestGrid(Mesh& mesh) {
    std::vector<Vector3> positions, normals;
    std::vector<Vector4> tangents;
    std::vector<Vector2> uv0, uv1;
    std::vector<uint32_t> colors;
    std::vector<BoneWeights4> weights;
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            // x runs from -1 to 1.5 and y from 0 to 1, while z follows a sine, so positions need
            // more than a few round values.
            positions.push_back({fx * 0.5f - 1.0f, fy * 0.25f, std::sin(fx + fy)});
            // The normal stays unit length whichever sign nz takes: 0.6² + 0.8² = 1. The sign
            // flips from column to column, and the tangent's w below flips from row to row.
            const float nz = 0.8f * (x % 2 == 0 ? 1.0f : -1.0f);
            normals.push_back({0.6f * std::cos(fy), 0.6f * std::sin(fy), nz});
            tangents.push_back({0.0f, 0.6f, -0.8f, y % 2 == 0 ? 1.0f : -1.0f});
            uv0.push_back({fx / 5.0f, fy / 4.0f});
            uv1.push_back({1.0f - fx / 5.0f, fy / 8.0f});
            // The largest products, 5 * 40 = 200 and 4 * 60 = 240, still fit their byte, so
            // neither spills into the next one.
            colors.push_back(0xFF000000u | static_cast<uint32_t>(x * 40) << 8 |
                             static_cast<uint32_t>(y * 60));
            // The two weights add up to 1 in each vertex: column 0 follows bone 1 alone, column 5
            // bone 0 alone, and column 2 takes 0.4 and 0.6.
            const float w = fx / 5.0f;
            weights.push_back(BoneWeights4{{w, 1.0f - w, 0.0f, 0.0f}, {0, 1, 0, 0}});
        }
    }
    const uint32_t n = static_cast<uint32_t>(positions.size());
    mesh.setVertices(positions.data(), n);
    mesh.setNormals(normals.data(), n);
    mesh.setTangents(tangents.data(), n);
    mesh.setUVs(0, uv0.data(), n);
    mesh.setUVs(1, uv1.data(), n);
    mesh.setColors32(colors.data(), n);
    Matrix4x4 poses[2];
    poses[0].setIdentity();
    poses[1].setIdentity();
    // Makes the second bind pose differ from the first, so poses stored in the wrong order are
    // noticed.
    poses[1].m[12] = 2.0f;
    mesh.setBindPoses(poses, 2);
    mesh.setBoneWeights(weights.data(), n);
    // Both sub-meshes must exist before setIndices fills number 1.
    mesh.setSubMeshCount(2, false);
    std::vector<uint16_t> triangles;
    for (uint16_t y = 0; y < 4; ++y) {
        for (uint16_t x = 0; x < 5; ++x) {
            // One triangle per cell gives 20 triangles, or 60 indices. The last cell has a = 3 * 6
            // + 4 = 22, so the highest index is 28, below the 30 vertices.
            const uint16_t a = static_cast<uint16_t>(y * 6 + x);
            triangles.insert(triangles.end(),
                             {a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 6)});
        }
    }
    mesh.setIndices(triangles.data(), static_cast<uint32_t>(triangles.size()), 0, kMeshTopologyTriangles,
                    kIndices16Bit);
    // Zigzags between the first two rows: six strip indices describe four triangles, which would
    // take 12 indices as a list.
    const uint16_t strip[6] = {0, 6, 1, 7, 2, 8};
    mesh.setIndices(strip, 6, 1, kMeshTopologyTriangleStrip, kIndices16Bit);
    BlendShapeFrame frame;
    // The frame covers the single entry of the shared vertices array at position 0. That entry
    // moves mesh vertex 7 by 3 along z.
    frame.firstVertex = 0;
    frame.vertexCount = 1;
    frame.hasNormals = 1;
    mesh.blendShapeData.vertices.pushBack(BlendShapeVertex{{0, 0, 3}, {0, 0, 0}, {0, 0, 0}, 7});
    mesh.blendShapeData.shapes.pushBack(frame);
    mesh.blendShapeData.fullWeights.pushBack(100.0f);
    BlendShapeChannel channel;
    channel.name = "bulge";
    channel.nameHash = 12345;
    channel.frameCount = 1;
    mesh.blendShapeData.channels.pushBack(channel);
    mesh.boneIds.pushBack(11);
    mesh.boneIds.pushBack(22);
    mesh.extraBoneId = 33;
    // Comes last, when the positions and both index ranges are in place.
    mesh.recalculateBounds();
}

// A unit cube of 24 vertices (four per face, with the face's normal and UVs) and 36 triangle indices,
// wound counter-clockwise seen from outside.
inline void buildMeshTestCube(Mesh& mesh, bool withNormals = true) {
    // Each row is a face's normal n and two edge directions u and v, ordered so that u x v = n.
    // For the first face (0,1,0) x (0,0,1) = (1,0,0). Swapping u and v would turn the face inside
    // out.
    const Vector3 axes[6][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                                {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                                {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
    std::vector<Vector3> positions, normals;
    std::vector<Vector2> uvs;
    std::vector<uint16_t> indices;
    for (int face = 0; face < 6; ++face) {
        const Vector3 n = axes[face][0], u = axes[face][1], v = axes[face][2];
        const uint16_t first = static_cast<uint16_t>(positions.size());
        for (int corner = 0; corner < 4; ++corner) {
            // Corners go round the face as (-,-), (+,-), (+,+), (-,+). Corner 2 of the first face
            // is at (0.5, 0.5, 0.5) with UV (1, 1).
            const float su = corner == 1 || corner == 2 ? 0.5f : -0.5f;
            const float sv = corner >= 2 ? 0.5f : -0.5f;
            positions.push_back({n.x * 0.5f + u.x * su + v.x * sv, n.y * 0.5f + u.y * su + v.y * sv,
                                 n.z * 0.5f + u.z * su + v.z * sv});
            normals.push_back(n);
            uvs.push_back({su + 0.5f, sv + 0.5f});
        }
        // Two triangles share the diagonal from corner 0 to corner 2; the second face, with first
        // = 4, gives 4 5 6 and 4 6 7.
        indices.insert(indices.end(),
                       {first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2), first,
                        static_cast<uint16_t>(first + 2), static_cast<uint16_t>(first + 3)});
    }
    mesh.setVertices(positions.data(), 24);
    if (withNormals) {
        mesh.setNormals(normals.data(), 24);
    }
    mesh.setUVs(0, uvs.data(), 24);
    mesh.setIndices(indices.data(), 36, 0, kMeshTopologyTriangles, kIndices16Bit);
    mesh.recalculateBounds();
}

// Writes the mesh with the given flags and returns the bytes. The cursor is finished before the
// return, while the sink still points at the array.
inline DynamicArray<uint8_t> writeMeshTestStream(Mesh& mesh, uint32_t flags) {
    DynamicArray<uint8_t> out;
    ByteArrayPagedOutput sink(&out);
    StreamWriter writer(flags);
    writer.cursor.open(&sink);
    mesh.transferStreamWrite(writer);
    writer.cursor.finish();
    return out;
}

// Reads the bytes into mesh; returns whether the cursor stayed sound.
inline bool readMeshTestStream(Mesh& mesh, DynamicArray<uint8_t>& bytes, uint32_t flags) {
    ByteArrayPagedInput source(&bytes);
    // A swapped read has its own reader type and its own mesh method, whereas the writer above
    // takes the swap as a flag alone.
    if ((flags & kTransferSwapBytes) != 0) {
        SwappedStreamReader reader(flags);
        reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
        mesh.transferStreamReadSwapped(reader);
        return !reader.cursor.hasFailed();
    }
    StreamReader reader(flags);
    reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
    mesh.transferStreamRead(reader);
    // Speaks for the cursor only: a mesh can refuse well-formed bytes for what they contain, so
    // callers check the mesh as well.
    return !reader.cursor.hasFailed();
}

} // namespace vireo
