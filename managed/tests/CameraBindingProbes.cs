using System;
using System.Text;
using VireoEngine;

namespace VireoEngineTests
{
    // Lists cameras, sets and reads their settings, converts points and makes rays from a script.
    public static class CameraBindingProbes
    {
        static string Ids(Camera[] cameras)
        {
            StringBuilder text = new StringBuilder();
            for (int i = 0; i < cameras.Length; ++i)
            {
                text.Append(i == 0 ? "" : ",").Append(cameras[i] == null ? 0 : cameras[i].GetInstanceID());
            }
            return text.ToString();
        }

        // "count | all | filled-count: filled-with-trailing-slot | short | null".
        public static string List()
        {
            string text = Camera.allCamerasCount + " | " + Ids(Camera.allCameras);
            Camera[] filled = new Camera[Camera.allCamerasCount + 1];
            int written = Camera.GetAllCameras(filled);
            text += " | " + written + ": " + Ids(filled);
            try
            {
                Camera.GetAllCameras(new Camera[Camera.allCamerasCount - 1]);
                text += " | returned";
            }
            catch (ArgumentException)
            {
                text += " | raised";
            }
            try
            {
                Camera.GetAllCameras(null);
                text += " | returned";
            }
            catch (NullReferenceException)
            {
                text += " | raised";
            }
            return text + " | " + (Camera.current == null);
        }

        // Each setter then its getter.
        public static string Settings(Camera camera)
        {
            StringBuilder text = new StringBuilder();
            camera.fieldOfView = 45.0f;
            camera.nearClipPlane = 0.5f;
            camera.farClipPlane = 200.0f;
            text.Append(camera.fieldOfView).Append(" ").Append(camera.nearClipPlane).Append(" ")
                .Append(camera.farClipPlane);
            camera.renderingPath = -1;
            text.Append(" ").Append(camera.renderingPath);
            camera.orthographicSize = 3.0f;
            camera.orthographic = true;
            text.Append(" ").Append(camera.orthographicSize).Append(" ").Append(camera.orthographic);
            camera.orthographic = false;
            camera.transparencySortMode = 2;
            camera.depth = 4.0f;
            camera.cullingMask = 5;
            camera.eventMask = 9;
            camera.clearFlags = 3;
            text.Append(" ").Append(camera.transparencySortMode).Append(" ").Append(camera.depth).Append(" ")
                .Append(camera.cullingMask).Append(" ").Append(camera.eventMask).Append(" ")
                .Append(camera.clearFlags);
            Color background;
            background.r = 0.25f;
            background.g = 0.5f;
            background.b = 0.75f;
            background.a = 1.0f;
            camera.backgroundColor = background;
            text.Append(" ").Append(camera.backgroundColor.b);
            Rect viewport;
            viewport.x = 0.0f;
            viewport.y = 0.0f;
            viewport.width = 0.5f;
            viewport.height = 1.0f;
            camera.rect = viewport;
            text.Append(" ").Append(camera.rect.width).Append(" ").Append(camera.pixelWidth).Append(" ")
                .Append(camera.pixelHeight);
            camera.useOcclusionCulling = false;
            camera.layerCullSpherical = true;
            camera.clearStencilAfterLighting = true;
            camera.depthTextureMode = 1;
            camera.stereoSeparation = 0.5f;
            camera.stereoConvergence = 7.0f;
            text.Append(" ").Append(camera.useOcclusionCulling).Append(" ").Append(camera.layerCullSpherical)
                .Append(" ").Append(camera.clearStencilAfterLighting).Append(" ").Append(camera.depthTextureMode)
                .Append(" ").Append(camera.stereoSeparation).Append(" ").Append(camera.stereoConvergence)
                .Append(" ").Append(camera.layerCullDistances.Length);
            return text.ToString();
        }

        // Rays through points that differ only in z: "same-origin same-direction".
        public static string Rays(Camera camera)
        {
            Vector3 a;
            a.x = 0.25f;
            a.y = 0.75f;
            a.z = 1.0f;
            Vector3 b = a;
            b.z = 50.0f;
            Ray first = camera.ViewportPointToRay(a);
            Ray second = camera.ViewportPointToRay(b);
            Vector3 screen = camera.ViewportToScreenPoint(a);
            Ray third = camera.ScreenPointToRay(screen);
            return (first.origin.x == second.origin.x && first.origin.z == second.origin.z) + " " +
                   (first.direction.y == second.direction.y && first.direction.z == second.direction.z) + " " +
                   (Math.Abs(third.direction.x - first.direction.x) < 1e-4f);
        }

        // The viewport point a world point lands on, and back.
        public static string RoundTrip(Camera camera, float x, float y, float z)
        {
            Vector3 world;
            world.x = x;
            world.y = y;
            world.z = z;
            Vector3 viewport = camera.WorldToViewportPoint(world);
            Vector3 back = camera.ViewportToWorldPoint(viewport);
            return viewport.x.ToString("0.000") + " " + viewport.y.ToString("0.000") + " " +
                   viewport.z.ToString("0.000") + " " + back.x.ToString("0.000") + " " + back.y.ToString("0.000") +
                   " " + back.z.ToString("0.000");
        }

        // The oblique projection's sixteen elements, column by column, in round-trip form.
        public static string Oblique(Camera camera, float a, float b, float c, float d)
        {
            Vector4 plane;
            plane.x = a;
            plane.y = b;
            plane.z = c;
            plane.w = d;
            Matrix4x4 m = camera.CalculateObliqueMatrix(plane);
            float[] values = { m.m00, m.m10, m.m20, m.m30, m.m01, m.m11, m.m21, m.m31,
                               m.m02, m.m12, m.m22, m.m32, m.m03, m.m13, m.m23, m.m33 };
            StringBuilder text = new StringBuilder();
            foreach (float value in values)
            {
                text.Append(value.ToString("R", System.Globalization.CultureInfo.InvariantCulture)).Append(" ");
            }
            return text.ToString().Trim();
        }

        // Copying from a null camera is reported and returns; the replacement shader is cleared.
        public static string CopyFromNull(Camera camera)
        {
            camera.CopyFrom(null);
            camera.ResetReplacementShader();
            return camera.RenderToCubemapTarget(null, 63) + " " + camera.RenderToCubemapTexture(null, 63);
        }
    }
}
