using VireoEngine;

namespace VireoEngineTests
{
    // A script on a humanoid animator's entity: its IK method logs the layer it is called for and, once
    // given a goal, puts the left hand on it from there and turns the head (alone) towards a point.
    public class AnimatorIkScript : ScriptComponent
    {
        const int LeftHand = 2;
        static string log = "";
        static bool placeHand;
        static Vector3 handGoal;
        static Vector3 lookAt;

        public static void Reset()
        {
            log = "";
            placeHand = false;
        }

        public static string Log()
        {
            return log;
        }

        public static void PlaceHand(float x, float y, float z, float lookX, float lookY, float lookZ)
        {
            placeHand = true;
            handGoal = new Vector3 { X = x, Y = y, Z = z };
            lookAt = new Vector3 { X = lookX, Y = lookY, Z = lookZ };
        }

        void animatorIk(int layer)
        {
            log += "ik " + layer + ";";
            if (!placeHand)
            {
                return;
            }
            Animator animator = GetComponent<Animator>();
            animator.SetIKPosition(LeftHand, handGoal);
            animator.SetIKPositionWeight(LeftHand, 1.0f);
            animator.SetLookAtPosition(lookAt);
            animator.SetLookAtWeight(1.0f, 0.0f, 1.0f, 0.0f, 0.0f);
        }
    }

    // A script that takes the animator's motion over: it counts the frames it was handed.
    public class AnimatorMoveScript : ScriptComponent
    {
        static int moves;

        public static void Reset()
        {
            moves = 0;
        }

        public static int Moves()
        {
            return moves;
        }

        void animatorMove()
        {
            ++moves;
        }
    }
}
