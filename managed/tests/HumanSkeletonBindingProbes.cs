using System;
using System.Globalization;
using VireoEngine;

namespace VireoEngineTests
{
    // Asks the human skeleton's questions from a script.
    public static class HumanSkeletonBindingProbe
    {
        static string F(float value)
        {
            return value.ToString("R", CultureInfo.InvariantCulture);
        }

        // "dof bone required min max" for the bone's axis.
        public static string Ask(int bone, int axis)
        {
            int dof = HumanSkeleton.DofForBone(bone, axis);
            return dof + " " + HumanSkeleton.BoneForDof(dof) + " " + (HumanSkeleton.IsRequiredBone(bone) ? 1 : 0) +
                   " " + F(HumanSkeleton.DofDefaultMinimum(dof)) + " " + F(HumanSkeleton.DofDefaultMaximum(dof));
        }

        public static int RequiredCount()
        {
            return HumanSkeleton.RequiredBoneCount;
        }

        // "count first last same" for the dof names (which is 0) or the bone names; "same" is 1 when two
        // reads gave the same array object, and a read's array is changed to show that the next is new.
        public static string Names(int which)
        {
            string[] first = which == 0 ? HumanSkeleton.DofNames : HumanSkeleton.BoneNames;
            string firstName = first.Length > 0 ? first[0] : "";
            string lastName = first.Length > 0 ? first[first.Length - 1] : "";
            if (first.Length > 0)
            {
                first[0] = "changed";
            }
            string[] second = which == 0 ? HumanSkeleton.DofNames : HumanSkeleton.BoneNames;
            bool same = object.ReferenceEquals(first, second) || (second.Length > 0 && second[0] == "changed");
            return first.Length + "|" + firstName + "|" + lastName + "|" + (same ? 1 : 0);
        }
    }

    // Reads an avatar's human data from a script.
    public static class AvatarBindingProbe
    {
        static string F(float value)
        {
            return value.ToString("R", CultureInfo.InvariantCulture);
        }

        static string Q(Quaternion q)
        {
            return F(q.X) + "," + F(q.Y) + "," + F(q.Z) + "," + F(q.W);
        }

        // "hasData mapped length pre post sign frame roll" for the bone.
        public static string Ask(Avatar avatar, int bone)
        {
            Quaternion pre, post, frame, roll;
            Vector3 sign;
            avatar.GetPreRotation(bone, out pre);
            avatar.GetPostRotation(bone, out post);
            avatar.GetLimitSign(bone, out sign);
            Quaternion a = new Quaternion { X = 0.0f, Y = 0.0f, Z = 0.0f, W = 1.0f };
            Quaternion b = new Quaternion { X = 0.0f, Y = 0.0f, Z = 0.0f, W = 1.0f };
            avatar.GetFrameRotation(bone, ref a, ref b, out frame);
            Vector3 dofs = new Vector3 { X = 0.25f, Y = -0.5f, Z = 0.125f };
            avatar.GetRollRotation(bone, ref dofs, out roll);
            return (avatar.HasData ? 1 : 0) + " " + (avatar.IsBoneMapped(bone) ? 1 : 0) + " " +
                   F(avatar.GetAxisLength(bone)) + " " + Q(pre) + " " + Q(post) + " " + F(sign.X) + "," +
                   F(sign.Y) + "," + F(sign.Z) + " " + Q(frame) + " " + Q(roll);
        }

        public static Avatar BuildGeneric(Entity root, string rootBoneName)
        {
            return Avatar.BuildGeneric(root, rootBoneName);
        }

        // A human avatar mapping bone i to human bone name i, with default limits.
        public static Avatar BuildHuman(Entity root, string[] boneNames, string[] humanNames)
        {
            HumanDescriptionRecord description = new HumanDescriptionRecord();
            description.Human = new HumanBoneRecord[boneNames.Length];
            for (int i = 0; i < boneNames.Length; ++i)
            {
                description.Human[i].BoneName = boneNames[i];
                description.Human[i].HumanName = humanNames[i];
                description.Human[i].UseDefaultLimits = 1;
            }
            description.Skeleton = new SkeletonBoneRecord[0];
            description.UpperArmTwist = 0.5f;
            description.LowerArmTwist = 0.5f;
            description.UpperLegTwist = 0.5f;
            description.LowerLegTwist = 0.5f;
            description.ArmStretch = 0.05f;
            description.LegStretch = 0.05f;
            return Avatar.BuildHuman(root, ref description);
        }

        // The type of the exception that building from a null entity raises.
        public static string BuildFromNothing()
        {
            try
            {
                Avatar.BuildGeneric(null, "");
                return "none";
            }
            catch (Exception error)
            {
                return error.GetType().Name;
            }
        }

        public static void SetDofRange(Avatar avatar, int dof, float minimum, float maximum)
        {
            avatar.SetDofRange(dof, minimum, maximum);
        }
    }
}
