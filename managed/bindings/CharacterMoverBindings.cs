using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // A character moved as an upright capsule that slides along the world (the engine's CharacterMover).
    // Move takes a displacement and answers the move's collision flags (4: touching below);
    // MoveWithGravity takes a speed whose x and z it walks at while on the ground, falls with gravity and
    // answers whether it stands on the ground afterwards. Values that are not finite are refused.
    public sealed partial class CharacterMover : Collider
    {
        public int Move(Vector3 motion)
        {
            return MoveByRef(ref motion);
        }
        public bool MoveWithGravity(Vector3 speed)
        {
            return MoveWithGravityByRef(ref speed);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern int MoveByRef(ref Vector3 motion);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool MoveWithGravityByRef(ref Vector3 speed);

        public extern bool IsOnGround { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // The velocity of the last move.
        public Vector3 Velocity
        {
            get { Vector3 value; GetVelocityByRef(out value); return value; }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetVelocityByRef(out Vector3 value);
        // The collision flags of the last move.
        public extern int MoveFlags { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public extern float Radius { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float Height { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // The capsule's centre in the entity's space.
        public Vector3 Center
        {
            get { Vector3 value; GetCenterByRef(out value); return value; }
            set { SetCenterByRef(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetCenterByRef(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetCenterByRef(ref Vector3 value);
        // The steepest walkable slope in degrees.
        public extern float SlopeLimit { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float StepOffset { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool DetectCollisions { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
