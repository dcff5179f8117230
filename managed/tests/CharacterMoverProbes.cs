namespace VireoEngineTests
{
    // Counts the character mover hit messages its entity receives and checks what each one carried; when
    // asked, the next hit deactivates the mover's entity, which takes the mover's controller away in the
    // middle of the move's delivery.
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
                hit.Mover.Entity.SetActive(false);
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
}
