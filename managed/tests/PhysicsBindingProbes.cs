namespace VireoEngineTests
{
    // Drives a heightfield collider and a rigid body through their script properties and reports what each
    // read back, as one line of comma-separated words.
    public static class PhysicsBindingProbe
    {
        // Before and after the data is set, the enabled switch, the trigger switch set and cleared, and the
        // body the static collider is on.
        public static string DriveHeightfieldCollider(VireoEngine.HeightfieldCollider collider,
                                                      VireoEngine.TerrainData data)
        {
            string before = collider.TerrainData == null ? "none" : "some";
            collider.TerrainData = data;
            string after = collider.TerrainData == data ? "same" : "other";
            bool enabled = collider.Enabled;
            collider.IsTrigger = true;
            bool trigger = collider.IsTrigger;
            collider.IsTrigger = false;
            string body = collider.AttachedRigidBody == null ? "static" : "body";
            return before + "," + after + "," + enabled + "," + trigger + "," + collider.IsTrigger + "," + body;
        }

        // A velocity set and read back, a velocity that is not finite (refused: the last one stays), the
        // mass, whether the collider is on the body, and whether the body sleeps.
        public static string DriveRigidBody(VireoEngine.RigidBody body, VireoEngine.Collider collider)
        {
            body.Velocity = new VireoEngine.Vector3 { X = 1.0f, Y = 2.0f, Z = 3.0f };
            VireoEngine.Vector3 set = body.Velocity;
            body.Velocity = new VireoEngine.Vector3 { X = float.NaN, Y = 0.0f, Z = 0.0f };
            VireoEngine.Vector3 kept = body.Velocity;
            body.Mass = 2.5f;
            string on = collider.AttachedRigidBody == body ? "on" : "off";
            return set.X + "," + set.Y + "," + set.Z + "," + kept.X + "," + body.Mass + "," + on + "," +
                   body.IsSleeping;
        }

        // A wheel's drive inputs set, then values that are not finite offered (refused: the first stay), read
        // back: drive torque, braking torque, steering angle (degrees).
        public static string DriveWheel(VireoEngine.SuspensionWheelCollider wheel)
        {
            wheel.DriveTorque = 3.0f;
            wheel.BrakingTorque = 1.5f;
            wheel.SteeringAngle = 30.0f;
            wheel.DriveTorque = float.NaN;
            wheel.BrakingTorque = float.PositiveInfinity;
            wheel.SteeringAngle = float.NaN;
            return wheel.DriveTorque + "," + wheel.BrakingTorque + "," + System.Math.Round(wheel.SteeringAngle, 3);
        }

        public static bool IsSleeping(VireoEngine.RigidBody body)
        {
            return body.IsSleeping;
        }

        // Turns the collider off or on from the script.
        public static void SetEnabled(VireoEngine.Collider collider, bool enabled)
        {
            collider.Enabled = enabled;
        }

        public static string ReadFromNull(VireoEngine.HeightfieldCollider collider)
        {
            try
            {
                return collider.TerrainData == null ? "read null" : "read some";
            }
            catch (System.NullReferenceException)
            {
                return "null reference";
            }
        }
    }
}
