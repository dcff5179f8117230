namespace VireoEngineTests
{
    // Counts the 2D collision messages its entity receives, and keeps what the last enter carried.
    public class PlanarContactCounter : VireoEngine.ScriptComponent
    {
        public static int enters, stays, exits, enterPoints, bodiesSeen, collidersSeen;
        public static float lastNormalY;

        void planarCollisionEntered(VireoEngine.Contact2D contact)
        {
            enters++;
            enterPoints += contact.Contacts.Length;
            if (contact.RigidBody != null) bodiesSeen++;
            if (contact.Collider != null && contact.Contacts.Length > 0 &&
                contact.Contacts[0].OtherCollider != null && contact.Contacts[0].Collider == contact.Collider)
                collidersSeen++;
            if (contact.Contacts.Length > 0) lastNormalY = contact.Contacts[0].Normal.Y;
        }

        void planarCollisionStaying(VireoEngine.Contact2D contact)
        {
            stays++;
        }

        void planarCollisionExited(VireoEngine.Contact2D contact)
        {
            exits++;
        }

        public static void Reset()
        {
            enters = stays = exits = enterPoints = bodiesSeen = collidersSeen = 0;
            lastNormalY = 0;
        }

        // enters, stays, exits, points of the enters, enters that named a rigid body, enters whose first
        // point named the collider and the other one.
        public static string Counts()
        {
            return enters + "," + stays + "," + exits + "," + enterPoints + "," + bodiesSeen + "," + collidersSeen;
        }

        public static float LastNormalY()
        {
            return lastNormalY;
        }
    }
}
