using System;

namespace VireoEngine
{
    // Value types whose data the engine stores as its own value types, word for word.
    public struct Vector2 { public float x, y; }
    public struct Vector3 { public float x, y, z; }
    public struct Vector4 { public float x, y, z, w; }
    public struct Quaternion { public float x, y, z, w; }
    public struct Rect { public float x, y, width, height; }
    public struct Color { public float r, g, b, a; }
    public struct Color32 { public byte r, g, b, a; }
    // Column by column, as the engine keeps its matrices (mRC: row R, column C).
    public struct Matrix4x4
    {
        public float m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33;
    }
    public struct Bounds { public Vector3 center, extents; }
    public struct LayerMask { public uint value; }
}
