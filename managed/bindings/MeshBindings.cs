using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // The topology of a sub-mesh's indices.
    public enum MeshTopology
    {
        Triangles = 0,
        TriangleStrip = 1,
        Quads = 2,
        Lines = 3,
        LineStrip = 4,
        Points = 5,
    }

    // The ready-made entities Entity.CreatePrimitive makes, each with its built-in mesh.
    public enum PrimitiveType
    {
        Sphere = 0,
        Capsule = 1,
        Cylinder = 2,
        Cube = 3,
        Plane = 4,
        Quad = 5,
    }

    public sealed partial class Entity
    {
        // A new active entity named for the type, with a mesh link to its built-in mesh and a renderer
        // drawing it with the default material; null for a value outside the type's list.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Entity CreatePrimitive(PrimitiveType type);
    }

    // The skin of one vertex: four weights, then the four bones they belong to (32 bytes).
    public struct BoneWeight
    {
        public float Weight0, Weight1, Weight2, Weight3;
        public int BoneIndex0, BoneIndex1, BoneIndex2, BoneIndex3;
    }

    // One mesh to combine, 72 bytes (hence the name): the mesh's instance id (0: none), its sub-mesh and
    // the matrix that carries it into the combined mesh.
    public struct CombineEntry72
    {
        public int MeshInstanceId;
        public int SubMeshIndex;
        public Matrix4x4 Transform;
    }

    // A triangle mesh asset: its vertex channels as arrays, its indices per sub-mesh, its bounds and the
    // operations that recalculate it. Channel reads and writes need a readable mesh (one that keeps its
    // data in memory); on another mesh they report an error and give an empty array or change nothing.
    public sealed partial class Mesh : Object
    {
        // An empty readable mesh made at run time.
        public Mesh()
        {
            CreateForScript(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CreateForScript(Mesh self);

        public extern bool IsReadable
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // True while the mesh keeps its data in memory for scripts (the same flag as IsReadable).
        public extern bool HoldsDataForScripts
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int VertexCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Setting a count below the current one drops the last sub-meshes and their indices.
        public extern int SubMeshCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Vector3[] Vertices
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Vector3[] Normals
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Vector4[] Tangents
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Vector2[] TexCoords
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Vector2[] TexCoords2
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The colours as four floats 0..1 per vertex (stored as bytes).
        public extern Color[] Colors
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Color32[] VertexColors
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Every sub-mesh's triangles in sub-mesh order; setting them makes one sub-mesh of triangles.
        public extern int[] Triangles
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public Bounds Bounds
        {
            get { Bounds value; ReadBoundsByRef(out value); return value; }
            set { WriteBoundsByRef(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadBoundsByRef(out Bounds value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteBoundsByRef(ref Bounds value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ComputeBounds();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ComputeNormals();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int[] GetIndices(int subMesh);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetIndices(int[] indices, MeshTopology topology, int subMesh);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetTriangles(int[] triangles, int subMesh);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern MeshTopology GetTopology(int subMesh);

        // Empties the mesh: no indices, one empty sub-mesh and no vertices (their channels are kept when
        // asked).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Clear(bool keepVertexLayout);

        // A sub-mesh's indices (as GetIndices).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int[] GetTriangles(int subMesh);

        // The strip's triangles become the sub-mesh's triangles.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetTriangleStrip(int[] strip, int subMesh);

        // The sub-mesh's triangles as one strip (empty when they cannot be made one).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int[] GetTriangleStrip(int subMesh);

        // One per vertex, or none.
        public extern BoneWeight[] BoneWeights
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // True when stored: an empty array removes the weights; another length than the vertex count, or a
        // bone index outside the bind poses, is reported and changes nothing.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool SetBoneWeights(BoneWeight[] weights);

        public extern Matrix4x4[] BindMatrices
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Rebuilds this mesh from the entries' sub-meshes (into one sub-mesh when merged, each carried by
        // its matrix when asked).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Combine(CombineEntry72[] entries, bool mergeSubMeshes, bool useMatrices);

        // Sends the vertices to the device now; false for a mesh that keeps no data.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool UploadToDevice(bool markNoLongerReadable);

        public extern int BlendShapeCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // An index outside the blend shapes raises ArgumentException.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern string GetBlendShapeName(int index);

        // -1 when no blend shape has the name.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetBlendShapeIndex(string name);
    }

    // The component that holds an entity's mesh and hands it to the entity's renderer.
    public sealed partial class MeshLink : Component
    {
        // The shared mesh, as stored.
        public extern Mesh SharedMesh
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Stores the mesh's instance id (0 for null) as the link's mesh, without looking the mesh up first.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetMeshByInstanceId(Mesh mesh);

        // The link's own mesh: a private copy of the shared mesh made the first time it is asked for.
        public extern Mesh Mesh
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
