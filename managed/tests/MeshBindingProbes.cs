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
    }
}
