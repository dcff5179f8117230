using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VireoEngine
{
    // One hit of a 2D ray, segment, sweep or depth-ray query: where the swept shape was at the hit (the hit
    // point for rays), the contact point and normal, the distance, the fraction along the query and the
    // collider hit.
    [StructLayout(LayoutKind.Sequential)]
    public struct PlanarRaycastHit
    {
        public Vector2 CastCentre;
        public Vector2 Point;
        public Vector2 Normal;
        public float Distance;
        public float Fraction;
        public PlanarColliderBase Collider;
    }

    // The motor of a hinge, slider (the maximum is a force there) or wheel; speeds in degrees per second.
    public struct PlanarJointMotor { public float MotorSpeed, MaxMotorTorque; }
    // Hinge limits in degrees.
    public struct PlanarAngleLimits { public float Lower, Upper; }
    public struct PlanarTranslationLimits { public float Lower, Upper; }
    // The wheel's suspension spring and the direction of its axis in degrees.
    public struct PlanarWheelSuspension { public float DampingRatio, Frequency, Angle; }

    // The 2D settings, the world queries and the ignoring of collider pairs. Every query takes a layer
    // mask and a depth range (the colliders' z); the single-hit forms fill the caller's record only when
    // they hit, the Into forms fill the caller's array from index 0 and answer how many they wrote, the
    // All forms answer a new array (empty, never null, when nothing is found).
    public static class PlanarPhysics
    {
        public const uint AllLayers = 0xffffffffu;
        public const float NoDepthLimit = 1000000.0f;

        public static extern int VelocityIterations
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public static extern int PositionIterations
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public static Vector2 Gravity
        {
            get { Vector2 value; ReadGravity(out value); return value; }
            set { WriteGravity(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ReadGravity(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void WriteGravity(ref Vector2 value);
        public static extern bool QueriesReportSensors
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public static extern bool QueriesReportStartInside
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public static extern bool InvalidatedEventsStopDelivery
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public static extern float VelocityThreshold
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public static extern float MaxLinearCorrection
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public static extern float MaxAngularCorrection
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public static extern float MaxTranslation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public static extern float MaxRotation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public static extern float PolygonRadius
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public static extern float Baumgarte
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public static extern float ToiBaumgarte
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public static extern float TimeToSleep
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public static extern float LinearSleepTolerance
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public static extern float AngularSleepTolerance
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void IgnoreLayerCollision(int layerA, int layerB, bool ignore);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool GetIgnoreLayerCollision(int layerA, int layerB);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern PlanarColliderBase ColliderAtPoint(ref Vector2 point, uint layerMask, float minDepth, float maxDepth);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern PlanarColliderBase ColliderInCircle(ref Vector2 centre, float radius, uint layerMask, float minDepth, float maxDepth);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern PlanarColliderBase ColliderInRectangle(ref Vector2 cornerA, ref Vector2 cornerB, uint layerMask, float minDepth, float maxDepth);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int CollidersAtPointInto(ref Vector2 point, PlanarColliderBase[] results, uint layerMask, float minDepth, float maxDepth);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int CollidersInCircleInto(ref Vector2 centre, float radius, PlanarColliderBase[] results, uint layerMask, float minDepth, float maxDepth);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int CollidersInRectangleInto(ref Vector2 cornerA, ref Vector2 cornerB, PlanarColliderBase[] results, uint layerMask, float minDepth, float maxDepth);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern PlanarColliderBase[] AllCollidersAtPoint(ref Vector2 point, uint layerMask, float minDepth, float maxDepth);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern PlanarColliderBase[] AllCollidersInCircle(ref Vector2 centre, float radius, uint layerMask, float minDepth, float maxDepth);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern PlanarColliderBase[] AllCollidersInRectangle(ref Vector2 cornerA, ref Vector2 cornerB, uint layerMask, float minDepth, float maxDepth);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Segment(ref Vector2 start, ref Vector2 end, uint layerMask, float minDepth, float maxDepth, ref PlanarRaycastHit hit);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int SegmentInto(ref Vector2 start, ref Vector2 end, PlanarRaycastHit[] hits, uint layerMask, float minDepth, float maxDepth);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern PlanarRaycastHit[] SegmentAll(ref Vector2 start, ref Vector2 end, uint layerMask, float minDepth, float maxDepth);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Ray(ref Vector2 origin, ref Vector2 direction, float distance, uint layerMask, float minDepth, float maxDepth, ref PlanarRaycastHit hit);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int RayInto(ref Vector2 origin, ref Vector2 direction, PlanarRaycastHit[] hits, float distance, uint layerMask, float minDepth, float maxDepth);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern PlanarRaycastHit[] RayAll(ref Vector2 origin, ref Vector2 direction, float distance, uint layerMask, float minDepth, float maxDepth);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CircleSweep(ref Vector2 origin, float radius, ref Vector2 direction, float distance, uint layerMask, float minDepth, float maxDepth, ref PlanarRaycastHit hit);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int CircleSweepInto(ref Vector2 origin, float radius, ref Vector2 direction, PlanarRaycastHit[] hits, float distance, uint layerMask, float minDepth, float maxDepth);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern PlanarRaycastHit[] CircleSweepAll(ref Vector2 origin, float radius, ref Vector2 direction, float distance, uint layerMask, float minDepth, float maxDepth);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void BoxSweep(ref Vector2 origin, ref Vector2 size, float angle, ref Vector2 direction, float distance, uint layerMask, float minDepth, float maxDepth, ref PlanarRaycastHit hit);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int BoxSweepInto(ref Vector2 origin, ref Vector2 size, float angle, ref Vector2 direction, PlanarRaycastHit[] hits, float distance, uint layerMask, float minDepth, float maxDepth);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern PlanarRaycastHit[] BoxSweepAll(ref Vector2 origin, ref Vector2 size, float angle, ref Vector2 direction, float distance, uint layerMask, float minDepth, float maxDepth);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DepthRay(ref Ray ray, float distance, uint layerMask, ref PlanarRaycastHit hit);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int DepthRayInto(ref Ray ray, PlanarRaycastHit[] hits, float distance, uint layerMask);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern PlanarRaycastHit[] DepthRayAll(ref Ray ray, float distance, uint layerMask);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void IgnoreCollision(PlanarColliderBase colliderA, PlanarColliderBase colliderB, bool ignore);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsCollisionIgnored(PlanarColliderBase colliderA, PlanarColliderBase colliderB);
    }

    // A 2D rigid body: angles in degrees, angular velocities in degrees per second. Force modes: 0 a force
    // over the step, 1 an impulse.
    public sealed partial class PlanarRigidBody : Component
    {
        public Vector2 Position
        {
            get { Vector2 value; ReadPosition(out value); return value; }
            set { WritePosition(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadPosition(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WritePosition(ref Vector2 value);
        public extern float Rotation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public void MoveToPosition(Vector2 position) { MoveToPositionByRef(ref position); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void MoveToPositionByRef(ref Vector2 position);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void MoveToAngle(float degrees);
        public Vector2 Velocity
        {
            get { Vector2 value; ReadVelocity(out value); return value; }
            set { WriteVelocity(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadVelocity(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteVelocity(ref Vector2 value);
        public extern float AngularVelocity
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern float Mass
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public Vector2 CenterOfMass
        {
            get { Vector2 value; ReadCenterOfMass(out value); return value; }
            set { WriteCenterOfMass(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadCenterOfMass(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteCenterOfMass(ref Vector2 value);
        public Vector2 WorldCenterOfMass
        {
            get { Vector2 value; ReadWorldCenterOfMass(out value); return value; }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadWorldCenterOfMass(out Vector2 value);
        public extern float Inertia
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern float LinearDamping
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern float AngularDamping
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern float GravityScale
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern bool IsKinematic
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern bool FixedRotation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern bool IsSleeping
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
        public extern bool IsAwake
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Sleep();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void WakeUp();
        public extern bool Simulated
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern int Interpolation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern int SleepMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern int CollisionDetection
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public void AddForce(Vector2 force, int mode) { AddForceByRef(ref force, mode); }
        public void AddRelativeForce(Vector2 force, int mode) { AddRelativeForceByRef(ref force, mode); }
        public void AddForceAtPosition(Vector2 force, Vector2 point, int mode)
        {
            AddForceAtPositionByRef(ref force, ref point, mode);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void AddForceByRef(ref Vector2 force, int mode);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void AddRelativeForceByRef(ref Vector2 force, int mode);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void AddForceAtPositionByRef(ref Vector2 force, ref Vector2 point, int mode);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void AddTorque(float torque, int mode);
        public Vector2 WorldToLocalPoint(Vector2 value) { Vector2 result; WorldToLocalPointByRef(ref value, out result); return result; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WorldToLocalPointByRef(ref Vector2 value, out Vector2 result);
        public Vector2 LocalToWorldPoint(Vector2 value) { Vector2 result; LocalToWorldPointByRef(ref value, out result); return result; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void LocalToWorldPointByRef(ref Vector2 value, out Vector2 result);
        public Vector2 WorldToLocalVector(Vector2 value) { Vector2 result; WorldToLocalVectorByRef(ref value, out result); return result; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WorldToLocalVectorByRef(ref Vector2 value, out Vector2 result);
        public Vector2 LocalToWorldVector(Vector2 value) { Vector2 result; LocalToWorldVectorByRef(ref value, out result); return result; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void LocalToWorldVectorByRef(ref Vector2 value, out Vector2 result);
        public Vector2 VelocityAtWorldPoint(Vector2 value) { Vector2 result; VelocityAtWorldPointByRef(ref value, out result); return result; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void VelocityAtWorldPointByRef(ref Vector2 value, out Vector2 result);
        public Vector2 VelocityAtLocalPoint(Vector2 value) { Vector2 result; VelocityAtLocalPointByRef(ref value, out result); return result; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void VelocityAtLocalPointByRef(ref Vector2 value, out Vector2 result);
    }

    // The base of the 2D colliders. ShapeState: 0 built, 1 refused (no fixture), 2 partly refused.
    public partial class PlanarColliderBase : EnableableComponent
    {
        public extern bool IsTrigger
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern PlanarRigidBody AttachedRigidBody
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
        public extern int ShapeCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
        public Bounds Bounds
        {
            get { Bounds value; ReadBounds(out value); return value; }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadBounds(out Bounds value);
        public extern int ShapeState
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
        public bool OverlapPoint(Vector2 point) { return OverlapPointByRef(ref point); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool OverlapPointByRef(ref Vector2 point);
        public extern PlanarPhysicsMaterial SharedMaterial
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }

    public sealed partial class PlanarCircleCollider : PlanarColliderBase
    {
        public Vector2 Offset
        {
            get { Vector2 value; ReadOffset(out value); return value; }
            set { WriteOffset(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadOffset(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteOffset(ref Vector2 value);
        public extern float Radius
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }

    public sealed partial class PlanarBoxCollider : PlanarColliderBase
    {
        public Vector2 Offset
        {
            get { Vector2 value; ReadOffset(out value); return value; }
            set { WriteOffset(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadOffset(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteOffset(ref Vector2 value);
        public Vector2 Size
        {
            get { Vector2 value; ReadSize(out value); return value; }
            set { WriteSize(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadSize(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteSize(ref Vector2 value);
    }

    // An open chain of points (one-sided: it stops bodies on the right of each segment's direction).
    public sealed partial class PlanarEdgeCollider : PlanarColliderBase
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Reset();
        public extern int EdgeCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
        public extern int PointCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
        public extern Vector2[] Points
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }

    // Closed paths (odd winding: nested paths make holes) built as convex pieces.
    public sealed partial class PlanarPolygonCollider : PlanarColliderBase
    {
        public extern Vector2[] Points
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Vector2[] GetPath(int index);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetPath(int index, Vector2[] points);
        public extern int PathCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetTotalPointCount();
        public void CreatePrimitive(int sides, Vector2 scale, Vector2 offset)
        {
            CreatePrimitiveByRef(sides, ref scale, ref offset);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void CreatePrimitiveByRef(int sides, ref Vector2 scale, ref Vector2 offset);
    }

    public sealed partial class PlanarPhysicsMaterial : Object
    {
        public PlanarPhysicsMaterial(string name)
        {
            CreateNative(this, name);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CreateNative(PlanarPhysicsMaterial self, string name);
        public extern float Friction
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern float Bounciness
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }

    // The bases of the 2D joints: without a connected body a joint holds to the world.
    public partial class PlanarJointBase : EnableableComponent
    {
        public extern PlanarRigidBody ConnectedBody
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern bool CollideConnected
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }

    public partial class PlanarAnchoredJointBase : PlanarJointBase
    {
        public Vector2 Anchor
        {
            get { Vector2 value; ReadAnchor(out value); return value; }
            set { WriteAnchor(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadAnchor(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteAnchor(ref Vector2 value);
        public Vector2 ConnectedAnchor
        {
            get { Vector2 value; ReadConnectedAnchor(out value); return value; }
            set { WriteConnectedAnchor(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadConnectedAnchor(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteConnectedAnchor(ref Vector2 value);
    }

    public sealed partial class PlanarSpringJoint : PlanarAnchoredJointBase
    {
        public extern float Distance
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern float DampingRatio
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern float Frequency
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public Vector2 GetReactionForce(float timeStep) { Vector2 value; ReadReactionForce(timeStep, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadReactionForce(float timeStep, out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetReactionTorque(float timeStep);
    }

    public sealed partial class PlanarDistanceJoint : PlanarAnchoredJointBase
    {
        public extern float Distance
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern bool MaxDistanceOnly
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public Vector2 GetReactionForce(float timeStep) { Vector2 value; ReadReactionForce(timeStep, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadReactionForce(float timeStep, out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetReactionTorque(float timeStep);
    }

    // LimitState: 0 inactive, 1 at the lower limit, 2 at the upper limit, 3 equal limits.
    public sealed partial class PlanarHingeJoint : PlanarAnchoredJointBase
    {
        public extern bool UseMotor
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern bool UseLimits
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public PlanarJointMotor Motor
        {
            get { PlanarJointMotor value; ReadMotor(out value); return value; }
            set { WriteMotor(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadMotor(out PlanarJointMotor value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteMotor(ref PlanarJointMotor value);
        public PlanarAngleLimits Limits
        {
            get { PlanarAngleLimits value; ReadLimits(out value); return value; }
            set { WriteLimits(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadLimits(out PlanarAngleLimits value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteLimits(ref PlanarAngleLimits value);
        public extern int LimitState
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
        public extern float ReferenceAngle
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
        public extern float JointAngle
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
        public extern float JointSpeed
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
        public Vector2 GetReactionForce(float timeStep) { Vector2 value; ReadReactionForce(timeStep, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadReactionForce(float timeStep, out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetReactionTorque(float timeStep);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetMotorTorque(float timeStep);
    }

    public sealed partial class PlanarSliderJoint : PlanarAnchoredJointBase
    {
        public extern float Angle
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern bool UseMotor
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern bool UseLimits
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public PlanarJointMotor Motor
        {
            get { PlanarJointMotor value; ReadMotor(out value); return value; }
            set { WriteMotor(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadMotor(out PlanarJointMotor value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteMotor(ref PlanarJointMotor value);
        public PlanarTranslationLimits Limits
        {
            get { PlanarTranslationLimits value; ReadLimits(out value); return value; }
            set { WriteLimits(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadLimits(out PlanarTranslationLimits value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteLimits(ref PlanarTranslationLimits value);
        public extern int LimitState
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
        public extern float ReferenceAngle
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
        public extern float JointTranslation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
        public extern float JointSpeed
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetMotorForce(float timeStep);
    }

    public sealed partial class PlanarWheelJoint : PlanarAnchoredJointBase
    {
        public PlanarWheelSuspension Suspension
        {
            get { PlanarWheelSuspension value; ReadSuspension(out value); return value; }
            set { WriteSuspension(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadSuspension(out PlanarWheelSuspension value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteSuspension(ref PlanarWheelSuspension value);
        public extern bool UseMotor
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public PlanarJointMotor Motor
        {
            get { PlanarJointMotor value; ReadMotor(out value); return value; }
            set { WriteMotor(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadMotor(out PlanarJointMotor value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteMotor(ref PlanarJointMotor value);
        public extern float JointTranslation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
        public extern float JointSpeed
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetMotorTorque(float timeStep);
    }
}
