using System;
using VireoEngine;

namespace VireoEngineTests
{
    // Queues meshes, draws textures on screen, combines meshes, loads the camera's pixel projection, lists display modes, binds random-write targets and calls the
    // light's removed setting and the runtime options from a script.
    public static class DrawingBindingProbes
    {
        static Vector3 V(float x, float y, float z)
        {
            Vector3 v;
            v.X = x; v.Y = y; v.Z = z;
            return v;
        }

        static Matrix4x4 Translation(float x, float y, float z)
        {
            Matrix4x4 m = new Matrix4x4();
            m.M00 = 1; m.M11 = 1; m.M22 = 1; m.M33 = 1;
            m.M03 = x; m.M13 = y; m.M23 = z;
            return m;
        }

        // One draw for every camera at (1, 2, 3) on layer 40 with a copy of a block holding one float, the
        // block changed afterwards; one for the camera by a matrix, without a block.
        public static string Queue(Mesh mesh, Material material, Camera camera)
        {
            Quaternion rotation;
            rotation.X = 0; rotation.Y = 0; rotation.Z = 0; rotation.W = 1;
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            block.SetFloat(7, 0.5f);
            Drawing.QueueMesh(mesh, V(1, 2, 3), rotation, material, 40, null, 0, block, false, true);
            block.SetFloat(8, 1.0f);
            Drawing.QueueMesh(mesh, Translation(4, 5, 6), material, 3, camera, 0, null, true, false);
            return "queued";
        }

        // A mesh of three vertices combined twice, once moved by 5 along x, and an entry without a mesh:
        // "vertices name first.x fourth.x".
        public static string CombineNew()
        {
            Mesh mesh = new Mesh();
            mesh.Vertices = new Vector3[] { V(0, 0, 0), V(1, 0, 0), V(0, 1, 0) };
            mesh.Triangles = new int[] { 0, 1, 2 };
            CombineEntry[] entries = new CombineEntry[3];
            entries[0].MeshInstanceId = mesh.GetId();
            entries[0].Transform = Translation(0, 0, 0);
            entries[0].LightmapScaleOffset.X = 1; entries[0].LightmapScaleOffset.Y = 1;
            entries[1].MeshInstanceId = mesh.GetId();
            entries[1].Transform = Translation(5, 0, 0);
            entries[1].LightmapScaleOffset.X = 1; entries[1].LightmapScaleOffset.Y = 1;
            Mesh joined = Mesh.CombineVerticesIntoNew(entries, "joined");
            Vector3[] vertices = joined.Vertices;
            return joined.VertexCount + " " + joined.Name + " " + vertices[1].X + " " + vertices[4].X;
        }

        // A mesh of three vertices combined twice into a new empty mesh, once moved by 5 along x; then into
        // a null target: "vertices sub-meshes second.x fifth.x".
        public static string CombineExisting()
        {
            Mesh mesh = new Mesh();
            mesh.Vertices = new Vector3[] { V(0, 0, 0), V(1, 0, 0), V(0, 1, 0) };
            mesh.Triangles = new int[] { 0, 1, 2 };
            CombineInstanceRecord[] entries = new CombineInstanceRecord[2];
            entries[0].MeshInstanceId = mesh.GetId();
            entries[0].Transform = Translation(0, 0, 0);
            entries[1].MeshInstanceId = mesh.GetId();
            entries[1].Transform = Translation(5, 0, 0);
            Mesh target = new Mesh();
            Mesh.CombineIntoExisting(entries, target);
            Mesh.CombineIntoExisting(entries, null);
            Vector3[] vertices = target.Vertices;
            return target.VertexCount + " " + target.SubMeshCount + " " + vertices[1].X + " " + vertices[4].X;
        }

        public static string CameraPixelProjection()
        {
            Drawing.LoadCameraPixelProjection();
            return "returned";
        }

        // "count width x height @ rate ...".
        public static string Resolutions()
        {
            Resolution[] modes = Screen.Resolutions;
            string text = modes.Length.ToString();
            foreach (Resolution mode in modes)
            {
                text += " " + mode.Width + "x" + mode.Height + "@" + mode.RefreshRate;
            }
            return text;
        }

        public static string RandomWrite(RenderTargetTexture target)
        {
            Drawing.SetRandomWriteTarget(2, target);
            Drawing.SetRandomWriteTarget(3, null);
            return "bound";
        }

        static Rect R(float x, float y, float width, float height)
        {
            Rect r;
            r.X = x; r.Y = y; r.Width = width; r.Height = height;
            return r;
        }

        // The whole texture into a rectangle whose edges fall on half pixels, tinted half-transparent red,
        // with the given borders.
        public static string DrawTexture(Texture texture, Material material, int border)
        {
            Color32 tint;
            tint.R = 255; tint.G = 0; tint.B = 10; tint.A = 128;
            Drawing.DrawTexture(R(10.5f, -0.5f, 20, 10), texture, R(0, 0, 1, 1), border, border, border, border,
                                tint, material);
            return "drawn";
        }

        public static string RemovedLightSetting()
        {
            Light.ReadRemovedSetting();
            Light.WriteRemovedSetting();
            return "reported";
        }

        static Color C(float r, float g, float b, float a)
        {
            Color c;
            c.R = r; c.G = g; c.B = b; c.A = a;
            return c;
        }

        // Widths and colours (out of range channels clamped), one point (not drawn), three points with the
        // last one placed and a place past the end refused, local space: "world-before world-after".
        public static string Line(LineComponent line)
        {
            bool before = line.UseWorldSpace;
            line.SetWidths(2.0f, 0.5f);
            line.SetColors(C(1.5f, 0.0f, 0.5f, 1.0f), C(-1.0f, 1.0f, 0.0f, 0.25f));
            line.SetVertexCount(1);
            string text = before + " " + line.IsVisible;
            line.SetVertexCount(3);
            line.SetPosition(2, V(1, 2, 3));
            line.SetPosition(3, V(9, 9, 9));
            line.UseWorldSpace = false;
            return text + " " + line.IsVisible + " " + line.UseWorldSpace;
        }

        // A negative count is reported and empties the line.
        public static string NegativeLine(LineComponent line)
        {
            line.SetVertexCount(-4);
            return line.IsVisible.ToString();
        }

        // The trail's four settings written and read back.
        public static string Trail(TrailComponent trail)
        {
            string before = trail.Time + " " + trail.Autodestruct;
            trail.Time = 2.5f;
            trail.StartWidth = 3.0f;
            trail.EndWidth = 0.25f;
            trail.Autodestruct = true;
            return before + " " + trail.Time + " " + trail.StartWidth + " " + trail.EndWidth + " " +
                   trail.Autodestruct;
        }

        public static string RuntimeSwitch()
        {
            return RuntimeOptions.Switch3.ToString();
        }
    }
}
