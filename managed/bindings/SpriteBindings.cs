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
            return INTERNAL_CALL_Create(texture, ref rect, ref pivot, pixelsPerUnit, extrude, meshType,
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
        private static extern Sprite INTERNAL_CALL_Create(Texture2D texture, ref Rect rect, ref Vector2 pivot,
                                                          float pixelsPerUnit, uint extrude,
                                                          SpriteMeshType meshType, ref Vector4 border);

        public Bounds bounds
        {
            get
            {
                Bounds value;
                INTERNAL_get_bounds(out value);
                return value;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_bounds(out Bounds value);

        public Rect rect
        {
            get
            {
                Rect value;
                INTERNAL_get_rect(out value);
                return value;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_rect(out Rect value);

        public extern float pixelsPerUnit
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern Texture2D texture
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Whether atlas packing placed the texture rectangle.
        public extern bool packed
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public Vector4 border
        {
            get
            {
                Vector4 value;
                INTERNAL_get_border(out value);
                return value;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_border(out Vector4 value);

        // The texture rectangle shrunk by the borders, in UVs (x0, y0, x1, y1).
        public Vector4 innerUV
        {
            get
            {
                Vector4 value;
                INTERNAL_GetInnerUV(out value);
                return value;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_GetInnerUV(out Vector4 value);

        // The texture rectangle in UVs (x0, y0, x1, y1).
        public Vector4 outerUV
        {
            get
            {
                Vector4 value;
                INTERNAL_GetOuterUV(out value);
                return value;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_GetOuterUV(out Vector4 value);

        // The transparent margins cut away around the texture rectangle (left, bottom, right, top).
        public Vector4 padding
        {
            get
            {
                Vector4 value;
                INTERNAL_GetPadding(out value);
                return value;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_GetPadding(out Vector4 value);

        // The smallest size the borders leave: (left + right, bottom + top).
        public Vector2 minSize
        {
            get
            {
                Vector2 value;
                INTERNAL_GetMinSize(out value);
                return value;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_GetMinSize(out Vector2 value);
    }
}

namespace VireoEngine
{
    // The renderer of one sprite, tinted by a colour (in gamma space).
    public sealed partial class SpriteComponent : Renderer
    {
        // Null when the renderer has no sprite or its sprite is gone.
        public extern Sprite sprite
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public Color color
        {
            get
            {
                Color value;
                INTERNAL_get_color(out value);
                return value;
            }
            set { INTERNAL_set_color(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_color(out Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_color(ref Color value);
    }
}
