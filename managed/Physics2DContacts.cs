namespace VireoEngine
{
    // One contact point of a 2D collision, as the receiving side sees it.
    public struct PlanarContactPoint
    {
        public Vector2 Point;
        public Vector2 Normal;
        public Component Collider;
        public Component OtherCollider;
    }

    // What a script method taking a 2D collision message receives: the other side's rigid body (null when it
    // has none) and collider, the contact points and the other side's velocity relative to the receiver's.
    public class Contact2D
    {
        public Component RigidBody;
        public Component Collider;
        public PlanarContactPoint[] Contacts;
        public Vector2 RelativeVelocity;
    }
}
