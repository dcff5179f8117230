using System;

namespace VireoEngine
{
    // Value types whose data the engine stores as its own value types, word for word.
    public struct Vector2 { public float X, Y; }
    public struct Vector3 { public float X, Y, Z; }
    public struct Vector4 { public float X, Y, Z, W; }
    public struct Quaternion { public float X, Y, Z, W; }
    public struct Rect { public float X, Y, Width, Height; }
    public struct Color { public float R, G, B, A; }
    public struct Color32 { public byte R, G, B, A; }
    // Column by column, as the engine keeps its matrices (mRC: row R, column C).
    public struct Matrix4x4
    {
        public float M00, M10, M20, M30, M01, M11, M21, M31, M02, M12, M22, M32, M03, M13, M23, M33;
    }
    public struct Bounds { public Vector3 Center, Extents; }
    public struct LayerMask { public uint Value; }
}
