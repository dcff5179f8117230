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

    // A bone of the rest pose a human description gives: its name and local transform; the transform is
    // applied only when TransformModified is not 0.
    public struct SkeletonBoneRecord
    {
        public string Name;
        public Vector3 Position;
        public Quaternion Rotation;
        public Vector3 Scale;
        public int TransformModified;
    }

    // The human bone that a bone of the hierarchy stands for, with its limits in degrees (used when
    // UseDefaultLimits is not 1).
    public struct HumanBoneRecord
    {
        public string BoneName;
        public string HumanName;
        public Vector3 LimitMinimum;
        public Vector3 LimitMaximum;
        public Vector3 LimitCentre;
        public float AxisLength;
        public int UseDefaultLimits;
    }

    // The human bones, the rest pose and the seven proportions of a human avatar.
    public struct HumanDescriptionRecord
    {
        public HumanBoneRecord[] Human;
        public SkeletonBoneRecord[] Skeleton;
        public float UpperArmTwist;
        public float LowerArmTwist;
        public float UpperLegTwist;
        public float LowerLegTwist;
        public float ArmStretch;
        public float LegStretch;
        public float FeetSpacing;
    }

    // An avatar: a skeleton with its rest pose and, for a human, the body map. A bone the avatar does not
    // map answers 0, the identity, the default axis signs and false.
    public sealed class Avatar : Object
    {
        // A generic avatar of the entity's hierarchy, its root motion taken from the named bone (none when
        // empty). A failed build is reported and the avatar comes back as built.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Avatar BuildGeneric(Entity entity, string rootBoneName);

        // A human avatar of the entity's hierarchy as the description maps its bones.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Avatar BuildHuman(Entity entity, ref HumanDescriptionRecord description);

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
