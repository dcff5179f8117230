using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // A screen mode: size in pixels and refresh rate in hertz (0 when not known).
    public struct Resolution
    {
        public int Width;
        public int Height;
        public int RefreshRate;
    }

    // The screen: its size, mode and cursor. Resolution and full-screen changes are requests that the next
    // frame applies.
    public static partial class Screen
    {
        public static Resolution Resolution
        {
            get
            {
                Resolution value;
                ReadResolutionByRef(out value);
                return value;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void ReadResolutionByRef(out Resolution value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetResolution(int width, int height, bool fullScreen, int refreshRate);

        public static extern bool CursorVisible
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool CursorLocked
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern int Width
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int Height
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Pixels per inch, rounded.
        public static extern int PixelDensity
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool FullScreen
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The four orientation permissions, by their bit.
        public static extern bool OrientationAllowed1
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool OrientationAllowed2
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool OrientationAllowed4
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool OrientationAllowed8
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern int Orientation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern int OrientationB
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }

    public enum DrawingMode
    {
        Lines = 1,
        Triangles = 4,
        TriangleStrip = 5,
        Quads = 7,
    }

    // Immediate drawing on the graphics device: vertices with the colour and texture coordinates set
    // before them, between Begin and End; the device's matrices, saved and restored as a set of three.
    public static partial class Drawing
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Vertex(float x, float y, float z);

        public static void VertexAt(Vector3 v)
        {
            VertexAtByRef(ref v);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void VertexAtByRef(ref Vector3 v);

        public static void SetColor(Color c)
        {
            ColorByRef(ref c);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void ColorByRef(ref Color c);

        public static void TexCoordAt(Vector3 v)
        {
            TexCoordAtByRef(ref v);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void TexCoordAtByRef(ref Vector3 v);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void TexCoordUv(float x, float y);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void TexCoord(float x, float y, float z);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void UnitTexCoordUv(int unit, float x, float y);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void UnitTexCoord(int unit, float x, float y, float z);

        public static void UnitTexCoordAt(int unit, Vector3 v)
        {
            UnitTexCoordAtByRef(unit, ref v);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void UnitTexCoordAtByRef(int unit, ref Vector3 v);

        // Any other mode raises EngineException.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Begin(DrawingMode mode);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void End();

        // A projection over 0 to 1 in x and y, and the identity view.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void LoadUnitOrtho();

        public static void SetViewport(Rect pixels)
        {
            SetViewportByRef(ref pixels);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void SetViewportByRef(ref Rect pixels);

        public static void SetProjection(Matrix4x4 m)
        {
            SetProjectionByRef(ref m);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void SetProjectionByRef(ref Matrix4x4 m);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ResetView();

        public static Matrix4x4 GetWorldView()
        {
            Matrix4x4 m;
            GetWorldViewByRef(out m);
            return m;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void GetWorldViewByRef(out Matrix4x4 m);

        public static void SetView(Matrix4x4 m)
        {
            SetViewByRef(ref m);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void SetViewByRef(ref Matrix4x4 m);

        public static void SetWorld(Matrix4x4 m)
        {
            SetWorldByRef(ref m);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void SetWorldByRef(ref Matrix4x4 m);

        // Saves the view, world and projection matrices; up to fifteen sets.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SaveMatrices();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RestoreMatrices();

        // The projection as the device uses it.
        public static Matrix4x4 DeviceProjection(Matrix4x4 projection, bool renderIntoTexture)
        {
            Matrix4x4 m;
            DeviceProjectionByRef(ref projection, renderIntoTexture, out m);
            return m;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void DeviceProjectionByRef(ref Matrix4x4 projection, bool renderIntoTexture,
                                                                  out Matrix4x4 m);

        public static extern bool SRGBWrite
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool Wireframe
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetInvertCulling(bool invert);

        public static void Clear(bool clearDepth, bool clearColor, Color color, float depth)
        {
            ClearByRef(clearDepth, clearColor, ref color, depth);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void ClearByRef(bool clearDepth, bool clearColor, ref Color color,
                                                       float depth);

        // Forgets the device's cached state, keeping its matrices.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ResetDeviceState();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RunPluginEvent(int eventId);
    }
}
