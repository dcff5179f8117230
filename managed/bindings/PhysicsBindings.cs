using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // What a ray cast or a sweep hit: the point and surface normal, the triangle (or other shape feature)
    // hit, the distance travelled, the barycentric pair inside a mesh triangle (0 for sweeps) and the
    // collider.
    public struct RaycastHit
    {
        public Vector3 Point;
        public Vector3 Normal;
        public uint TriangleIndex;
        public float Distance;
        public Vector2 Barycentric;
        public Collider Collider;

        // The texture coordinate of the hit point on a mesh collider (its first coordinate set) or a
        // heightfield collider; zero on every other kind.
        public Vector2 TextureCoordinate { get { return Collider.HitTextureCoordinate(this, 0); } }
        // The same in the mesh's second coordinate set, or its first when it has no second.
        public Vector2 TextureCoordinate2 { get { return Collider.HitTextureCoordinate(this, 1); } }
        public RigidBody RigidBody { get { return Collider != null ? Collider.AttachedRigidBody : null; } }
    }

    // The 3D physics settings and the scene queries. A layer mask has bit i set for layer i; a direction too
    // short to have one hits nothing (false, or an empty array).
    public static class Physics
    {
        public const int AllLayers = -1;

        public static Vector3 Gravity
        {
            get { Vector3 value; ReadGravity(out value); return value; }
            set { WriteGravity(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ReadGravity(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void WriteGravity(ref Vector3 value);

        // How far shapes may sink into each other before they push apart.
        public static extern float ContactTolerance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // Minus the simulation's fourth global parameter, as the physics settings keep it.
        public static extern float NegatedParameter4 { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // The speeds below which bodies may fall asleep, and the bodies' default angular speed limit.
        public static extern float RestSpeed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float RestAngularSpeed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float AngularSpeedLimit { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // The solver passes new bodies take (held within 1 to 100).
        public static extern int SolverIterationCount { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void IgnoreLayerCollision(int layerA, int layerB, bool ignore);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsLayerCollisionIgnored(int layerA, int layerB);

        public static bool CheckSphere(Vector3 centre, float radius, int layerMask = AllLayers)
        {
            return CheckSphereByRef(ref centre, radius, layerMask);
        }
        public static bool CheckCapsule(Vector3 start, Vector3 end, float radius, int layerMask = AllLayers)
        {
            return CheckCapsuleByRef(ref start, ref end, radius, layerMask);
        }
        public static bool Raycast(Vector3 origin, Vector3 direction, float distance = float.PositiveInfinity,
                                   int layerMask = AllLayers)
        {
            return RaycastAnyByRef(ref origin, ref direction, distance, layerMask);
        }
        public static bool Raycast(Vector3 origin, Vector3 direction, out RaycastHit hit,
                                   float distance = float.PositiveInfinity, int layerMask = AllLayers)
        {
            return RaycastClosestByRef(ref origin, ref direction, out hit, distance, layerMask);
        }
        public static bool Raycast(Ray ray, out RaycastHit hit, float distance = float.PositiveInfinity,
                                   int layerMask = AllLayers)
        {
            return RaycastClosestByRef(ref ray.Origin, ref ray.Direction, out hit, distance, layerMask);
        }
        public static RaycastHit[] RaycastAll(Vector3 origin, Vector3 direction,
                                              float distance = float.PositiveInfinity, int layerMask = AllLayers)
        {
            return RaycastAllByRef(ref origin, ref direction, distance, layerMask);
        }
        public static bool CapsuleCast(Vector3 start, Vector3 end, float radius, Vector3 direction, out RaycastHit hit,
                                       float distance = float.PositiveInfinity, int layerMask = AllLayers)
        {
            return CapsuleCastByRef(ref start, ref end, radius, ref direction, out hit, distance, layerMask);
        }
        public static RaycastHit[] CapsuleCastAll(Vector3 start, Vector3 end, float radius, Vector3 direction,
                                                  float distance = float.PositiveInfinity, int layerMask = AllLayers)
        {
            return CapsuleCastAllByRef(ref start, ref end, radius, ref direction, distance, layerMask);
        }
        // The colliders whose shapes overlap the sphere.
        public static Collider[] OverlapSphere(Vector3 centre, float radius, int layerMask = AllLayers)
        {
            return OverlapSphereByRef(ref centre, radius, layerMask);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool CheckSphereByRef(ref Vector3 centre, float radius, int layerMask);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool CheckCapsuleByRef(ref Vector3 start, ref Vector3 end, float radius, int layerMask);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool RaycastClosestByRef(ref Vector3 origin, ref Vector3 direction, out RaycastHit hit,
                                               float distance, int layerMask);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool CapsuleCastByRef(ref Vector3 start, ref Vector3 end, float radius, ref Vector3 direction,
                                            out RaycastHit hit, float distance, int layerMask);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool RaycastAnyByRef(ref Vector3 origin, ref Vector3 direction, float distance, int layerMask);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern RaycastHit[] RaycastAllByRef(ref Vector3 origin, ref Vector3 direction, float distance,
                                                   int layerMask);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern RaycastHit[] CapsuleCastAllByRef(ref Vector3 start, ref Vector3 end, float radius,
                                                       ref Vector3 direction, float distance, int layerMask);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Collider[] OverlapSphereByRef(ref Vector3 centre, float radius, int layerMask);
    }

    // A surface material of the 3D colliders: frictions, bounce, an optional direction of its own friction,
    // and how two materials' values combine (0 average, 1 minimum, 2 product, 3 maximum).
    public sealed partial class PhysicsMaterial : Object
    {
        public PhysicsMaterial() : this("")
        {
        }
        public PhysicsMaterial(string name)
        {
            CreateNative(this, name);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CreateNative(PhysicsMaterial self, string name);

        public extern float DynamicFriction { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float StaticFriction { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float Restitution { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector3 FrictionDirection
        {
            get { Vector3 value; ReadFrictionDirection(out value); return value; }
            set { WriteFrictionDirection(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadFrictionDirection(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteFrictionDirection(ref Vector3 value);
        public extern float DynamicFrictionAlongDirection { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float StaticFrictionAlongDirection { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int FrictionMixMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int RestitutionMixMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    // The base of the 3D colliders: whether it takes part in the simulation, whether it is a trigger (it
    // reports what enters it and stops nothing), the rigid body it moves with (null for a static one), its
    // material, bounds and its own ray test.
    public partial class Collider : Component
    {
        public extern bool Enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool IsTrigger { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern RigidBody AttachedRigidBody { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // This collider's own material, made on first use from its shared one; changing it changes this
        // collider alone.
        public extern PhysicsMaterial Material { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern PhysicsMaterial SharedMaterial { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Bounds Bounds
        {
            get { Bounds value; ReadBounds(out value); return value; }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadBounds(out Bounds value);
        // The point of the collider's bounds nearest to a point.
        public Vector3 NearestPointOnBounds(Vector3 point)
        {
            Vector3 result;
            NearestPointOnBoundsByRef(ref point, out result);
            return result;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void NearestPointOnBoundsByRef(ref Vector3 point, out Vector3 result);
        // The ray against this collider alone.
        public bool Raycast(Ray ray, out RaycastHit hit, float distance)
        {
            return RaycastByRef(ref ray, out hit, distance);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool RaycastByRef(ref Ray ray, out RaycastHit hit, float distance);

        // Collisions between the two colliders' shapes ignored, or no longer.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void IgnoreCollision(Collider first, Collider second, bool ignore);

        internal static Vector2 HitTextureCoordinate(RaycastHit hit, int coordinateSet)
        {
            Vector2 result;
            ComputeHitTextureCoordinateByRef(hit.Collider, ref hit.Point, ref hit.Barycentric, hit.TriangleIndex,
                                             coordinateSet, out result);
            return result;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ComputeHitTextureCoordinateByRef(Collider collider, ref Vector3 point,
                                                            ref Vector2 barycentric, uint triangle,
                                                            int coordinateSet, out Vector2 result);
    }

    public sealed partial class BoxCollider : Collider
    {
        public Vector3 Center
        {
            get { Vector3 value; ReadCenter(out value); return value; }
            set { WriteCenter(ref value); }
        }
        public Vector3 Size
        {
            get { Vector3 value; ReadSize(out value); return value; }
            set { WriteSize(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadCenter(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteCenter(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadSize(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteSize(ref Vector3 value);
    }

    public sealed partial class SphereCollider : Collider
    {
        public Vector3 Center
        {
            get { Vector3 value; ReadCenter(out value); return value; }
            set { WriteCenter(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadCenter(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteCenter(ref Vector3 value);
        public extern float Radius { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    // A mesh's collision shape, as a convex hull or as its triangles; the mesh shape flag goes to the shape
    // as it stands.
    public sealed partial class MeshCollider : Collider
    {
        public extern Mesh Mesh { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool Convex { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool MeshShapeFlag { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    // A capsule along the entity's X (Direction 0), Y (1) or Z (2) axis.
    public sealed partial class CapsuleCollider : Collider
    {
        public Vector3 Center
        {
            get { Vector3 value; ReadCenter(out value); return value; }
            set { WriteCenter(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadCenter(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteCenter(ref Vector3 value);
        public extern float Radius { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float Height { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int Direction { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    // A thin segment down the entity's Y axis from its centre, that gives its body no mass.
    public sealed partial class SegmentCollider : Collider
    {
        public Vector3 Center
        {
            get { Vector3 value; ReadCenter(out value); return value; }
            set { WriteCenter(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadCenter(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteCenter(ref Vector3 value);
        public extern float Length { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    // A terrain's collider: the heightfield of its terrain data at the entity's position, with a capsule for
    // each tree whose prototype carries a capsule collider.
    public sealed partial class HeightfieldCollider : Collider
    {
        public extern TerrainData TerrainData { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    // A wheel's suspension spring: stiffness, damping and the rest position along its travel (0 to 1).
    public struct SuspensionSpring
    {
        public float Stiffness, Damping, TargetPosition;
    }

    // A tyre's friction against slip: the value at the first slip, at the second slip (beyond which it
    // stays), and a scale of the whole curve.
    public struct TyreCurve
    {
        public float FirstSlip, FirstValue, SecondSlip, SecondValue, Scale;
    }

    // Where a wheel touches the ground: the point and normal, the rolling and axle directions in the
    // contact plane, the suspension force, both slips and the collider touched.
    public struct WheelHit
    {
        public Vector3 Point;
        public Vector3 Normal;
        public Vector3 ForwardDirection;
        public Vector3 SidewaysDirection;
        public float Force;
        public float ForwardSlip;
        public float SidewaysSlip;
        public Collider Collider;
    }

    // A vehicle wheel on a rigid body. Its drive inputs (torques in newton metres, the brake's above 0
    // holds the wheel, the steering angle in degrees about the wheel's up axis) last until changed or until
    // the wheel's shape is rebuilt.
    public sealed partial class SuspensionWheelCollider : Collider
    {
        public Vector3 Center
        {
            get { Vector3 value; ReadCenter(out value); return value; }
            set { WriteCenter(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadCenter(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteCenter(ref Vector3 value);
        public extern float Radius { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float SuspensionDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public SuspensionSpring SuspensionSpring
        {
            get { SuspensionSpring value; ReadSuspensionSpring(out value); return value; }
            set { WriteSuspensionSpring(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadSuspensionSpring(out SuspensionSpring value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteSuspensionSpring(ref SuspensionSpring value);
        public extern float Mass { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public TyreCurve ForwardFriction
        {
            get { TyreCurve value; ReadForwardFriction(out value); return value; }
            set { WriteForwardFriction(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadForwardFriction(out TyreCurve value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteForwardFriction(ref TyreCurve value);
        public TyreCurve SidewaysFriction
        {
            get { TyreCurve value; ReadSidewaysFriction(out value); return value; }
            set { WriteSidewaysFriction(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadSidewaysFriction(out TyreCurve value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteSidewaysFriction(ref TyreCurve value);
        public extern float DriveTorque { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float BrakingTorque { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float SteeringAngle { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool IsGrounded { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // The ground contact; false without one.
        public bool GetGroundHit(out WheelHit hit)
        {
            return GetGroundHitByRef(out hit);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool GetGroundHitByRef(out WheelHit hit);
        // Turns per minute of the wheel's axle.
        public extern float Rpm { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}
