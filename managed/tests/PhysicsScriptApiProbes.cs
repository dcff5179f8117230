using System;
using System.Collections.Generic;
using System.Globalization;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Runtime.Serialization;
using VireoEngine;

namespace VireoEngineTests
{
    // Drives the 3D physics script interface: every instance call of a physics class on a dead receiver,
    // the scene queries, the rigid body's forces, script-made materials and the refusal of unusable values.
    // Numbers are written with "R" so that the test compares them exactly.
    public static class PhysicsScriptApiProbe
    {
        static string Number(float value)
        {
            return value.ToString("R", CultureInfo.InvariantCulture);
        }

        static string Vector(Vector3 value)
        {
            return Number(value.X) + " " + Number(value.Y) + " " + Number(value.Z);
        }

        // Calls every instance internal call that the wrapper's class and its physics bases declare, with
        // zero or null arguments, on the wrapper itself (whose object the test destroyed) or, when unbound,
        // on a wrapper that stands for nothing. One line per call: "Class::Method", then " !" and what came
        // back when the call did not raise the null-reference exception.
        public static string CallEveryInstanceCall(VireoEngine.Object target, bool unbound)
        {
            Type type = target.GetType();
            object receiver = unbound ? FormatterServices.GetUninitializedObject(type) : target;
            const BindingFlags flags = BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic |
                                       BindingFlags.DeclaredOnly;
            var lines = new List<string>();
            for (Type t = type; t != typeof(Component) && t != typeof(EnableableComponent) &&
                                t != typeof(Renderer) && t != typeof(VireoEngine.Object);
                 t = t.BaseType)
            {
                foreach (MethodInfo method in t.GetMethods(flags))
                {
                    if ((method.GetMethodImplementationFlags() & MethodImplAttributes.InternalCall) == 0)
                    {
                        continue;
                    }
                    string line = t.Name + "::" + method.Name;
                    try
                    {
                        method.Invoke(receiver, ZeroArguments(method));
                        line += " !returned";
                    }
                    catch (TargetInvocationException e)
                    {
                        if (!(e.InnerException is NullReferenceException))
                        {
                            line += " !" + e.InnerException.GetType().Name;
                        }
                    }
                    catch (Exception e)
                    {
                        line += " !" + e.GetType().Name;
                    }
                    lines.Add(line);
                }
            }
            return string.Join("\n", lines.ToArray());
        }

        // Calls every static internal call of the Physics class and the Collider class with zero or null
        // arguments (zero vectors: no direction, no radius). One line per call, " !" and what it raised
        // appended when it raised anything but the null-reference exception of a missing collider.
        public static string CallEveryStaticCall()
        {
            const BindingFlags flags = BindingFlags.Static | BindingFlags.Public | BindingFlags.NonPublic |
                                       BindingFlags.DeclaredOnly;
            var lines = new List<string>();
            foreach (Type type in new[] { typeof(Physics), typeof(Collider) })
            {
                foreach (MethodInfo method in type.GetMethods(flags))
                {
                    if ((method.GetMethodImplementationFlags() & MethodImplAttributes.InternalCall) == 0)
                    {
                        continue;
                    }
                    string line = type.Name + "::" + method.Name;
                    try
                    {
                        method.Invoke(null, ZeroArguments(method));
                    }
                    catch (TargetInvocationException e)
                    {
                        if (!(e.InnerException is NullReferenceException))
                        {
                            line += " !" + e.InnerException.GetType().Name;
                        }
                    }
                    catch (Exception e)
                    {
                        line += " !" + e.GetType().Name;
                    }
                    lines.Add(line);
                }
            }
            return string.Join("\n", lines.ToArray());
        }

        static object[] ZeroArguments(MethodInfo method)
        {
            ParameterInfo[] parameters = method.GetParameters();
            var arguments = new object[parameters.Length];
            for (int i = 0; i < parameters.Length; ++i)
            {
                Type parameter = parameters[i].ParameterType;
                if (parameter.IsByRef)
                {
                    parameter = parameter.GetElementType();
                }
                arguments[i] = parameter.IsValueType ? Activator.CreateInstance(parameter) : null;
            }
            return arguments;
        }

        // The closest hit of a ray: "miss", or whether its collider is the expected one, then the distance,
        // the point and the normal.
        public static string Closest(Vector3 origin, Vector3 direction, Collider expected)
        {
            RaycastHit hit;
            if (!Physics.Raycast(origin, direction, out hit))
            {
                return "miss";
            }
            return (ReferenceEquals(hit.Collider, expected) ? "same" : "other") + "," + Number(hit.Distance) +
                   "," + Vector(hit.Point) + "," + Vector(hit.Normal);
        }

        // Every hit of a ray, one "instance id,distance,point,normal" entry per hit in the array's order.
        public static string Every(Vector3 origin, Vector3 direction)
        {
            var entries = new List<string>();
            foreach (RaycastHit hit in Physics.RaycastAll(origin, direction))
            {
                entries.Add((hit.Collider != null ? hit.Collider.GetId() : 0) + "," + Number(hit.Distance) + "," +
                            Vector(hit.Point) + "," + Vector(hit.Normal));
            }
            return string.Join(";", entries.ToArray());
        }

        // The instance ids of the colliders overlapping a sphere.
        public static string Overlapping(Vector3 centre, float radius)
        {
            var ids = new List<string>();
            foreach (Collider collider in Physics.OverlapSphere(centre, radius))
            {
                ids.Add(collider.GetId().ToString(CultureInfo.InvariantCulture));
            }
            return string.Join(",", ids.ToArray());
        }

        // A collider's own ray test: "miss" or whether the hit names it, and the distance.
        public static string OwnRay(Collider collider, Vector3 origin, Vector3 direction)
        {
            RaycastHit hit;
            if (!collider.Raycast(new Ray { Origin = origin, Direction = direction }, out hit, 100.0f))
            {
                return "miss";
            }
            return (ReferenceEquals(hit.Collider, collider) ? "self" : "other") + "," + Number(hit.Distance);
        }

        // Every ray cast and sweep along one direction from the origin (the body sweeps from where it is):
        // the closest ray, the capsule cast, the any-hit ray, the count of every ray hit and of every
        // capsule hit, the body's closest sweep and the count of its sweep hits.
        public static string AlongDirection(Vector3 origin, Vector3 direction, RigidBody body)
        {
            RaycastHit hit;
            Vector3 top = origin;
            top.Y += 0.5f;
            bool closest = Physics.Raycast(origin, direction, out hit, 100.0f);
            bool capsule = Physics.CapsuleCast(origin, top, 0.25f, direction, out hit, 100.0f);
            bool any = Physics.Raycast(origin, direction, 100.0f);
            int every = Physics.RaycastAll(origin, direction, 100.0f).Length;
            int capsules = Physics.CapsuleCastAll(origin, top, 0.25f, direction, 100.0f).Length;
            bool sweep = body.SweepTest(direction, out hit, 100.0f);
            int sweeps = body.SweepTestAll(direction, 100.0f).Length;
            return closest + "," + capsule + "," + any + "," + every + "," + capsules + "," + sweep + "," + sweeps;
        }

        // The texture coordinate of the closest hit of a ray, and whether it names the expected collider.
        public static string TextureCoordinateBelow(Vector3 origin, Collider expected)
        {
            RaycastHit hit;
            if (!Physics.Raycast(origin, new Vector3 { X = 0.0f, Y = -1.0f, Z = 0.0f }, out hit))
            {
                return "miss";
            }
            Vector2 uv = hit.TextureCoordinate;
            return (ReferenceEquals(hit.Collider, expected) ? "same" : "other") + "," + Number(uv.X) + "," +
                   Number(uv.Y);
        }

        // An impulse at a point of the body.
        public static void PushAtPoint(RigidBody body, Vector3 impulse, Vector3 point)
        {
            body.AddForceAtPoint(impulse, point, ForceMode.Impulse);
        }

        // The body's velocity and angular velocity.
        public static string Motion(RigidBody body)
        {
            return Vector(body.Velocity) + "," + Vector(body.AngularVelocity);
        }

        // A script-made material given to a collider: its name, then the collider's shared material, then
        // the collider's own material (a new instance) with the friction it copied, and the shared one left.
        public static string MaterialOf(Collider collider)
        {
            var ice = new PhysicsMaterial("Ice");
            ice.DynamicFriction = 0.05f;
            ice.Restitution = 0.25f;
            collider.SharedMaterial = ice;
            string shared = ReferenceEquals(collider.SharedMaterial, ice) ? "shared" : "other";
            PhysicsMaterial own = collider.Material;
            own.DynamicFriction = 0.5f;
            return ice.Name + "," + shared + "," + own.Name + "," + Number(ice.DynamicFriction) + "," +
                   Number(own.DynamicFriction) + "," + Number(own.Restitution) + "," +
                   (ReferenceEquals(collider.Material, own) ? "kept" : "remade");
        }

        // The settings as set and read back: gravity, the solver passes (asked for 500) and a layer pair.
        public static string Settings()
        {
            Physics.Gravity = new Vector3 { X = 0.0f, Y = -3.0f, Z = 1.0f };
            Physics.SolverIterationCount = 500;
            Physics.IgnoreLayerCollision(3, 5, true);
            string ignored = Physics.IsLayerCollisionIgnored(5, 3) + "," + Physics.IsLayerCollisionIgnored(3, 4);
            Physics.IgnoreLayerCollision(3, 5, false);
            return Vector(Physics.Gravity) + "," + Physics.SolverIterationCount + "," + ignored + "," +
                   Physics.IsLayerCollisionIgnored(3, 5);
        }

        // Unusable values offered to settings that have a usable one: each refused, so the read-back is the
        // usable value. The box's size, the capsule's direction, the body's interpolation and a force of an
        // unknown mode, the joint's breaking force (negative refused, infinite kept).
        public static string Refusals(BoxCollider box, CapsuleCollider capsule, RigidBody body, HingeJoint joint)
        {
            box.Size = new Vector3 { X = 2.0f, Y = 2.0f, Z = 2.0f };
            box.Size = new Vector3 { X = float.NaN, Y = 1.0f, Z = 1.0f };
            capsule.Direction = 2;
            capsule.Direction = 3;
            body.Interpolation = 1;
            body.Interpolation = 300;
            body.AddForce(new Vector3 { X = 0.0f, Y = 5.0f, Z = 0.0f }, (ForceMode)9);
            joint.BreakForce = 10.0f;
            joint.BreakForce = -1.0f;
            string force = Number(joint.BreakForce);
            joint.BreakForce = float.PositiveInfinity;
            return Vector(box.Size) + "," + capsule.Direction + "," + body.Interpolation + "," +
                   Vector(body.Velocity) + "," + force + "," + Number(joint.BreakForce);
        }

        // A wheel's ground contact: whether it has one, whether it names the expected collider, its point's
        // height and its normal's y.
        public static string GroundHit(SuspensionWheelCollider wheel, Collider expected)
        {
            WheelHit hit;
            bool touching = wheel.GetGroundHit(out hit);
            return touching + "," + wheel.IsGrounded + "," + (ReferenceEquals(hit.Collider, expected) ? "same" : "other") +
                   "," + Number(hit.Point.Y) + "," + Number(hit.Normal.Y);
        }

        public static Vector3[] ClothVertices(ClothComponent cloth)
        {
            return cloth.Vertices;
        }

        // A skin-attached cloth's coefficient records, "first second third fourth" each, ';' between.
        public static string Coefficients(SkinAttachedCloth cloth)
        {
            var entries = new List<string>();
            foreach (ClothSkinCoefficient record in cloth.VertexCoefficients)
            {
                entries.Add(Number(record.First) + " " + Number(record.Second) + " " + Number(record.Third) + " " +
                            Number(record.Fourth));
            }
            return string.Join(";", entries.ToArray());
        }

        // Gives the cloth count records: record i is (first + i, 0.5, 0.25, -i).
        public static void SetCoefficients(SkinAttachedCloth cloth, int count, float first)
        {
            var records = new ClothSkinCoefficient[count];
            for (int i = 0; i < count; ++i)
            {
                records[i] = new ClothSkinCoefficient { First = first + i, Second = 0.5f, Third = 0.25f, Fourth = -i };
            }
            cloth.VertexCoefficients = records;
        }

        // Ignoring two colliders' collisions with one of them null or gone.
        public static string IgnoreWith(Collider first, Collider second)
        {
            try
            {
                Collider.IgnoreCollision(first, second, true);
                return "done";
            }
            catch (NullReferenceException)
            {
                return "null reference";
            }
        }
    }
}
