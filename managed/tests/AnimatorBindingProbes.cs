using System;
using System.Globalization;
using VireoEngine;

namespace VireoEngineTests
{
    // Drives an animator from a script: parameters of every kind by name and by id (a wrong kind or an
    // unknown name changes nothing and reads back as 0 or false), a cross-fade, and the layers' current
    // and next states with their normalized times.
    public static class AnimatorBindingProbe
    {
        static string N(float value)
        {
            return value.ToString("0.###", CultureInfo.InvariantCulture);
        }

        // "floatByIdRead floatByNameRead | wrongKindFloat wrongKindInt | count | grounded | jumpSet jumpReset
        //  | missingFloat missingBool | damped | curve".
        public static string Parameters(Animator animator)
        {
            int speed = Animator.StringToHash("Speed");
            int count = Animator.StringToHash("Count");
            int jump = Animator.StringToHash("Jump");
            animator.SetFloat("Speed", 1.5f);
            string text = N(animator.GetFloat(speed));
            animator.SetFloat(speed, 2.5f);
            text += " " + N(animator.GetFloat("Speed"));
            animator.SetInteger("Speed", 9);
            animator.SetBool(speed, true);
            text += " | " + N(animator.GetFloat("Speed")) + " " + animator.GetInteger(speed);
            animator.SetInteger("Count", 7);
            animator.SetInteger(count, animator.GetInteger("Count") + 1);
            animator.SetFloat(count, 4.5f);
            text += " | " + animator.GetInteger(count) + " " + N(animator.GetFloat("Count"));
            animator.SetBool("Grounded", true);
            text += " | " + animator.GetBool(Animator.StringToHash("Grounded"));
            animator.SetTrigger(jump);
            text += " | " + animator.GetBool("Jump");
            animator.ResetTrigger("Jump");
            text += " " + animator.GetBool(jump);
            animator.SetFloat("Missing", 3.0f);
            animator.SetTrigger(Animator.StringToHash("Missing"));
            text += " | " + N(animator.GetFloat("Missing")) + " " + animator.GetBool(Animator.StringToHash("Missing"));
            animator.SetFloat("Speed", 5.0f, 0.5f, 0.5f);
            text += " | " + N(animator.GetFloat(speed));
            text += " | " + animator.IsParameterControlledByCurve("Speed");
            return text;
        }

        public static int Hash(string name)
        {
            return Animator.StringToHash(name);
        }

        static string State(AnimatorStateInfo state, string name)
        {
            return state.IsName(name) + ":" + N(state.NormalizedTime) + ":" + state.Loop;
        }

        // "layers | idle | fading next progress currentClip:weight nextClip:weight | run | wave".
        public static string Playback(Animator animator)
        {
            string text = animator.LayerCount + " " + animator.GetLayerName(1) + " " + N(animator.GetLayerWeight(1));
            animator.Update(0.1f);
            text += " | " + State(animator.GetCurrentState(0), "Idle") + " " + animator.IsInTransition(0);
            animator.CrossFade("Run", 0.5f, -1, 0.0f);
            animator.Update(0.1f);
            AnimatorClipInfo[] current = animator.GetCurrentClipInfo(0);
            AnimatorClipInfo[] next = animator.GetNextClipInfo(0);
            text += " | " + animator.IsInTransition(0) + " " + State(animator.GetNextState(0), "Run") + " "
                + N(animator.GetTransition(0).NormalizedTime) + " " + current[0].ClipInstanceId
                + ":" + N(current[0].Weight) + " " + next[0].ClipInstanceId + ":" + N(next[0].Weight);
            for (int i = 0; i < 5; ++i)
            {
                animator.Update(0.1f);
            }
            text += " | " + State(animator.GetCurrentState(0), "Run") + " " + animator.IsInTransition(0);
            animator.Play("Wave", -1, 0.25f);
            animator.Update(0.5f);
            text += " | " + State(animator.GetCurrentState(0), "Wave");
            return text;
        }

        // Goals, look-at and target matching on an animator without human data: "positionWeight
        // rotationOfGoal4 | matchPast5 matchRoot afterInterrupt"; the target is then body part 3 at 0.5. The goals and the
        // look-at are there only with a humanoid avatar; matching needs the base layer alone.
        public static string Goals(Animator animator)
        {
            animator.SetIKPosition(2, new Vector3 { X = 1.0f, Y = 2.0f, Z = 3.0f });
            animator.SetIKPositionWeight(2, 1.0f);
            animator.SetLookAtPosition(new Vector3 { X = 0.0f, Y = 1.0f, Z = 5.0f });
            animator.SetLookAtWeight(0.5f, 1.0f, 1.0f, 0.0f, 0.25f);
            Quaternion q = animator.GetIKRotation(4);
            string text = N(animator.GetIKPositionWeight(2)) + " " + N(q.X) + ":" + N(q.Y) + ":" + N(q.Z) + ":" + N(q.W);
            MatchTargetWeights weights = new MatchTargetWeights(new Vector3 { X = 1.0f, Y = 1.0f, Z = 1.0f }, 1.0f);
            Vector3 place = new Vector3 { X = 1.0f, Y = 0.0f, Z = 0.0f };
            Quaternion turn = new Quaternion { X = 0.0f, Y = 0.0f, Z = 0.0f, W = 1.0f };
            animator.MatchTarget(place, turn, 6, weights, 0.2f, 0.5f);
            text += " | " + animator.IsMatchingTarget;
            animator.MatchTarget(place, turn, 1, weights, 0.2f, 0.5f);
            text += " " + animator.IsMatchingTarget;
            animator.InterruptMatchTarget(false);
            text += " " + animator.IsMatchingTarget;
            animator.SetTarget(3, 0.5f);
            animator.SetTarget(7, 0.75f);
            return text;
        }
    }
}
