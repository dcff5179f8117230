#pragma once
// CompressedMeshData: the lossy stored form of a mesh of compression level 1, 2 or 3: eleven bit-packed
// arrays (positions, UVs, bind poses, normals and tangents as quantized floats with separate signs;
// triangles, colours, bone weights and bone indices as packed integers).
//
// Decompression checks every stored count against the vertex count it implies before writing a channel:
// arrays that do not describe the same vertices, a short bone-index list or packed bytes that cannot hold
// their counts are reported and decompress to an empty mesh.

#include "gfx/mesh/BitPackedArrays.h"

namespace vireo {

class Mesh;
class StreamReader;
class SwappedStreamReader;
class StreamWriter;

struct CompressedMeshData {
    // Level 1-3; any other level is refused (reported) and leaves the record empty.
    bool compress(const Mesh& mesh, int32_t level);
    // False (after a report, with the mesh's data emptied) when the arrays are not consistent.
    bool decompress(Mesh& mesh) const;

    QuantizedFloatArray vertices;
    QuantizedFloatArray uv;
    QuantizedFloatArray bindPoses;
    QuantizedFloatArray normals;
    QuantizedFloatArray tangents;
    BitPackedIntArray weights;
    BitPackedIntArray normalSigns;
    BitPackedIntArray tangentSigns;
    BitPackedIntArray boneIndices;
    BitPackedIntArray triangles;
    BitPackedIntArray colors;
};

void transferCompressedMeshData(StreamWriter& writer, CompressedMeshData& data);
void transferCompressedMeshData(StreamReader& reader, CompressedMeshData& data);
void transferCompressedMeshData(SwappedStreamReader& reader, CompressedMeshData& data);

} // namespace vireo
