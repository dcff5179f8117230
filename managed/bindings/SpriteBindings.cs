using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    public enum SpriteMeshType
    {
        FullRect = 0,
        Tight = 1,
    }

    // A 2D image: a rectangle of a texture with a pivot, a pixels-per-unit scale and nine-slice borders
    // (left, bottom, right, top in pixels).
    public sealed partial class Sprite : Object
    {
        // Null for a null texture; a region past the texture raises ArgumentException.
        public static Sprite Create(Texture2D texture, Rect rect, Vector2 pivot, float pixelsPerUnit,
                                    uint extrude, SpriteMeshType meshType, Vector4 border)
        {
            return CreateByRef(texture, ref rect, ref pivot, pixelsPerUnit, extrude, meshType,
                                        ref border);
        }

        public static Sprite Create(Texture2D texture, Rect rect, Vector2 pivot, float pixelsPerUnit)
        {
            return Create(texture, rect, pivot, pixelsPerUnit, 0, SpriteMeshType.Tight, new Vector4());
        }

        public static Sprite Create(Texture2D texture, Rect rect, Vector2 pivot)
        {
            return Create(texture, rect, pivot, 100.0f);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Sprite CreateByRef(Texture2D texture, ref Rect rect, ref Vector2 pivot,
                                                          float pixelsPerUnit, uint extrude,
                                                          SpriteMeshType meshType, ref Vector4 border);

        public Bounds Bounds
        {
            get
            {
                Bounds value;
                ReadBoundsByRef(out value);
                return value;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void ReadBoundsByRef(out Bounds value);

        public Rect Rect
        {
            get
            {
                Rect value;
                ReadRectByRef(out value);
                return value;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void ReadRectByRef(out Rect value);

        public extern float PixelsPerUnit
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern Texture2D Texture
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Whether atlas packing placed the texture rectangle.
        public extern bool Packed
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public Vector4 Border
        {
            get
            {
                Vector4 value;
                ReadBorderByRef(out value);
                return value;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void ReadBorderByRef(out Vector4 value);

        // The texture rectangle shrunk by the borders, in UVs (x0, y0, x1, y1).
        public Vector4 InnerUV
        {
            get
            {
                Vector4 value;
                GetInnerUVByRef(out value);
                return value;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void GetInnerUVByRef(out Vector4 value);

        // The texture rectangle in UVs (x0, y0, x1, y1).
        public Vector4 OuterUV
        {
            get
            {
                Vector4 value;
                GetOuterUVByRef(out value);
                return value;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void GetOuterUVByRef(out Vector4 value);

        // The transparent margins cut away around the texture rectangle (left, bottom, right, top).
        public Vector4 Padding
        {
            get
            {
                Vector4 value;
                GetPaddingByRef(out value);
                return value;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void GetPaddingByRef(out Vector4 value);

        // The smallest size the borders leave: (left + right, bottom + top).
        public Vector2 MinSize
        {
            get
            {
                Vector2 value;
                GetMinSizeByRef(out value);
                return value;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void GetMinSizeByRef(out Vector2 value);
    }
}

namespace VireoEngine
{
    // The renderer of one sprite, tinted by a colour (in gamma space).
    public sealed partial class SpriteComponent : Renderer
    {
        // Null when the renderer has no sprite or its sprite is gone.
        public extern Sprite Sprite
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public Color Color
        {
            get
            {
                Color value;
                ReadColorByRef(out value);
                return value;
            }
            set { WriteColorByRef(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void ReadColorByRef(out Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void WriteColorByRef(ref Color value);
    }
}
