using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // The base of the assets that drive an animator: they give its clips and its state machine.
    public class AnimationControllerBase : Object
    {
    }

    // A controller that plays another controller with some of its clips replaced. The replacements are
    // kept by original clip, also while the controller it is built on is missing.
    public sealed class ClipOverrideController : AnimationControllerBase
    {
        public ClipOverrideController()
        {
            CreateForScript(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CreateForScript(ClipOverrideController self);

        // The controller whose clips are replaced.
        public extern AnimationControllerBase Controller
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The replacement of the controller's clip of that name; with effective set, the original clip
        // itself when its replacement no longer exists.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AnimationClip GetClipByName(string name, bool effective);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetClipByName(string name, AnimationClip clip);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AnimationClip GetClip(AnimationClip original, bool effective);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetClip(AnimationClip original, AnimationClip replacement);

        // The controller's clips, and each of them replaced by its replacement when it has one.
        public extern AnimationClip[] OriginalClips
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern AnimationClip[] OverrideClips
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
