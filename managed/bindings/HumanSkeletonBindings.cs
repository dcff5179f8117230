using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // The fixed human skeleton: 54 bones (0-23 body, 24-38 first hand, 39-53 second hand) and 92 dofs
    // (0-51 body, 52-71 first hand, 72-91 second hand). Ids outside these ranges answer -1, false or 0.
    public static class HumanSkeleton
    {
        // The dof that moves the bone about its axis (0, 1 or 2), or -1.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int DofForBone(int bone, int axis);

        // The bone that the dof moves, or -1.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int BoneForDof(int dof);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsRequiredBone(int bone);

        public static extern int RequiredBoneCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The dof's default limits in degrees.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float DofDefaultMinimum(int dof);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float DofDefaultMaximum(int dof);

        // The names in id order, a new array on every read.
        public static extern string[] DofNames
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string[] BoneNames
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
