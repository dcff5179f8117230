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
            v.X = x; v.Y = y; v.Z = z;
            return v;
        }

        static Vector2 UV(float x, float y)
        {
            Vector2 v;
            v.X = x; v.Y = y;
            return v;
        }

        // A unit quad in the xy plane: four vertices, UVs, colours, two triangles; normals and bounds
        // recalculated.
        public static string BuildQuad(Mesh mesh)
        {
            mesh.Vertices = new Vector3[] { V(0, 0, 0), V(1, 0, 0), V(1, 1, 0), V(0, 1, 0) };
            mesh.TexCoords = new Vector2[] { UV(0, 0), UV(1, 0), UV(1, 1), UV(0, 1) };
            Color32[] colors = new Color32[4];
            for (int i = 0; i < 4; ++i)
            {
                colors[i].R = (byte)(10 * i); colors[i].G = 20; colors[i].B = 30; colors[i].A = 255;
            }
            mesh.VertexColors = colors;
            mesh.Triangles = new int[] { 0, 1, 2, 0, 2, 3 };
            mesh.ComputeNormals();
            mesh.ComputeBounds();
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
            Vector3[] normals = mesh.Normals;
            Color32[] colors = mesh.VertexColors;
            Bounds bounds = mesh.Bounds;
            return mesh.VertexCount + " " + mesh.SubMeshCount + " " + Join(mesh.Triangles) + " " +
                   (normals.Length > 0 ? normals[0].Z : -9) + " " + bounds.Center.X + " " + bounds.Extents.Y +
                   " " + mesh.TexCoords.Length + " " + (colors.Length > 3 ? colors[3].R : -1) + " " +
                   (int)mesh.GetTopology(0);
        }

        // A second sub-mesh drawn as a strip, then its indices and topology; then the first sub-mesh's
        // triangles replaced.
        public static string EditSubMeshes(Mesh mesh)
        {
            mesh.SubMeshCount = 2;
            mesh.SetIndices(new int[] { 0, 1, 3, 2 }, MeshTopology.TriangleStrip, 1);
            mesh.SetTriangles(new int[] { 1, 2, 3 }, 0);
            return mesh.SubMeshCount + " " + (int)mesh.GetTopology(1) + " " + Join(mesh.GetIndices(1)) + " " +
                   Join(mesh.GetIndices(0));
        }

        // Indices past the vertices and a negative sub-mesh are refused; the mesh keeps its triangles.
        public static string BadInput(Mesh mesh)
        {
            mesh.Triangles = new int[] { 0, 1, 7 };
            mesh.Vertices = new Vector3[] { V(0, 0, 0) };
            mesh.SubMeshCount = -1;
            return Join(mesh.Triangles) + " " + mesh.VertexCount + " " + (int)mesh.GetTopology(-1) + " " +
                   mesh.SubMeshCount;
        }

        public static string Lengths(Mesh mesh)
        {
            return mesh.IsReadable + " " + mesh.HoldsDataForScripts + " " + mesh.Vertices.Length + " " + mesh.Normals.Length + " " +
                   mesh.Tangents.Length + " " + mesh.TexCoords2.Length;
        }

        // The link's shared mesh, then its own copy, which the renderer then draws.
        public static string Link(MeshLink link, Mesh shared)
        {
            link.SharedMesh = shared;
            Mesh same = link.SharedMesh;
            Mesh own = link.Mesh;
            return (same.GetId() == shared.GetId()) + " " +
                   (own.GetId() != shared.GetId()) + " " + own.VertexCount + " " +
                   (link.Mesh.GetId() == own.GetId());
        }

        // The link's mesh stored by instance id, then cleared: "same-id cleared".
        public static string LinkById(MeshLink link, Mesh mesh)
        {
            link.SetMeshByInstanceId(mesh);
            bool same = link.SharedMesh.GetId() == mesh.GetId();
            link.SetMeshByInstanceId(null);
            return same + " " + (link.SharedMesh == null);
        }

        static Color C(float r, float g, float b, float a)
        {
            Color c;
            c.R = r; c.G = g; c.B = b; c.A = a;
            return c;
        }

        // The quad's colours as floats, new float colours (out of range ones clamped), then three colours for
        // four vertices (refused): "read.r3 read.g0 count written.r0 written.g1 written.b2 kept.r0".
        public static string FloatColors(Mesh mesh)
        {
            Color[] read = mesh.Colors;
            string text = read[3].R + " " + read[0].G + " " + read.Length;
            mesh.Colors = new Color[] { C(1.0f, 0.0f, 0.0f, 1.0f), C(0.0f, 1.5f, 0.0f, 1.0f),
                                        C(0.0f, 0.0f, -1.0f, 1.0f), C(0.5f, 0.5f, 0.5f, 0.5f) };
            Color32[] bytes = mesh.VertexColors;
            text += " " + bytes[0].R + " " + bytes[1].G + " " + bytes[2].B;
            mesh.Colors = new Color[3];
            return text + " " + mesh.VertexColors[0].R;
        }

        public static string Switches(Renderer renderer)
        {
            renderer.Enabled = false;
            renderer.CastsShadows = false;
            renderer.SortingOrder = -7;
            renderer.LightmapSlot = 3;
            return renderer.Enabled + " " + renderer.CastsShadows + " " + renderer.ReceivesShadows + " " +
                   renderer.SortingOrder + " " + renderer.LightmapSlot;
        }

        static Matrix4x4 Translation(float x, float y, float z)
        {
            Matrix4x4 m = new Matrix4x4();
            m.M00 = 1; m.M11 = 1; m.M22 = 1; m.M33 = 1;
            m.M03 = x; m.M13 = y; m.M23 = z;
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
            w.Weight0 = 0.75f; w.Weight1 = 0.25f; w.BoneIndex0 = bone; w.BoneIndex1 = 1 - bone;
            return w;
        }

        // Bind poses, then weights: one per vertex stored, another count refused, none removing them.
        public static string Skin(Mesh mesh)
        {
            mesh.BindMatrices = new Matrix4x4[] { Translation(1, 2, 3), Translation(-1, 0, 0) };
            Matrix4x4[] poses = mesh.BindMatrices;
            bool stored = mesh.SetBoneWeights(new BoneWeight[] { Weight(0), Weight(1), Weight(1), Weight(0) });
            bool wrongCount = mesh.SetBoneWeights(new BoneWeight[] { Weight(0) });
            BoneWeight[] kept = mesh.BoneWeights;
            string weights = kept.Length + " " + kept[1].BoneIndex0 + " " + kept[1].Weight0;
            bool removed = mesh.SetBoneWeights(new BoneWeight[0]);
            return poses.Length + " " + poses[0].M13 + " " + stored + " " + wrongCount + " " + weights + " " +
                   removed + " " + mesh.BoneWeights.Length;
        }

        // Two copies of the source side by side; an entry without a mesh adds nothing.
        public static string Combine(Mesh target, Mesh source)
        {
            CombineEntry72[] entries = new CombineEntry72[3];
            entries[0].MeshInstanceId = source.GetId();
            entries[0].Transform = Translation(0, 0, 0);
            entries[1].MeshInstanceId = source.GetId();
            entries[1].Transform = Translation(5, 0, 0);
            entries[2].MeshInstanceId = 0;
            entries[2].Transform = Translation(9, 0, 0);
            target.Combine(entries, true, true);
            return target.VertexCount + " " + target.SubMeshCount + " " + target.Triangles.Length + " " +
                   target.Vertices[4].X + " " + target.Bounds.Extents.X;
        }

        // The blend shapes' names by index and back; an index past them raises.
        public static string BlendShapes(Mesh mesh)
        {
            string text = mesh.BlendShapeCount + " " + mesh.GetBlendShapeName(1) + " " +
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
            bool first = mesh.UploadToDevice(true);
            bool second = mesh.UploadToDevice(false);
            string text = first + " " + second + " " + mesh.IsReadable;
            mesh.Clear(true);
            return text + " " + mesh.VertexCount + " " + mesh.SubMeshCount;
        }
    }
}
