using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // Each wrapping class makes its native record when it is constructed and frees it when it is finalized.
    public sealed partial class AnimationCurve
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Init();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Cleanup();
    }

    public sealed partial class Gradient
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Init();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Cleanup();
    }

    public sealed partial class SideOffsets
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Init();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Cleanup();
    }

    public sealed partial class ControlStyle
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Init();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Cleanup();
    }
}

namespace VireoEngine
{
    // A gradient's colour key: the colour (its alpha is not used) and the time in [0, 1].
    public struct GradientColorKey
    {
        public Color Color;
        public float Time;

        public GradientColorKey(Color keyColor, float keyTime)
        {
            Color = keyColor;
            Time = keyTime;
        }
    }

    // A gradient's alpha key: the alpha and the time in [0, 1].
    public struct GradientAlphaKey
    {
        public float Alpha;
        public float Time;

        public GradientAlphaKey(float keyAlpha, float keyTime)
        {
            Alpha = keyAlpha;
            Time = keyTime;
        }
    }

    public sealed partial class Gradient
    {
        // The colour at time (clamped to [0, 1]).
        public Color Evaluate(float time)
        {
            Color value;
            EvaluateByRef(this, time, out value);
            return value;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void EvaluateByRef(Gradient self, float time, out Color value);

        // At most eight keys; a null array or more keys is reported and changes nothing.
        public extern GradientColorKey[] ColorKeys
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern GradientAlphaKey[] AlphaKeys
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetKeys(GradientColorKey[] colorKeys, GradientAlphaKey[] alphaKeys);
    }
}
