using System;
using System.Text;
using VireoEngine;

namespace VireoEngineTests
{
    // Builds and edits meshes, and sets renderer switches, from a script.
    public static class MeshBindingProbes
    {
        static string Join(int[] values)
        {
            StringBuilder text = new StringBuilder();
            for (int i = 0; i < values.Length; ++i)
            {
                text.Append(i == 0 ? "" : ",").Append(values[i]);
            }
            return text.ToString();
        }

        static Vector3 V(float x, float y, float z)
        {
            Vector3 v;
            v.x = x; v.y = y; v.z = z;
            return v;
        }

        static Vector2 UV(float x, float y)
        {
            Vector2 v;
            v.x = x; v.y = y;
            return v;
        }

        // A unit quad in the xy plane: four vertices, UVs, colours, two triangles; normals and bounds
        // recalculated.
        public static string BuildQuad(Mesh mesh)
        {
            mesh.vertices = new Vector3[] { V(0, 0, 0), V(1, 0, 0), V(1, 1, 0), V(0, 1, 0) };
            mesh.uv = new Vector2[] { UV(0, 0), UV(1, 0), UV(1, 1), UV(0, 1) };
            Color32[] colors = new Color32[4];
            for (int i = 0; i < 4; ++i)
            {
                colors[i].r = (byte)(10 * i); colors[i].g = 20; colors[i].b = 30; colors[i].a = 255;
            }
            mesh.colors32 = colors;
            mesh.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
            mesh.RecalculateNormals();
            mesh.RecalculateBounds();
            return Describe(mesh);
        }

        // A mesh the script makes itself, built as the quad.
        public static Mesh NewQuadMesh()
        {
            Mesh mesh = new Mesh();
            BuildQuad(mesh);
            return mesh;
        }

        // "vertices submeshes triangles normal.z center.x extent.y uv colour.r topology".
        public static string Describe(Mesh mesh)
        {
            Vector3[] normals = mesh.normals;
            Color32[] colors = mesh.colors32;
            Bounds bounds = mesh.bounds;
            return mesh.vertexCount + " " + mesh.subMeshCount + " " + Join(mesh.triangles) + " " +
                   (normals.Length > 0 ? normals[0].z : -9) + " " + bounds.center.x + " " + bounds.extents.y +
                   " " + mesh.uv.Length + " " + (colors.Length > 3 ? colors[3].r : -1) + " " +
                   (int)mesh.GetTopology(0);
        }

        // A second sub-mesh drawn as a strip, then its indices and topology; then the first sub-mesh's
        // triangles replaced.
        public static string EditSubMeshes(Mesh mesh)
        {
            mesh.subMeshCount = 2;
            mesh.SetIndices(new int[] { 0, 1, 3, 2 }, MeshTopology.TriangleStrip, 1);
            mesh.SetTriangles(new int[] { 1, 2, 3 }, 0);
            return mesh.subMeshCount + " " + (int)mesh.GetTopology(1) + " " + Join(mesh.GetIndices(1)) + " " +
                   Join(mesh.GetIndices(0));
        }

        // Indices past the vertices and a negative sub-mesh are refused; the mesh keeps its triangles.
        public static string BadInput(Mesh mesh)
        {
            mesh.triangles = new int[] { 0, 1, 7 };
            mesh.vertices = new Vector3[] { V(0, 0, 0) };
            mesh.subMeshCount = -1;
            return Join(mesh.triangles) + " " + mesh.vertexCount + " " + (int)mesh.GetTopology(-1) + " " +
                   mesh.subMeshCount;
        }

        public static string Lengths(Mesh mesh)
        {
            return mesh.isReadable + " " + mesh.vertices.Length + " " + mesh.normals.Length + " " +
                   mesh.tangents.Length + " " + mesh.uv2.Length;
        }

        // The link's shared mesh, then its own copy, which the renderer then draws.
        public static string Link(MeshLink link, Mesh shared)
        {
            link.sharedMesh = shared;
            Mesh same = link.sharedMesh;
            Mesh own = link.mesh;
            return (same.GetInstanceID() == shared.GetInstanceID()) + " " +
                   (own.GetInstanceID() != shared.GetInstanceID()) + " " + own.vertexCount + " " +
                   (link.mesh.GetInstanceID() == own.GetInstanceID());
        }

        public static string Switches(Renderer renderer)
        {
            renderer.enabled = false;
            renderer.castShadows = false;
            renderer.sortingOrder = -7;
            renderer.lightmapIndex = 3;
            return renderer.enabled + " " + renderer.castShadows + " " + renderer.receiveShadows + " " +
                   renderer.sortingOrder + " " + renderer.lightmapIndex;
        }

        static Matrix4x4 Translation(float x, float y, float z)
        {
            Matrix4x4 m = new Matrix4x4();
            m.m00 = 1; m.m11 = 1; m.m22 = 1; m.m33 = 1;
            m.m03 = x; m.m13 = y; m.m23 = z;
            return m;
        }

        // A strip made the sub-mesh's triangles, and those triangles back as one strip.
        public static string Strips(Mesh mesh)
        {
            mesh.SetTriangleStrip(new int[] { 0, 1, 3, 2 }, 0);
            int[] triangles = mesh.GetTriangles(0);
            int[] strip = mesh.GetTriangleStrip(0);
            mesh.SetTriangleStrip(strip, 0);
            mesh.SetTriangleStrip(new int[] { 0, 1 }, 0);
            return Join(triangles) + " " + strip.Length + " " + mesh.GetTriangles(0).Length;
        }

        static BoneWeight Weight(int bone)
        {
            BoneWeight w = new BoneWeight();
            w.weight0 = 0.75f; w.weight1 = 0.25f; w.boneIndex0 = bone; w.boneIndex1 = 1 - bone;
            return w;
        }

        // Bind poses, then weights: one per vertex stored, another count refused, none removing them.
        public static string Skin(Mesh mesh)
        {
            mesh.bindposes = new Matrix4x4[] { Translation(1, 2, 3), Translation(-1, 0, 0) };
            Matrix4x4[] poses = mesh.bindposes;
            bool stored = mesh.SetBoneWeights(new BoneWeight[] { Weight(0), Weight(1), Weight(1), Weight(0) });
            bool wrongCount = mesh.SetBoneWeights(new BoneWeight[] { Weight(0) });
            BoneWeight[] kept = mesh.boneWeights;
            string weights = kept.Length + " " + kept[1].boneIndex0 + " " + kept[1].weight0;
            bool removed = mesh.SetBoneWeights(new BoneWeight[0]);
            return poses.Length + " " + poses[0].m13 + " " + stored + " " + wrongCount + " " + weights + " " +
                   removed + " " + mesh.boneWeights.Length;
        }

        // Two copies of the source side by side; an entry without a mesh adds nothing.
        public static string Combine(Mesh target, Mesh source)
        {
            CombineEntry72[] entries = new CombineEntry72[3];
            entries[0].meshInstanceId = source.GetInstanceID();
            entries[0].transform = Translation(0, 0, 0);
            entries[1].meshInstanceId = source.GetInstanceID();
            entries[1].transform = Translation(5, 0, 0);
            entries[2].meshInstanceId = 0;
            entries[2].transform = Translation(9, 0, 0);
            target.CombineMeshes(entries, true, true);
            return target.vertexCount + " " + target.subMeshCount + " " + target.triangles.Length + " " +
                   target.vertices[4].x + " " + target.bounds.extents.x;
        }

        // The blend shapes' names by index and back; an index past them raises.
        public static string BlendShapes(Mesh mesh)
        {
            string text = mesh.blendShapeCount + " " + mesh.GetBlendShapeName(1) + " " +
                          mesh.GetBlendShapeIndex("smile") + " " + mesh.GetBlendShapeIndex("frown");
            try
            {
                mesh.GetBlendShapeName(2);
            }
            catch (ArgumentException)
            {
                text += " raised";
            }
            return text;
        }

        // Uploading, then uploading a mesh that no longer keeps its data; then clearing.
        public static string UploadAndClear(Mesh mesh)
        {
            bool first = mesh.UploadMeshData(true);
            bool second = mesh.UploadMeshData(false);
            string text = first + " " + second + " " + mesh.isReadable;
            mesh.Clear(true);
            return text + " " + mesh.vertexCount + " " + mesh.subMeshCount;
        }
    }
}
