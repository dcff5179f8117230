using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // A screen mode: size in pixels and refresh rate in hertz (0 when not known).
    public struct Resolution
    {
        public int width;
        public int height;
        public int refreshRate;
    }

    // The screen: its size, mode and cursor. Resolution and full-screen changes are requests that the next
    // frame applies.
    public static partial class Screen
    {
        public static Resolution resolution
        {
            get
            {
                Resolution value;
                INTERNAL_get_resolution(out value);
                return value;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_get_resolution(out Resolution value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetResolution(int width, int height, bool fullScreen, int refreshRate);

        public static extern bool cursorVisible
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool cursorLocked
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern int width
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int height
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Pixels per inch, rounded.
        public static extern int pixelDensity
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool fullScreen
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The four orientation permissions, by their bit.
        public static extern bool orientationAllowed1
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool orientationAllowed2
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool orientationAllowed4
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool orientationAllowed8
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern int orientation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern int orientationB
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
            INTERNAL_CALL_VertexAt(ref v);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_VertexAt(ref Vector3 v);

        public static void SetColor(Color c)
        {
            INTERNAL_CALL_Color(ref c);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Color(ref Color c);

        public static void TexCoordAt(Vector3 v)
        {
            INTERNAL_CALL_TexCoordAt(ref v);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_TexCoordAt(ref Vector3 v);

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
            INTERNAL_CALL_UnitTexCoordAt(unit, ref v);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_UnitTexCoordAt(int unit, ref Vector3 v);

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
            INTERNAL_CALL_SetViewport(ref pixels);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetViewport(ref Rect pixels);

        public static void SetProjection(Matrix4x4 m)
        {
            INTERNAL_CALL_SetProjection(ref m);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetProjection(ref Matrix4x4 m);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ResetView();

        public static Matrix4x4 GetWorldView()
        {
            Matrix4x4 m;
            INTERNAL_CALL_GetWorldView(out m);
            return m;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_GetWorldView(out Matrix4x4 m);

        public static void SetView(Matrix4x4 m)
        {
            INTERNAL_CALL_SetView(ref m);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetView(ref Matrix4x4 m);

        public static void SetWorld(Matrix4x4 m)
        {
            INTERNAL_CALL_SetWorld(ref m);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetWorld(ref Matrix4x4 m);

        // Saves the view, world and projection matrices; up to fifteen sets.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SaveMatrices();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RestoreMatrices();

        // The projection as the device uses it.
        public static Matrix4x4 DeviceProjection(Matrix4x4 projection, bool renderIntoTexture)
        {
            Matrix4x4 m;
            INTERNAL_CALL_DeviceProjection(ref projection, renderIntoTexture, out m);
            return m;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_DeviceProjection(ref Matrix4x4 projection, bool renderIntoTexture,
                                                                  out Matrix4x4 m);

        public static extern bool sRGBWrite
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool wireframe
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
            INTERNAL_CALL_Clear(clearDepth, clearColor, ref color, depth);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Clear(bool clearDepth, bool clearColor, ref Color color,
                                                       float depth);

        // Forgets the device's cached state, keeping its matrices.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ResetDeviceState();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RunPluginEvent(int eventId);
    }
}
