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

    // What the changing scripts below do to their animator from inside its message, once after Arm: set its
    // controller to null, rebind it or deactivate its entity. Seen records: "kept" when the animator's
    // current state on layer 0 reads the same after the change as before it (the records of the frame
    // being evaluated are still there), "changed" otherwise.
    public static class AnimatorChange
    {
        static string action = "";
        static string seen = "";

        public static void Arm(string what)
        {
            action = what;
            seen = "";
        }

        public static string Seen()
        {
            return seen;
        }

        public static void Apply(ScriptComponent script)
        {
            string what = action;
            action = "";
            if (what == "")
            {
                return;
            }
            Animator animator = script.GetComponent<Animator>();
            AnimatorStateInfo before;
            animator.GetCurrentStateInfo(0, out before);
            Change(script, animator, what);
            AnimatorStateInfo after;
            animator.GetCurrentStateInfo(0, out after);
            bool kept = before.FullPathHash != 0 && before.FullPathHash == after.FullPathHash &&
                        before.NormalizedTime == after.NormalizedTime;
            seen += kept ? "kept;" : "changed;";
        }

        static void Change(ScriptComponent script, Animator animator, string what)
        {
            if (what == "controller")
            {
                animator.Controller = null;
            }
            else if (what == "rebind")
            {
                animator.Rebind();
            }
            else if (what == "deactivate")
            {
                script.Entity.SetActive(false);
            }
        }
    }

    public class AnimatorIkChangeScript : ScriptComponent
    {
        void animatorIk(int layer)
        {
            AnimatorChange.Apply(this);
        }
    }

    public class AnimatorMoveChangeScript : ScriptComponent
    {
        void animatorMove()
        {
            AnimatorChange.Apply(this);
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
