using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // The base of the 3D colliders: whether it takes part in the simulation, whether it is a trigger (it
    // reports what enters it and stops nothing) and the rigid body it moves with (null for a static one).
    public partial class Collider : Component
    {
        public extern bool Enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern bool IsTrigger
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern RigidBody AttachedRigidBody
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }

    // A terrain's collider: the heightfield of its terrain data at the entity's position, with a capsule for
    // each tree whose prototype carries a capsule collider.
    public sealed partial class HeightfieldCollider : Collider
    {
        public extern TerrainData TerrainData
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }

    // A vehicle wheel on a rigid body: its drive inputs, which last until changed or until the wheel's shape
    // is rebuilt. Torques in newton metres (the brake's above 0 holds the wheel), the steering angle in
    // degrees about the wheel's up axis.
    public sealed partial class SuspensionWheelCollider : Collider
    {
        public extern float DriveTorque
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern float BrakingTorque
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern float SteeringAngle
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }

    // A body the 3D physics moves: its velocity (world units a second), its mass and whether it sleeps.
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
        public extern float Mass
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
    }
}
