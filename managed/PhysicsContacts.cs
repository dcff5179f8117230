namespace VireoEngine
{
    // One contact point of a 3D collision, as the receiving side sees it: the point, the normal of its
    // patch (turned for the second party of the pair), the receiver's collider and the other one.
    public struct ContactPoint
    {
        public Vector3 Point;
        public Vector3 Normal;
        public Component ThisCollider;
        public Component OtherCollider;
    }

    // What a script method taking a 3D collision message receives: the other party's velocity minus the
    // receiver's, the other party's rigid body (null when it has none) and first collider, and the contact
    // points.
    public class Contact
    {
        public Vector3 RelativeVelocity;
        public Component RigidBody;
        public Component Collider;
        public ContactPoint[] Contacts;
    }

    // What a script method taking a character mover's hit message receives, one per shape a move touched:
    // the mover, the touched shape's collider, the contact point and normal, the direction and length of the
    // sweep that touched it. The last field is always null.
    public class ControllerHit
    {
        public Component Mover;
        public Component Collider;
        public Vector3 Point;
        public Vector3 Normal;
        public Vector3 MoveDirection;
        public float MoveLength;
        public object Reserved;
    }
}
