namespace VireoEngineTests
{
    // Counts the character mover hit messages its entity receives and checks what each one carried; when
    // asked, the next hit disables the mover, which takes its controller away in the middle of the move's
    // delivery.
    public class MoverHitCounter : VireoEngine.ScriptComponent
    {
        public static int hits, ownMover, withCollider, unitDirections;
        public static bool stopOnNextHit;

        void controllerHitCollider(VireoEngine.ControllerHit hit)
        {
            hits++;
            if (hit.Mover != null && hit.Mover.Entity == Entity) ownMover++;
            if (hit.Collider != null && hit.Reserved == null) withCollider++;
            float length = hit.MoveDirection.X * hit.MoveDirection.X + hit.MoveDirection.Y * hit.MoveDirection.Y +
                           hit.MoveDirection.Z * hit.MoveDirection.Z;
            if (length > 0.999f && length < 1.001f && hit.MoveLength > 0) unitDirections++;
            if (stopOnNextHit)
            {
                stopOnNextHit = false;
                ((VireoEngine.CharacterMover)hit.Mover).Enabled = false;
            }
        }

        public static void Reset()
        {
            hits = ownMover = withCollider = unitDirections = 0;
            stopOnNextHit = false;
        }

        public static void StopOnNextHit()
        {
            stopOnNextHit = true;
        }

        // Hits, hits that named this entity's mover, hits with a collider (and a null last field), hits with
        // a unit move direction and a length.
        public static string Counts()
        {
            return hits + "," + ownMover + "," + withCollider + "," + unitDirections;
        }
    }

    // Drives a character mover through its script bindings: a step height set, twenty walking moves with
    // gravity, then a motion that is not a number (refused).
    public static class MoverDriver
    {
        // Grounded after the walk (1 or 0), the last walk's flags, the refused move's flags, the last walk's
        // velocity along x and the step height read back.
        public static string Drive(VireoEngine.CharacterMover mover)
        {
            mover.StepOffset = 0.3f;
            bool grounded = false;
            for (int i = 0; i < 20; i++)
            {
                grounded = mover.MoveWithGravity(new VireoEngine.Vector3 { X = 1.0f, Y = 7.0f, Z = 0.0f });
            }
            int flags = mover.MoveFlags;
            int refused = mover.Move(new VireoEngine.Vector3 { X = float.NaN, Y = 0.0f, Z = 0.0f });
            return (grounded && mover.IsOnGround ? 1 : 0) + "," + flags + "," + refused + "," +
                   mover.Velocity.X.ToString("F2", System.Globalization.CultureInfo.InvariantCulture) + "," +
                   mover.StepOffset.ToString("F2", System.Globalization.CultureInfo.InvariantCulture);
        }
    }
}
