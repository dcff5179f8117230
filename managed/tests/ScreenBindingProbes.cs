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
            Screen.FullScreen = Screen.FullScreen;
            Screen.OrientationAllowed2 = true;
            Screen.OrientationAllowed8 = true;
            Screen.OrientationAllowed8 = false;
            Screen.Orientation = 3;
            Screen.OrientationB = 9;
            Resolution r = Screen.Resolution;
            return r.Width + "x" + r.Height + " " + Screen.FullScreen + " " + Screen.OrientationAllowed1 + " " +
                   Screen.OrientationAllowed2 + " " + Screen.OrientationAllowed4 + " " + Screen.OrientationAllowed8 +
                   " " + Screen.Orientation + " " + Screen.OrientationB;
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
            Drawing.SetColor(new Color { R = 1.0f, G = 0.0f, B = 0.0f, A = 1.0f });
            Drawing.TexCoordUv(0.5f, 0.5f);
            Drawing.UnitTexCoord(1, 0.0f, 1.0f, 0.0f);
            Drawing.VertexAt(new Vector3 { X = 1.0f, Y = 2.0f, Z = 3.0f });
            Drawing.End();
            return "drawn";
        }

        // Sets the three matrices to translations by t (view along x, world along y, projection along z)
        // and saves them.
        public static void SaveTranslated(float t)
        {
            Drawing.SetView(new Matrix4x4 { M00 = 1, M11 = 1, M22 = 1, M33 = 1, M03 = t });
            Drawing.SetWorld(new Matrix4x4 { M00 = 1, M11 = 1, M22 = 1, M33 = 1, M13 = t });
            Drawing.SetProjection(new Matrix4x4 { M00 = 1, M11 = 1, M22 = 1, M33 = 1, M23 = t });
            Drawing.SaveMatrices();
        }

        public static void Restore()
        {
            Drawing.RestoreMatrices();
        }

        // The device form of the identity projection: the elements that change, in column-major order.
        public static string DeviceProjection(bool renderIntoTexture)
        {
            Matrix4x4 m = Drawing.DeviceProjection(new Matrix4x4 { M00 = 1, M11 = 1, M22 = 1, M33 = 1 },
                                                   renderIntoTexture);
            return m.M11 + " " + m.M22 + " " + m.M23;
        }

        public static void Clear(bool depth, bool color)
        {
            Drawing.Clear(depth, color, new Color { R = 0.0f, G = 0.0f, B = 1.0f, A = 1.0f }, 1.0f);
        }
    }
}
