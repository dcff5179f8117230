using System;
using VireoEngine;

namespace VireoEngineTests
{
    // Reads and sets the screen and draws through the immediate-drawing calls from a script.
    public static class ScreenBindingProbes
    {
        // Requests a mode, a full-screen state equal to the current one (nothing recorded) and sets the
        // flags and values; answers what the screen reads back.
        public static string Configure()
        {
            Screen.SetResolution(320, 200, true, 75);
            Screen.fullScreen = Screen.fullScreen;
            Screen.orientationAllowed2 = true;
            Screen.orientationAllowed8 = true;
            Screen.orientationAllowed8 = false;
            Screen.orientation = 3;
            Screen.orientationB = 9;
            Resolution r = Screen.resolution;
            return r.width + "x" + r.height + " " + Screen.fullScreen + " " + Screen.orientationAllowed1 + " " +
                   Screen.orientationAllowed2 + " " + Screen.orientationAllowed4 + " " + Screen.orientationAllowed8 +
                   " " + Screen.orientation + " " + Screen.orientationB;
        }

        // Begins with the mode, draws one textured, coloured vertex and ends; "raised" when refused.
        public static string Draw(int mode)
        {
            try
            {
                Drawing.Begin((DrawingMode)mode);
            }
            catch (EngineException)
            {
                return "raised";
            }
            Drawing.SetColor(new Color { r = 1.0f, g = 0.0f, b = 0.0f, a = 1.0f });
            Drawing.TexCoordUv(0.5f, 0.5f);
            Drawing.UnitTexCoord(1, 0.0f, 1.0f, 0.0f);
            Drawing.VertexAt(new Vector3 { x = 1.0f, y = 2.0f, z = 3.0f });
            Drawing.End();
            return "drawn";
        }

        // Sets the three matrices to translations by t (view along x, world along y, projection along z)
        // and saves them.
        public static void SaveTranslated(float t)
        {
            Drawing.SetView(new Matrix4x4 { m00 = 1, m11 = 1, m22 = 1, m33 = 1, m03 = t });
            Drawing.SetWorld(new Matrix4x4 { m00 = 1, m11 = 1, m22 = 1, m33 = 1, m13 = t });
            Drawing.SetProjection(new Matrix4x4 { m00 = 1, m11 = 1, m22 = 1, m33 = 1, m23 = t });
            Drawing.SaveMatrices();
        }

        public static void Restore()
        {
            Drawing.RestoreMatrices();
        }

        // The device form of the identity projection: the elements that change, in column-major order.
        public static string DeviceProjection(bool renderIntoTexture)
        {
            Matrix4x4 m = Drawing.DeviceProjection(new Matrix4x4 { m00 = 1, m11 = 1, m22 = 1, m33 = 1 },
                                                   renderIntoTexture);
            return m.m11 + " " + m.m22 + " " + m.m23;
        }

        public static void Clear(bool depth, bool color)
        {
            Drawing.Clear(depth, color, new Color { r = 0.0f, g = 0.0f, b = 1.0f, a = 1.0f }, 1.0f);
        }
    }
}
