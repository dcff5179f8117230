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

        static string V(Vector3 v)
        {
            return N(v.X) + ":" + N(v.Y) + ":" + N(v.Z);
        }

        static string Q(Quaternion q)
        {
            return N(q.X) + ":" + N(q.Y) + ":" + N(q.Z) + ":" + N(q.W);
        }

        // The avatar queries, the evaluation's inputs and the root and body on an animator without avatar:
        // "avatar | feet | root | body | inputs | options | root transform bone | diagnostics | rebind".
        public static string Queries(Animator animator)
        {
            string text = animator.HasAvatar + " " + animator.IsHuman + " " + animator.HasValidAvatar + " "
                + N(animator.HumanScale);
            text += " | " + N(animator.LeftFootBottomHeight) + " " + N(animator.RightFootBottomHeight);
            animator.RootPosition = new Vector3 { X = 1.0f, Y = -2.0f, Z = 0.5f };
            animator.RootRotation = new Quaternion { X = 0.0f, Y = 3.0f, Z = 0.0f, W = 4.0f };
            text += " | " + V(animator.RootPosition) + " " + Q(animator.RootRotation);
            animator.BodyPosition = new Vector3 { X = 7.0f, Y = 7.0f, Z = 7.0f };
            text += " | " + V(animator.BodyPosition) + " " + Q(animator.BodyRotation);
            animator.FeetPivotWeight = 0.25f;
            animator.StabiliseFeet = true;
            animator.SinglePose = true;
            text += " | " + N(animator.FeetPivotWeight) + " " + animator.StabiliseFeet + " " + animator.SinglePose
                + " " + N(animator.PivotWeight) + " " + N(animator.VerticalBakeWeight) + " "
                + V(animator.DeltaPosition) + " " + Q(animator.DeltaRotation) + " " + V(animator.PivotPosition);
            animator.ScriptOptionB = true;
            text += " | " + animator.ScriptOptionA + " " + animator.ScriptOptionB;
            animator.ScriptOptionA = true;
            animator.ScriptOptionB = false;
            text += " " + animator.ScriptOptionA + " " + animator.ScriptOptionB;
            text += " | " + (animator.AvatarRoot == animator.Transform) + " " + animator.IsControlled(animator.Transform)
                + " " + animator.IsControlled(null) + " " + (animator.GetBoneTransform(0) == null);
            text += " | " + animator.GetDiagnosticText().Split('\n')[0];
            animator.Rebind();
            text += " | " + animator.IsInUpdateList + " " + animator.LayerCount;
            return text;
        }

        static string Now(Animator animator)
        {
            return N(animator.GetCurrentState(0).NormalizedTime);
        }

        // Records 100 frames of 0.1 s, then plays them back and rewinds: "range | recording playback |
        // locked | seek | step | rewind | stopped". Idle's normalized time is the seconds it played (its
        // length is 0); a recorded frame holds the state after its update.
        public static string Recorder(Animator animator)
        {
            string text = N(animator.RecorderStartTime) + " " + N(animator.PlaybackTime);
            animator.StartRecording(100);
            for (int i = 0; i < 100; ++i)
            {
                animator.Update(0.1f);
            }
            text += " | " + N(animator.RecorderStartTime) + " " + N(animator.RecorderStopTime) + " " + Now(animator);
            // Playback is refused while recording.
            animator.StartPlayback();
            animator.SetFloat("Speed", 4.0f);
            text += " | " + N(animator.PlaybackTime) + " " + N(animator.GetFloat("Speed"));
            animator.StopRecorder();
            animator.StartPlayback();
            animator.SetFloat("Speed", 6.0f);
            text += " | " + N(animator.PlaybackTime) + " " + N(animator.GetFloat("Speed"));
            animator.PlaybackTime = 2.05f;
            text += " | " + N(animator.PlaybackTime) + " " + Now(animator);
            animator.Update(0.1f);
            text += " | " + Now(animator);
            animator.PlaybackTime = 0.55f;
            text += " | " + Now(animator);
            animator.Update(0.1f);
            text += " " + Now(animator);
            animator.StopRecorder();
            animator.PlaybackTime = 3.0f;
            animator.SetFloat("Speed", 6.0f);
            text += " | " + N(animator.PlaybackTime) + " " + Now(animator) + " " + N(animator.GetFloat("Speed"));
            return text;
        }

        // On a humanoid: "goal 3 | goal 4 | body"; the look-at weights, the refused target and the
        // match's interruption are read by the test.
        public static string HumanGoals(Animator animator)
        {
            animator.SetIKPosition(3, new Vector3 { X = 0.5f, Y = 1.5f, Z = -1.0f });
            animator.SetIKPositionWeight(3, 0.75f);
            animator.SetIKRotationWeight(3, 0.5f);
            string text = V(animator.GetIKPosition(3)) + " " + N(animator.GetIKPositionWeight(3)) + " "
                + N(animator.GetIKRotationWeight(3));
            animator.SetIKPosition(4, new Vector3 { X = 9.0f, Y = 9.0f, Z = 9.0f });
            animator.SetIKPositionWeight(4, 1.0f);
            text += " | " + V(animator.GetIKPosition(4)) + " " + N(animator.GetIKPositionWeight(4));
            animator.BodyPosition = new Vector3 { X = 0.0f, Y = 1.25f, Z = 0.5f };
            text += " | " + V(animator.BodyPosition) + " " + animator.IsHuman + " " + animator.HasValidAvatar;
            animator.SetLookAtWeight(0.5f, 1.0f, 0.5f, 0.0f, 0.75f);
            animator.SetTarget(2, 0.25f);
            animator.SetTarget(6, 0.5f);
            return text;
        }

        // "interrupted | completing next": a match ended at once without completing, and one asked to
        // complete that ends at the next update.
        public static string MatchInterrupt(Animator animator)
        {
            MatchTargetWeights weights = new MatchTargetWeights(new Vector3 { X = 1.0f, Y = 1.0f, Z = 1.0f }, 1.0f);
            Vector3 place = new Vector3 { X = 1.0f, Y = 0.0f, Z = 0.0f };
            Quaternion turn = new Quaternion { X = 0.0f, Y = 0.0f, Z = 0.0f, W = 1.0f };
            animator.Update(0.1f);
            animator.MatchTarget(place, turn, 0, weights, 0.8f, 0.9f);
            string text = animator.IsMatchingTarget + " ";
            animator.InterruptMatchTarget(false);
            text += animator.IsMatchingTarget;
            animator.MatchTarget(place, turn, 0, weights, 0.8f, 0.9f);
            animator.InterruptMatchTarget(true);
            text += " | " + animator.IsMatchingTarget + " ";
            animator.Update(0.1f);
            text += animator.IsMatchingTarget;
            return text;
        }
    }
}
