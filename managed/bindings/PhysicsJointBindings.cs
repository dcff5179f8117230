using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // A hinge's motor: the angular speed it drives towards (degrees a second), the most force it may use,
    // and a flag passed to the joint as it stands.
    public struct JointMotor
    {
        public float TargetVelocity, Force;
        public int MotorFlag;
    }

    // A hinge's angle range (degrees): each bound an angle and the two coefficients of its stop.
    public struct JointLimits
    {
        public float LowAngle, LowCoefficient1, LowCoefficient2, HighAngle, HighCoefficient1, HighCoefficient2;
    }

    // A hinge's spring towards a target angle (degrees).
    public struct JointSpring
    {
        public float Stiffness, Damping, TargetAngle;
    }

    // A limit of one degree of freedom: an angle in degrees (a distance for a linear limit), its bounce,
    // and the spring and damping of a soft limit.
    public struct JointAxisLimit
    {
        public float Value, Coefficient, Stiffness, Damping;
    }

    // A drive of one degree of freedom or of the orientation: its mode, spring, damping and force limit.
    public struct JointDrive
    {
        public int Mode;
        public float Stiffness, Damping, MaxForce;
    }

    // The base of the 3D joints: the body it ties this entity's body to (none: the world), its frame in the
    // entity's space (the connected anchor in the other body's), its breaking thresholds (infinity: never)
    // and whether the two bodies collide.
    public partial class Joint : Component
    {
        public extern RigidBody ConnectedBody { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector3 Axis
        {
            get { Vector3 value; ReadAxis(out value); return value; }
            set { WriteAxis(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadAxis(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteAxis(ref Vector3 value);
        public Vector3 Anchor
        {
            get { Vector3 value; ReadAnchor(out value); return value; }
            set { WriteAnchor(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadAnchor(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteAnchor(ref Vector3 value);
        public Vector3 ConnectedAnchor
        {
            get { Vector3 value; ReadConnectedAnchor(out value); return value; }
            set { WriteConnectedAnchor(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadConnectedAnchor(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteConnectedAnchor(ref Vector3 value);
        public extern bool AutoConfigureConnectedAnchor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float BreakForce { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float BreakTorque { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool EnableCollision { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    // The bodies turn about one axis, with optional limits, motor and spring; angles in degrees.
    public sealed partial class HingeJoint : Joint
    {
        public JointMotor Motor
        {
            get { JointMotor value; ReadMotor(out value); return value; }
            set { WriteMotor(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadMotor(out JointMotor value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteMotor(ref JointMotor value);
        public JointLimits Limits
        {
            get { JointLimits value; ReadLimits(out value); return value; }
            set { WriteLimits(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadLimits(out JointLimits value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteLimits(ref JointLimits value);
        public JointSpring Spring
        {
            get { JointSpring value; ReadSpring(out value); return value; }
            set { WriteSpring(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadSpring(out JointSpring value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteSpring(ref JointSpring value);
        public extern bool UseMotor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool UseLimits { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool UseSpring { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float Velocity { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float Angle { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    // Holds the distance between the two anchors within a band, pulled there by a spring.
    public sealed partial class SpringJoint : Joint
    {
        public extern float Spring { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float Damper { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float MinDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float MaxDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    // Welds the two bodies in the pose they have when it is made.
    public sealed partial class FixedJoint : Joint
    {
    }

    // A ball joint with a twist range about its axis, two swing limits across it, and angular drives.
    public sealed partial class SwingTwistJoint : Joint
    {
        public Vector3 SwingAxis
        {
            get { Vector3 value; ReadSwingAxis(out value); return value; }
            set { WriteSwingAxis(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadSwingAxis(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteSwingAxis(ref Vector3 value);
        public JointAxisLimit LowTwistLimit
        {
            get { JointAxisLimit value; ReadLowTwistLimit(out value); return value; }
            set { WriteLowTwistLimit(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadLowTwistLimit(out JointAxisLimit value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteLowTwistLimit(ref JointAxisLimit value);
        public JointAxisLimit HighTwistLimit
        {
            get { JointAxisLimit value; ReadHighTwistLimit(out value); return value; }
            set { WriteHighTwistLimit(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadHighTwistLimit(out JointAxisLimit value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteHighTwistLimit(ref JointAxisLimit value);
        public JointAxisLimit SwingLimitA
        {
            get { JointAxisLimit value; ReadSwingLimitA(out value); return value; }
            set { WriteSwingLimitA(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadSwingLimitA(out JointAxisLimit value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteSwingLimitA(ref JointAxisLimit value);
        public JointAxisLimit SwingLimitB
        {
            get { JointAxisLimit value; ReadSwingLimitB(out value); return value; }
            set { WriteSwingLimitB(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadSwingLimitB(out JointAxisLimit value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteSwingLimitB(ref JointAxisLimit value);
        public Quaternion TargetRotation
        {
            get { Quaternion value; ReadTargetRotation(out value); return value; }
            set { WriteTargetRotation(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadTargetRotation(out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteTargetRotation(ref Quaternion value);
        public Vector3 TargetAngularVelocity
        {
            get { Vector3 value; ReadTargetAngularVelocity(out value); return value; }
            set { WriteTargetAngularVelocity(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadTargetAngularVelocity(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteTargetAngularVelocity(ref Vector3 value);
        public JointDrive Drive
        {
            get { JointDrive value; ReadDrive(out value); return value; }
            set { WriteDrive(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadDrive(out JointDrive value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteDrive(ref JointDrive value);
    }

    // Every axis of the six-axis joint: each motion 0 locked, 1 limited, 2 free; its limits, drives and
    // targets, and how it corrects drift.
    public sealed partial class SixDofJoint : Joint
    {
        public Vector3 SecondaryAxis
        {
            get { Vector3 value; ReadSecondaryAxis(out value); return value; }
            set { WriteSecondaryAxis(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadSecondaryAxis(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteSecondaryAxis(ref Vector3 value);
        public extern int XMotion { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int AngularXMotion { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public JointDrive XDrive
        {
            get { JointDrive value; ReadXDrive(out value); return value; }
            set { WriteXDrive(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadXDrive(out JointDrive value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteXDrive(ref JointDrive value);
        public extern int YMotion { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int AngularYMotion { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public JointDrive YDrive
        {
            get { JointDrive value; ReadYDrive(out value); return value; }
            set { WriteYDrive(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadYDrive(out JointDrive value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteYDrive(ref JointDrive value);
        public extern int ZMotion { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int AngularZMotion { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public JointDrive ZDrive
        {
            get { JointDrive value; ReadZDrive(out value); return value; }
            set { WriteZDrive(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadZDrive(out JointDrive value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteZDrive(ref JointDrive value);
        public JointAxisLimit LinearLimit
        {
            get { JointAxisLimit value; ReadLinearLimit(out value); return value; }
            set { WriteLinearLimit(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadLinearLimit(out JointAxisLimit value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteLinearLimit(ref JointAxisLimit value);
        public JointAxisLimit LowAngularXLimit
        {
            get { JointAxisLimit value; ReadLowAngularXLimit(out value); return value; }
            set { WriteLowAngularXLimit(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadLowAngularXLimit(out JointAxisLimit value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteLowAngularXLimit(ref JointAxisLimit value);
        public JointAxisLimit HighAngularXLimit
        {
            get { JointAxisLimit value; ReadHighAngularXLimit(out value); return value; }
            set { WriteHighAngularXLimit(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadHighAngularXLimit(out JointAxisLimit value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteHighAngularXLimit(ref JointAxisLimit value);
        public JointAxisLimit AngularYLimit
        {
            get { JointAxisLimit value; ReadAngularYLimit(out value); return value; }
            set { WriteAngularYLimit(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadAngularYLimit(out JointAxisLimit value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteAngularYLimit(ref JointAxisLimit value);
        public JointAxisLimit AngularZLimit
        {
            get { JointAxisLimit value; ReadAngularZLimit(out value); return value; }
            set { WriteAngularZLimit(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadAngularZLimit(out JointAxisLimit value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteAngularZLimit(ref JointAxisLimit value);
        public Vector3 TargetPosition
        {
            get { Vector3 value; ReadTargetPosition(out value); return value; }
            set { WriteTargetPosition(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadTargetPosition(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteTargetPosition(ref Vector3 value);
        public Vector3 TargetVelocity
        {
            get { Vector3 value; ReadTargetVelocity(out value); return value; }
            set { WriteTargetVelocity(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadTargetVelocity(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteTargetVelocity(ref Vector3 value);
        public Quaternion TargetRotation
        {
            get { Quaternion value; ReadTargetRotation(out value); return value; }
            set { WriteTargetRotation(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadTargetRotation(out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteTargetRotation(ref Quaternion value);
        public Vector3 TargetAngularVelocity
        {
            get { Vector3 value; ReadTargetAngularVelocity(out value); return value; }
            set { WriteTargetAngularVelocity(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadTargetAngularVelocity(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteTargetAngularVelocity(ref Vector3 value);
        public extern int RotationDriveMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public JointDrive AngularXDrive
        {
            get { JointDrive value; ReadAngularXDrive(out value); return value; }
            set { WriteAngularXDrive(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadAngularXDrive(out JointDrive value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteAngularXDrive(ref JointDrive value);
        public JointDrive AngularYZDrive
        {
            get { JointDrive value; ReadAngularYZDrive(out value); return value; }
            set { WriteAngularYZDrive(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadAngularYZDrive(out JointDrive value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteAngularYZDrive(ref JointDrive value);
        public JointDrive SlerpDrive
        {
            get { JointDrive value; ReadSlerpDrive(out value); return value; }
            set { WriteSlerpDrive(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadSlerpDrive(out JointDrive value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteSlerpDrive(ref JointDrive value);
        public extern int ProjectionMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float ProjectionDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float ProjectionAngle { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool ConfiguredInWorldSpace { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool SwapBodies { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
