using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // How a force reaches a body: as an acceleration scaled by the inverse mass, an impulse, a velocity
    // change, an impulse or velocity change spread over the step, or an unscaled acceleration.
    public enum ForceMode
    {
        Force = 0,
        Impulse = 1,
        VelocityChange = 2,
        SmoothImpulse = 3,
        SmoothVelocityChange = 4,
        Acceleration = 5,
    }

    // A body the 3D physics moves. Velocities in world units a second (angular: radians a second), angles
    // of the body's settings in degrees; the sleep and solver settings are the body's own.
    public sealed partial class RigidBody : Component
    {
        public Vector3 Velocity
        {
            get { Vector3 value; ReadVelocity(out value); return value; }
            set { WriteVelocity(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadVelocity(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteVelocity(ref Vector3 value);
        public Vector3 AngularVelocity
        {
            get { Vector3 value; ReadAngularVelocity(out value); return value; }
            set { WriteAngularVelocity(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadAngularVelocity(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteAngularVelocity(ref Vector3 value);
        public extern float LinearResistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float AngularResistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float Mass { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // The mass from the colliders' volumes at this density.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetDensity(float density);
        public extern bool UseGravity { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool IsKinematic { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool FreezeRotation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // Position locks x, y, z (bits 1-3) and rotation locks (bits 4-6).
        public extern int Constraints { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // 0 discrete, 1 continuous, 2 continuous against moving bodies too.
        public extern int CollisionDetectionMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public void AddForce(Vector3 force, ForceMode mode = ForceMode.Force) { AddForceByRef(ref force, (int)mode); }
        public void AddLocalForce(Vector3 force, ForceMode mode = ForceMode.Force) { AddLocalForceByRef(ref force, (int)mode); }
        public void AddTorque(Vector3 torque, ForceMode mode = ForceMode.Force) { AddTorqueByRef(ref torque, (int)mode); }
        public void AddLocalTorque(Vector3 torque, ForceMode mode = ForceMode.Force) { AddLocalTorqueByRef(ref torque, (int)mode); }
        // A force at a world point: it pushes the body and turns it about its centre of mass.
        public void AddForceAtPoint(Vector3 force, Vector3 point, ForceMode mode = ForceMode.Force)
        {
            AddForceAtPointByRef(ref force, ref point, (int)mode);
        }
        public void AddBlastForce(float force, Vector3 centre, float radius, float upwardsModifier = 0.0f,
                                  ForceMode mode = ForceMode.Force)
        {
            AddBlastForceByRef(force, ref centre, radius, upwardsModifier, (int)mode);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void AddForceByRef(ref Vector3 force, int mode);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void AddLocalForceByRef(ref Vector3 force, int mode);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void AddTorqueByRef(ref Vector3 torque, int mode);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void AddLocalTorqueByRef(ref Vector3 torque, int mode);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void AddForceAtPointByRef(ref Vector3 force, ref Vector3 point, int mode);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void AddBlastForceByRef(float force, ref Vector3 centre, float radius, float upwardsModifier, int mode);

        public Vector3 NearestPointOnBounds(Vector3 point)
        {
            Vector3 result;
            NearestPointOnBoundsByRef(ref point, out result);
            return result;
        }
        public Vector3 VelocityAtLocalPoint(Vector3 point)
        {
            Vector3 result;
            VelocityAtLocalPointByRef(ref point, out result);
            return result;
        }
        public Vector3 VelocityAtPoint(Vector3 point)
        {
            Vector3 result;
            VelocityAtPointByRef(ref point, out result);
            return result;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void NearestPointOnBoundsByRef(ref Vector3 point, out Vector3 result);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void VelocityAtLocalPointByRef(ref Vector3 point, out Vector3 result);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void VelocityAtPointByRef(ref Vector3 point, out Vector3 result);

        public Vector3 CentreOfMass
        {
            get { Vector3 value; ReadCentreOfMass(out value); return value; }
            set { WriteCentreOfMass(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadCentreOfMass(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteCentreOfMass(ref Vector3 value);
        public Vector3 WorldCentreOfMass
        {
            get { Vector3 value; ReadWorldCentreOfMass(out value); return value; }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadWorldCentreOfMass(out Vector3 value);
        public Quaternion InertiaFrameRotation
        {
            get { Quaternion value; ReadInertiaFrameRotation(out value); return value; }
            set { WriteInertiaFrameRotation(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadInertiaFrameRotation(out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteInertiaFrameRotation(ref Quaternion value);
        public Vector3 PrincipalInertia
        {
            get { Vector3 value; ReadPrincipalInertia(out value); return value; }
            set { WritePrincipalInertia(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadPrincipalInertia(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WritePrincipalInertia(ref Vector3 value);
        public extern bool DetectCollisions { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // True while the body's actor has its flag 32 clear (and without an actor).
        public extern bool ActorFlag32Cleared { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public Vector3 Position
        {
            get { Vector3 value; ReadPosition(out value); return value; }
            set { WritePosition(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadPosition(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WritePosition(ref Vector3 value);
        public Quaternion Rotation
        {
            get { Quaternion value; ReadRotation(out value); return value; }
            set { WriteRotation(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadRotation(out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteRotation(ref Quaternion value);
        public void MoveKinematicPosition(Vector3 position) { MoveKinematicPositionByRef(ref position); }
        public void MoveKinematicRotation(Quaternion rotation) { MoveKinematicRotationByRef(ref rotation); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void MoveKinematicPositionByRef(ref Vector3 position);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void MoveKinematicRotationByRef(ref Quaternion rotation);
        // 0 none, 1 interpolate, 2 extrapolate.
        public extern int Interpolation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Sleep();
        public extern bool IsSleeping { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void WakeUp();
        public extern int SolverIterationCount { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float SleepVelocity { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float SleepAngularVelocity { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float MaxAngularVelocity { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // The body's colliders swept along a direction: the closest hit, or every hit.
        public bool SweepTest(Vector3 direction, out RaycastHit hit, float distance = float.PositiveInfinity)
        {
            return SweepClosestByRef(ref direction, out hit, distance);
        }
        public RaycastHit[] SweepTestAll(Vector3 direction, float distance = float.PositiveInfinity)
        {
            return SweepAllByRef(ref direction, distance);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool SweepClosestByRef(ref Vector3 direction, out RaycastHit hit, float distance);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern RaycastHit[] SweepAllByRef(ref Vector3 direction, float distance);
    }

    // Pushes its entity's rigid body every fixed step with a force and a torque in world space and in the
    // body's own space.
    public sealed partial class SteadyForce : EnableableComponent
    {
        public Vector3 WorldForce
        {
            get { Vector3 value; ReadWorldForce(out value); return value; }
            set { WriteWorldForce(ref value); }
        }
        public Vector3 LocalForce
        {
            get { Vector3 value; ReadLocalForce(out value); return value; }
            set { WriteLocalForce(ref value); }
        }
        public Vector3 WorldTorque
        {
            get { Vector3 value; ReadWorldTorque(out value); return value; }
            set { WriteWorldTorque(ref value); }
        }
        public Vector3 LocalTorque
        {
            get { Vector3 value; ReadLocalTorque(out value); return value; }
            set { WriteLocalTorque(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadWorldForce(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteWorldForce(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadLocalForce(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteLocalForce(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadWorldTorque(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteWorldTorque(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadLocalTorque(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteLocalTorque(ref Vector3 value);
    }
}
