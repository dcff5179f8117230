using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // A light: spot (0), directional (1), point (2) or area (3).
    public sealed partial class Light : EnableableComponent
    {
        // A setting that no longer exists: both calls only report an error.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ReadRemovedSetting();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void WriteRemovedSetting();

        // The active lights of the type whose culling mask holds the layer (taken modulo 32), in list order.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Light[] GetLights(int type, int layer);

        public extern int Type
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public Color Color
        {
            get { Color value; ReadColorByRef(out value); return value; }
            set { WriteColorByRef(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadColorByRef(out Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteColorByRef(ref Color value);

        // Kept between 0 and 8.
        public extern float Intensity
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // 0: no shadows, 1 hard, 2 soft.
        public extern int ShadowKind
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float ShadowStrength
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float ShadowBias
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float ShadowSoftness
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float ShadowSoftnessFade
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // A range at or below a small floor becomes 0.
        public extern float Range
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float SpotAngle
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The world size a directional light's cookie covers.
        public extern float CookieSize
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Texture Cookie
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The projected sprite set drawn for the light; null for none.
        public extern SpriteSetAsset SpriteSet
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // 0 automatic, 1 always per pixel, 2 never per pixel; other values raise ArgumentException.
        public extern int RenderMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Draw a camera-facing sprite at the light.
        public extern bool DrawsSprite
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int VisibleLayers
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }

    public sealed partial class Entity
    {
        // The first entity carrying the tag, or null; an undefined tag raises EngineException.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Entity FindByTag(string tag);
    }
}
