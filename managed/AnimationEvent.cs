using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VireoEngine
{
    // An animation event: a script method of a name called at a time of a clip, with its parameters. The
    // engine's event record is the first field, right after the object header; the second says who may
    // change it. An event a script makes owns its record and may be changed; one the engine hands to an
    // event method is the engine's, read-only, and empty once the method has returned.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AnimationEvent
    {
        // The source of events that scripts make (and may change).
        internal const int ScriptSource = 1;

        internal IntPtr nativeEvent;
        internal int source;

        public AnimationEvent()
        {
            source = ScriptSource;
            Create();
        }

        ~AnimationEvent()
        {
            Destroy();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Create();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Destroy();

        public extern string StringParameter
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float FloatParameter
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int IntParameter
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern string FunctionName
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float Time
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int MessageOptions
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Object ObjectParameter
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The state whose playback fired the event; null for an event a script made.
        public extern AnimationState AnimationState
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }

    // The base of playable animation assets.
    public class Motion : Object
    {
    }

    // An animation clip: curves by property path and events; scripts build legacy clips.
    public sealed class AnimationClip : Motion
    {
        public AnimationClip()
        {
            CreateForScript(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CreateForScript(AnimationClip self);

        // Poses the entity's hierarchy as the clip has it at the time (wrapped by the clip's wrap mode).
        public void SampleAnimation(Entity entity, float time)
        {
            SampleOnEntity(entity, this, time);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool SampleOnEntity(Entity entity, AnimationClip clip, float time);

        public extern float Length
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        internal extern float StartTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        internal extern float StopTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern float SampleRate
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Sets the curve of one property of the object at the path (null removes it).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetCurve(string relativePath, Type type, string propertyName, AnimationCurve curve);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void AlignQuaternionSigns();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ClearCurves();

        public extern AnimationWrapMode WrapMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public void AddEvent(AnimationEvent evt)
        {
            AddEventInternal(evt);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void AddEventInternal(AnimationEvent evt);

        public Bounds Bounds
        {
            get
            {
                Bounds bounds;
                GetBounds(out bounds);
                return bounds;
            }
            set { SetBounds(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetBounds(out Bounds bounds);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetBounds(ref Bounds bounds);
    }
}
