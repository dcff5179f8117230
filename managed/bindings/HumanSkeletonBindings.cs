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

    // An avatar: a skeleton with its rest pose and, for a human, the body map. A bone the avatar does not
    // map answers 0, the identity, the default axis signs and false.
    public sealed class Avatar : Object
    {
        public extern bool HasData
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The dof's limits in degrees.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetDofRange(int dof, float minimum, float maximum);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetHumanParameter(int parameter, float value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetAxisLength(int bone);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void GetPreRotation(int bone, out Quaternion rotation);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void GetPostRotation(int bone, out Quaternion rotation);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void GetFrameRotation(int bone, ref Quaternion a, ref Quaternion b, out Quaternion rotation);

        // The bone's rotation from its three dof values.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void GetRollRotation(int bone, ref Vector3 dofs, out Quaternion rotation);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void GetLimitSign(int bone, out Vector3 sign);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool IsBoneMapped(int bone);
    }
}
