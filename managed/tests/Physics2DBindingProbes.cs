using System;
using VireoEngine;

namespace VireoEngineTests
{
    // A 2D scene built and queried from a script: bodies, colliders and joints made with AddComponent,
    // forces and velocities applied, every query kind run, and bad input offered.
    public static class Physics2DBindingProbe
    {
        static PlanarRigidBody falling, pushed, swinging, roped;
        static PlanarBoxCollider ground;
        static PlanarHingeJoint hinge;
        static PlanarDistanceJoint rope;
        static PlanarPolygonCollider polygon;
        static PlanarEdgeCollider edge;
        static PlanarPhysicsMaterial bouncy;

        static Entity At(string name, float x, float y)
        {
            Entity entity = new Entity(name);
            entity.Transform.Position = new Vector3 { X = x, Y = y, Z = 0 };
            return entity;
        }

        static Vector2 V(float x, float y)
        {
            return new Vector2 { X = x, Y = y };
        }

        public static string BuildScene()
        {
            Entity floor = At("floor", 0, -0.5f);
            ground = floor.AddComponent<PlanarBoxCollider>();
            ground.Size = V(40, 1);
            bouncy = new PlanarPhysicsMaterial("bouncy");
            bouncy.Bounciness = 0.5f;
            ground.SharedMaterial = bouncy;

            Entity box = At("box", 0, 3);
            falling = box.AddComponent<PlanarRigidBody>();
            box.AddComponent<PlanarBoxCollider>();

            Entity slider = At("pushed", -6, 0.5f);
            pushed = slider.AddComponent<PlanarRigidBody>();
            slider.AddComponent<PlanarCircleCollider>().Radius = 0.5f;
            pushed.Velocity = V(2, 0);
            pushed.AddForce(V(50, 0), 0);

            Entity pendulum = At("pendulum", 5, 2);
            swinging = pendulum.AddComponent<PlanarRigidBody>();
            polygon = pendulum.AddComponent<PlanarPolygonCollider>();
            polygon.CreatePrimitive(6, V(0.4f, 0.4f), V(0, 0));
            hinge = pendulum.AddComponent<PlanarHingeJoint>();
            hinge.Anchor = V(0, 1);
            hinge.ConnectedAnchor = V(5, 3);
            hinge.Motor = new PlanarJointMotor { MotorSpeed = 90, MaxMotorTorque = 1000 };

            Entity weight = At("weight", 8, 2);
            roped = weight.AddComponent<PlanarRigidBody>();
            weight.AddComponent<PlanarCircleCollider>();
            rope = weight.AddComponent<PlanarDistanceJoint>();
            rope.ConnectedBody = swinging;
            rope.MaxDistanceOnly = true;
            rope.Distance = 3;

            Entity ramp = At("ramp", 10, 0);
            edge = ramp.AddComponent<PlanarEdgeCollider>();
            edge.Points = new Vector2[] { V(4, 0), V(2, 1), V(0, 1) };
            return polygon.ShapeCount + "," + polygon.GetTotalPointCount() + "," + edge.EdgeCount + "," +
                   (hinge.ConnectedBody == null) + "," + (rope.ConnectedBody == swinging) + "," + hinge.UseMotor +
                   "," + (ground.SharedMaterial == bouncy);
        }

        static string Name(PlanarColliderBase collider)
        {
            return collider == null ? "none" : collider.AttachedRigidBody == null ? "static" : "body";
        }

        public static string Motion()
        {
            return Math.Round(falling.Position.Y, 2) + "," + (pushed.Position.X > -6) + "," + falling.IsAwake + "," +
                   (Math.Abs(hinge.JointSpeed - 90) < 1) + "," + (rope.GetReactionForce(0.02f).X != 0 ||
                   rope.GetReactionForce(0.02f).Y != 0) + "," + (swinging.Rotation != 0) + "," + (roped.Mass == 1);
        }

        public static string Queries()
        {
            uint all = PlanarPhysics.AllLayers;
            float far = PlanarPhysics.NoDepthLimit;
            Vector2 p = V(0, -0.25f);
            string at = Name(PlanarPhysics.ColliderAtPoint(ref p, all, -far, far));
            Vector2 c = V(0, 0);
            PlanarColliderBase[] inCircle = PlanarPhysics.AllCollidersInCircle(ref c, 2, all, -far, far);
            PlanarColliderBase[] two = new PlanarColliderBase[1];
            Vector2 a = V(-20, -2), b = V(20, 2);
            int intoRectangle = PlanarPhysics.CollidersInRectangleInto(ref a, ref b, two, all, -far, far);
            Vector2 start = V(0, 10), end = V(0, -10);
            PlanarRaycastHit[] down = PlanarPhysics.SegmentAll(ref start, ref end, all, -far, far);
            PlanarRaycastHit single = new PlanarRaycastHit();
            Vector2 direction = V(0, -1);
            PlanarPhysics.Ray(ref start, ref direction, 100, all, -far, far, ref single);
            PlanarRaycastHit[] pair = new PlanarRaycastHit[1];
            int rays = PlanarPhysics.RayInto(ref start, ref direction, pair, 100, all, -far, far);
            Vector2 sweepStart = V(0, 8);
            PlanarRaycastHit[] sweeps = PlanarPhysics.CircleSweepAll(ref sweepStart, 0.25f, ref direction, 20, all, -far, far);
            PlanarRaycastHit box = new PlanarRaycastHit();
            Vector2 size = V(0.5f, 0.5f);
            PlanarPhysics.BoxSweep(ref sweepStart, ref size, 0, ref direction, 20, all, -far, far, ref box);
            Ray depth = new Ray { Origin = new Vector3 { X = 0, Y = -0.25f, Z = -10 }, Direction = new Vector3 { X = 0, Y = 0, Z = 1 } };
            PlanarRaycastHit[] depthHits = PlanarPhysics.DepthRayAll(ref depth, 100, all);
            Vector2 nowhere = V(500, 500), away = V(501, 500);
            PlanarRaycastHit untouched = new PlanarRaycastHit { Distance = -7 };
            PlanarPhysics.Segment(ref nowhere, ref away, all, -far, far, ref untouched);
            PlanarRaycastHit[] none = PlanarPhysics.SegmentAll(ref nowhere, ref away, all, -far, far);
            PlanarColliderBase falls = falling.GetComponent<PlanarBoxCollider>();
            PlanarPhysics.IgnoreCollision(falls, ground, true);
            PlanarPhysics.IgnoreCollision(falls, null, true);
            bool ignored = PlanarPhysics.IsCollisionIgnored(ground, falls);
            PlanarPhysics.IgnoreCollision(falls, ground, false);
            return at + "," + inCircle.Length + "," + intoRectangle + "," + Name(two[0]) + "," + down.Length + "," +
                   Name(single.Collider) + "," + Math.Round(single.Point.Y, 2) + "," + rays + "," + sweeps.Length + "," +
                   Name(box.Collider) + "," + depthHits.Length + "," + untouched.Distance + "," + (none != null ? none.Length : -1) +
                   "," + ignored + "," + PlanarPhysics.IsCollisionIgnored(ground, falls);
        }

        public static string Settings()
        {
            PlanarPhysics.VelocityIterations = 12;
            Vector2 g = PlanarPhysics.Gravity;
            PlanarPhysics.Gravity = V(0, -20);
            PlanarPhysics.IgnoreLayerCollision(3, 4, true);
            PlanarPhysics.PolygonRadius = 0.02f;
            string text = PlanarPhysics.VelocityIterations + "," + g.Y + "," + PlanarPhysics.Gravity.Y + "," +
                          PlanarPhysics.GetIgnoreLayerCollision(4, 3) + "," + PlanarPhysics.PolygonRadius;
            PlanarPhysics.Gravity = g;
            return text;
        }

        public static string BadInput()
        {
            int paths = polygon.PathCount;
            polygon.PathCount = -1;
            polygon.PathCount = int.MaxValue;
            polygon.PathCount = 65537;
            polygon.CreatePrimitive(100000, V(1, 1), V(0, 0));
            polygon.CreatePrimitive(2, V(1, 1), V(0, 0));
            polygon.CreatePrimitive(5, V(0, 1), V(0, 0));
            Vector2 before = falling.Position;
            falling.Position = V(float.NaN, 1);
            edge.Points = new Vector2[] { V(1, 1) };
            bool pathRaised = false;
            try { polygon.GetPath(polygon.PathCount); } catch (ArgumentException) { pathRaised = true; }
            bool negativeRaised = false;
            try { polygon.GetPath(-1); } catch (ArgumentException) { negativeRaised = true; }
            return (polygon.PathCount == paths) + "," + polygon.GetTotalPointCount() + "," +
                   (falling.Position.X == before.X) + "," + edge.PointCount + "," + pathRaised + "," + negativeRaised;
        }

        public static string AfterDestroy(PlanarRigidBody body)
        {
            try { float m = body.Mass; return "read " + m; } catch (NullReferenceException) { return "raised"; }
        }

        public static PlanarRigidBody Falling() { return falling; }

        public static string MaterialId()
        {
            return (bouncy.GetId() < 0) + "," + bouncy.Bounciness;
        }
    }
}
