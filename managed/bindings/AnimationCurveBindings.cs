using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VireoEngine
{
    // One key of a float curve: time, value and the slopes into and out of it.
    [StructLayout(LayoutKind.Sequential)]
    public struct Keyframe
    {
        public float Time;
        public float Value;
        public float InSlope;
        public float OutSlope;

        public Keyframe(float time, float value)
        {
            Time = time;
            Value = value;
            InSlope = 0.0f;
            OutSlope = 0.0f;
        }

        public Keyframe(float time, float value, float inSlope, float outSlope)
        {
            Time = time;
            Value = value;
            InSlope = inSlope;
            OutSlope = outSlope;
        }
    }

    // How a curve (or a clip) continues past its keys: a curve reads back Repeat, PingPong or Clamp.
    public enum AnimationWrapMode
    {
        Default = 0,
        Once = 1,
        Repeat = 2,
        PingPong = 4,
        Clamp = 8
    }

    // The key editing of a float curve.
    public sealed partial class AnimationCurve
    {
        public AnimationCurve(params Keyframe[] keys)
        {
            InitFromKeys(keys);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void InitFromKeys(Keyframe[] keys);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float Evaluate(float time);

        // The new key's index, or -1 when a key has that time already.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int AddKey(float time, float value);

        public int AddKey(Keyframe key)
        {
            return AddKeyInternal(ref key);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern int AddKeyInternal(ref Keyframe key);

        public int MoveKey(int index, Keyframe key)
        {
            return MoveKeyInternal(index, ref key);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern int MoveKeyInternal(int index, ref Keyframe key);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RemoveKey(int index);

        public Keyframe this[int index]
        {
            get
            {
                Keyframe key;
                GetKey(index, out key);
                return key;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetKey(int index, out Keyframe key);

        public extern Keyframe[] Keys
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public int KeyCount
        {
            get { return Keys.Length; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SmoothTangents(int index, float weight);

        public extern AnimationWrapMode PreWrapMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern AnimationWrapMode PostWrapMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
