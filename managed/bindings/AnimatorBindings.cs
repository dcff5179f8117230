using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VireoEngine
{
    // When an animator advances: with the frame, in every fixed step, or with the frame by unscaled time.
    public enum AnimatorUpdateMode
    {
        Normal = 0,
        Fixed = 1,
        UnscaledTime = 2
    }

    // Whether an animator is evaluated while none of its renderers is seen.
    public enum AnimatorCullingMode
    {
        AlwaysAnimate = 0,
        CullWhenInvisible = 1
    }

    // A state of a layer: its full-path hash, its name hash, how far it has played (whole numbers count
    // the loops), its length in seconds, its tag hash and whether it loops.
    [StructLayout(LayoutKind.Sequential)]
    public struct AnimatorStateInfo
    {
        public int FullPathHash;
        public int NameHash;
        public float NormalizedTime;
        public float Length;
        public int TagHash;
        int loop;

        public bool Loop
        {
            get { return loop != 0; }
        }

        public bool IsName(string name)
        {
            int hash = Animator.StringToHash(name);
            return hash == FullPathHash || hash == NameHash;
        }
    }

    // The running transition of a layer (both ids 0 for a cross-fade a script asked for) and its progress.
    [StructLayout(LayoutKind.Sequential)]
    public struct AnimatorTransitionInfo
    {
        public int FirstId;
        public int SecondId;
        public float NormalizedTime;
    }

    // A clip playing on a layer: its instance id (0 when the clip is gone) and its share of the layer.
    [StructLayout(LayoutKind.Sequential)]
    public struct AnimatorClipInfo
    {
        public int ClipInstanceId;
        public float Weight;
    }

    // Plays an animation controller on its entity. Parameters and states are named by their name hashes
    // (StringToHash); a parameter that does not exist or has another kind is left alone, and a getter then
    // answers 0 or false.
    public sealed partial class Animator : EnableableComponent
    {
        // The normalized time a play or cross-fade passes when it is not given: a state that already
        // plays keeps its time, another starts at 0.
        public const float TimeNotGiven = float.NegativeInfinity;

        public extern bool ApplyRootMotion
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern AnimatorUpdateMode UpdateMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool UsesTransformHierarchy
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Handed to the binding of the controller's curves when the animator next rebuilds.
        public extern bool BindingOption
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

        public extern AnimatorCullingMode CullingMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern AnimationControllerBase Controller
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Avatar Avatar
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool IsInUpdateList
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Both update phases at once for this animator alone.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Update(float deltaTime);

        // Builds the animator's records and its bindings to the entity again and puts it in the update
        // list its settings call for.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Rebind();

        // Two flags scripts may keep on the animator; it never reads them itself.
        public extern bool ScriptOptionA
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool ScriptOptionB
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Counts of the controller's clips for diagnostics.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern string GetDiagnosticText();

        // ---- the avatar ----

        public extern bool HasAvatar
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern bool IsHuman
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The avatar has a skeleton.
        public extern bool HasValidAvatar
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // 1 without a human avatar.
        public extern float HumanScale
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The rest heights of the feet of a human avatar (0 otherwise).
        public extern float LeftFootBottomHeight
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern float RightFootBottomHeight
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The transform the animation's root lies on.
        public extern Transform AvatarRoot
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The transform of a human bone; null for a bone the avatar does not map.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Transform GetBoneTransform(int humanBone);

        // Whether the animator writes this transform.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool IsControlled(Transform transform);

        // ---- the evaluation's inputs and results ----

        // The share of vertical motion the playing clips bake in.
        public extern float VerticalBakeWeight
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Where the body's pivot lay between the feet in the last update (0 the first foot, 1 the second).
        public extern float PivotWeight
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // How strongly the pivot follows the feet.
        public extern float FeetPivotWeight
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Holds the foot goals to their measured speed.
        public extern bool StabiliseFeet
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The human pose stands alone, without a base pose.
        public extern bool SinglePose
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // ---- layers ----

        public extern int LayerCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern string GetLayerName(int layer);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetLayerWeight(int layer);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetLayerWeight(int layer, float weight);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void GetCurrentStateInfo(int layer, out AnimatorStateInfo info);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void GetNextStateInfo(int layer, out AnimatorStateInfo info);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void GetTransitionInfo(int layer, out AnimatorTransitionInfo info);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AnimatorClipInfo[] GetCurrentClipInfo(int layer);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AnimatorClipInfo[] GetNextClipInfo(int layer);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool IsInTransition(int layer);

        public AnimatorStateInfo GetCurrentState(int layer)
        {
            AnimatorStateInfo info;
            GetCurrentStateInfo(layer, out info);
            return info;
        }

        public AnimatorStateInfo GetNextState(int layer)
        {
            AnimatorStateInfo info;
            GetNextStateInfo(layer, out info);
            return info;
        }

        public AnimatorTransitionInfo GetTransition(int layer)
        {
            AnimatorTransitionInfo info;
            GetTransitionInfo(layer, out info);
            return info;
        }

        // ---- play requests (layer -1: the first layer that has the state) ----

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void CrossFade(int stateHash, float transitionDuration, int layer, float normalizedTime);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Play(int stateHash, int layer, float normalizedTime);

        public void CrossFade(string stateName, float transitionDuration, int layer = -1,
                              float normalizedTime = TimeNotGiven)
        {
            CrossFade(StringToHash(stateName), transitionDuration, layer, normalizedTime);
        }

        public void Play(string stateName, int layer = -1, float normalizedTime = TimeNotGiven)
        {
            Play(StringToHash(stateName), layer, normalizedTime);
        }

        // ---- parameters ----

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetFloatByName(string name, float value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetFloatById(int id, float value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern float GetFloatByName(string name);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern float GetFloatById(int id);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetBoolByName(string name, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetBoolById(int id, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool GetBoolByName(string name);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool GetBoolById(int id);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetIntByName(string name, int value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetIntById(int id, int value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern int GetIntByName(string name);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern int GetIntById(int id);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetTriggerByName(string name);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetTriggerById(int id);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ResetTriggerByName(string name);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ResetTriggerById(int id);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool IsParameterControlledByCurveByName(string name);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool IsParameterControlledByCurveById(int id);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetFloatDampedByName(string name, float value, float dampTime, float deltaTime);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetFloatDampedById(int id, float value, float dampTime, float deltaTime);

        public void SetFloat(string name, float value) { SetFloatByName(name, value); }
        public void SetFloat(int id, float value) { SetFloatById(id, value); }
        public void SetFloat(string name, float value, float dampTime, float deltaTime)
        {
            SetFloatDampedByName(name, value, dampTime, deltaTime);
        }
        public void SetFloat(int id, float value, float dampTime, float deltaTime)
        {
            SetFloatDampedById(id, value, dampTime, deltaTime);
        }
        public float GetFloat(string name) { return GetFloatByName(name); }
        public float GetFloat(int id) { return GetFloatById(id); }
        public void SetBool(string name, bool value) { SetBoolByName(name, value); }
        public void SetBool(int id, bool value) { SetBoolById(id, value); }
        public bool GetBool(string name) { return GetBoolByName(name); }
        public bool GetBool(int id) { return GetBoolById(id); }
        public void SetInteger(string name, int value) { SetIntByName(name, value); }
        public void SetInteger(int id, int value) { SetIntById(id, value); }
        public int GetInteger(string name) { return GetIntByName(name); }
        public int GetInteger(int id) { return GetIntById(id); }
        public void SetTrigger(string name) { SetTriggerByName(name); }
        public void SetTrigger(int id) { SetTriggerById(id); }
        public void ResetTrigger(string name) { ResetTriggerByName(name); }
        public void ResetTrigger(int id) { ResetTriggerById(id); }
        public bool IsParameterControlledByCurve(string name) { return IsParameterControlledByCurveByName(name); }
        public bool IsParameterControlledByCurve(int id) { return IsParameterControlledByCurveById(id); }

        // The hash by which parameters, states and layers are named: the CRC-32 of the UTF-8 text, 0 for
        // null.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int StringToHash(string name);
    }

    // ---- IK goals, look-at and target matching ----

    // How strongly a target match corrects the position (per axis) and the rotation.
    public struct MatchTargetWeights
    {
        public Vector3 PositionWeight;
        public float RotationWeight;

        public MatchTargetWeights(Vector3 positionWeight, float rotationWeight)
        {
            PositionWeight = positionWeight;
            RotationWeight = rotationWeight;
        }
    }

    public sealed partial class Animator
    {
        // The motion of the last evaluation in world space.
        public Vector3 DeltaPosition { get { Vector3 value; ReadDeltaPositionByRef(out value); return value; } }
        public Quaternion DeltaRotation { get { Quaternion value; ReadDeltaRotationByRef(out value); return value; } }

        // The character's placement in the world as the evaluation moves it.
        public Vector3 RootPosition
        {
            get { Vector3 value; ReadRootPositionByRef(out value); return value; }
            set { WriteRootPositionByRef(ref value); }
        }
        public Quaternion RootRotation
        {
            get { Quaternion value; ReadRootRotationByRef(out value); return value; }
            set { WriteRootRotationByRef(ref value); }
        }

        // The body of the human pose (zero and the identity without a human avatar).
        public Vector3 BodyPosition
        {
            get { Vector3 value; ReadBodyPositionByRef(out value); return value; }
            set { WriteBodyPositionByRef(ref value); }
        }
        public Quaternion BodyRotation
        {
            get { Quaternion value; ReadBodyRotationByRef(out value); return value; }
            set { WriteBodyRotationByRef(ref value); }
        }

        // The point between the feet the body turns about, in world space.
        public Vector3 PivotPosition { get { Vector3 value; ReadPivotPositionByRef(out value); return value; } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadDeltaPositionByRef(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadDeltaRotationByRef(out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadRootPositionByRef(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteRootPositionByRef(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadRootRotationByRef(out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteRootRotationByRef(ref Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadBodyPositionByRef(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteBodyPositionByRef(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadBodyRotationByRef(out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteBodyRotationByRef(ref Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadPivotPositionByRef(out Vector3 value);

        // ---- the recorder ----

        // Records the animator's state each frame: the newest frameCount frames, or every frame for 0.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void StartRecording(int frameCount);

        // Plays the recording from the time set by PlaybackTime; refused while recording.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void StartPlayback();

        // Ends recording or playback.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void StopRecorder();

        // Seconds since the first recorded frame; -1 outside playback, where setting it does nothing.
        public extern float PlaybackTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The times of the first and the last recorded frame; -1 when nothing is recorded.
        public extern float RecorderStartTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern float RecorderStopTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }

    public sealed partial class Animator
    {
        // Goals 0 and 1 are the left and right foot, 2 and 3 the left and right hand. Set them from the
        // animator-IK handler: the layers rewrite the pose every frame.
        public Vector3 GetIKPosition(int goal) { Vector3 value; ReadGoalPositionByRef(goal, out value); return value; }
        public void SetIKPosition(int goal, Vector3 position) { WriteGoalPositionByRef(goal, ref position); }
        public Quaternion GetIKRotation(int goal) { Quaternion value; ReadGoalRotationByRef(goal, out value); return value; }
        public void SetIKRotation(int goal, Quaternion rotation) { WriteGoalRotationByRef(goal, ref rotation); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetIKPositionWeight(int goal);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetIKPositionWeight(int goal, float weight);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetIKRotationWeight(int goal);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetIKRotationWeight(int goal, float weight);

        public void SetLookAtPosition(Vector3 position) { WriteLookAtPositionByRef(ref position); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight);

        // Target parts: 0 the root, 1 the body, 2 to 5 the feet and hands as the goals.
        public void MatchTarget(Vector3 position, Quaternion rotation, int target, MatchTargetWeights weights, float startTime, float targetTime)
        {
            MatchTargetByRef(ref position, ref rotation, target, ref weights, startTime, targetTime);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void InterruptMatchTarget(bool completeMatch);
        public extern bool IsMatchingTarget
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetTarget(int target, float targetNormalizedTime);
        public Vector3 TargetPosition { get { Vector3 value; ReadTargetPositionByRef(out value); return value; } }
        public Quaternion TargetRotation { get { Quaternion value; ReadTargetRotationByRef(out value); return value; } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadGoalPositionByRef(int goal, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteGoalPositionByRef(int goal, ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadGoalRotationByRef(int goal, out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteGoalRotationByRef(int goal, ref Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteLookAtPositionByRef(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void MatchTargetByRef(ref Vector3 position, ref Quaternion rotation, int target, ref MatchTargetWeights weights, float startTime, float targetTime);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadTargetPositionByRef(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadTargetRotationByRef(out Quaternion value);
    }
}
