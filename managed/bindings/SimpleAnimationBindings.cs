using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // The wrap modes of clips and animation states.
    public enum WrapMode
    {
        Default = 0,
        Once = 1,
        Loop = 2,
        PingPong = 4,
        ClampForever = 8
    }

    // Which states a play acts on: those of the played state's layer, or every layer.
    public enum PlayMode
    {
        StopSameLayer = 0,
        StopAll = 4
    }

    // When a queued play starts: once the states it waits for have finished, or at once.
    public enum QueueMode
    {
        CompleteOthers = 0,
        PlayNow = 2
    }

    public enum AnimationBlendMode
    {
        Blend = 0,
        Additive = 1
    }

    // One clip playing in a SimpleAnimation: its time, speed, weight, layer and wrap mode. The state
    // belongs to its component; once the component or the clip's state is gone every call raises.
    public sealed class AnimationState : Object
    {
        AnimationState()
        {
        }

        public extern bool Enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float Weight
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern WrapMode WrapMode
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

        public extern float NormalizedTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float Speed
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float NormalizedSpeed
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float Length
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int Layer
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern AnimationClip Clip
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The state's own name (the engine object's name operation does not apply to a state).
        public new extern string Name
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern AnimationBlendMode BlendMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void AddMixingTransform(Transform mix, bool recursive);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RemoveMixingTransform(Transform mix);
    }

    // The older clip player: plays, cross-fades, blends and queues clips on its entity's hierarchy.
    public sealed partial class SimpleAnimation : EnableableComponent
    {
        public extern AnimationClip Clip
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool PlayAutomatically
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern WrapMode WrapMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool IsPlaying
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern bool AnimatePhysics
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool OnlyWhenVisible
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // 0 animates always, 1 only while a renderer below is visible (2 and 3 mean 1).
        public extern int CullingType
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void StopAll();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Stop(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Rewind(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RewindAll();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Sample();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool IsPlayingState(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool Play(string name, PlayMode mode);

        public bool Play(string name)
        {
            return Play(name, PlayMode.StopSameLayer);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool PlayDefault(PlayMode mode);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void CrossFade(string name, float fadeLength, PlayMode mode);

        public void CrossFade(string name, float fadeLength)
        {
            CrossFade(name, fadeLength, PlayMode.StopSameLayer);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Blend(string name, float targetWeight, float fadeLength);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AnimationState CrossFadeQueued(string name, float fadeLength, QueueMode queue, PlayMode mode);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AnimationState PlayQueued(string name, QueueMode queue, PlayMode mode);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void AddClip(AnimationClip clip, string name, int firstFrame, int lastFrame, bool addLoopFrame);

        public void AddClip(AnimationClip clip, string name)
        {
            AddClip(clip, name, int.MinValue, int.MaxValue, false);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RemoveClip(AnimationClip clip);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RemoveClipNamed(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetClipCount();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SyncLayer(int layer);

        // The state of that name, or null.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AnimationState GetState(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetStateCount();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AnimationState GetStateAt(int index);

        public AnimationState this[string name]
        {
            get { return GetState(name); }
        }

        public Bounds LocalBounds
        {
            get { Bounds value; GetBounds(out value); return value; }
            set { SetBounds(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetBounds(out Bounds value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetBounds(ref Bounds value);
    }
}
