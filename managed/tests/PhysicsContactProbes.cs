namespace VireoEngineTests
{
    // Counts the 3D collision, trigger and joint-break messages its entity receives, and checks what each
    // collision carried for its side.
    public class PhysicsContactCounter : VireoEngine.ScriptComponent
    {
        public static int enters, stays, exits, enterPoints, bodiesSeen, collidersSeen, velocitiesSeen;
        public static int triggerEnters, triggerStays, triggerExits, triggerOthersSeen, breaks;
        public static float lastNormalY, lastBreakForce;

        void collisionEntered(VireoEngine.Contact contact)
        {
            enters++;
            enterPoints += contact.Contacts.Length;
            if (contact.RigidBody != null) bodiesSeen++;
            if (contact.Contacts.Length > 0 && contact.Contacts[0].ThisCollider != null &&
                contact.Contacts[0].OtherCollider == contact.Collider &&
                contact.Contacts[0].ThisCollider != contact.Collider)
                collidersSeen++;
            // A crate sliding along +x onto still ground: the crate's velocity minus the ground's points
            // along +x for the ground, and the ground's minus the crate's along -x for the crate.
            if (contact.RigidBody != null ? contact.RelativeVelocity.X > 0 : contact.RelativeVelocity.X < 0)
                velocitiesSeen++;
            if (contact.Contacts.Length > 0) lastNormalY = contact.Contacts[0].Normal.Y;
        }

        void collisionStaying(VireoEngine.Contact contact)
        {
            stays++;
        }

        void collisionExited(VireoEngine.Contact contact)
        {
            exits++;
        }

        void triggerEntered(VireoEngine.Component other)
        {
            triggerEnters++;
            if (other != null) triggerOthersSeen++;
        }

        void triggerStaying(VireoEngine.Component other)
        {
            triggerStays++;
            if (other != null) triggerOthersSeen++;
        }

        void triggerExited(VireoEngine.Component other)
        {
            triggerExits++;
            if (other != null) triggerOthersSeen++;
        }

        void jointBroken(float force)
        {
            breaks++;
            lastBreakForce = force;
        }

        public static void Reset()
        {
            enters = stays = exits = enterPoints = bodiesSeen = collidersSeen = velocitiesSeen = 0;
            triggerEnters = triggerStays = triggerExits = triggerOthersSeen = breaks = 0;
            lastNormalY = lastBreakForce = 0;
        }

        // Collisions: enters, stays, exits, points of the enters, enters that named a rigid body, enters
        // whose first point named this collider and the other party's, enters whose velocity pointed the
        // right way.
        public static string CollisionCounts()
        {
            return enters + "," + stays + "," + exits + "," + enterPoints + "," + bodiesSeen + "," +
                   collidersSeen + "," + velocitiesSeen;
        }

        // Triggers: enters, stays, exits, messages that named the other collider; then joint breaks.
        public static string TriggerAndBreakCounts()
        {
            return triggerEnters + "," + triggerStays + "," + triggerExits + "," + triggerOthersSeen + "," + breaks;
        }

        public static float LastNormalY()
        {
            return lastNormalY;
        }

        public static float LastBreakForce()
        {
            return lastBreakForce;
        }
    }
}
