using VireoEngine;

// The sample game's 2D physics scene, in front of the player: three boxes that fall onto a ground collider
// and a plank on a hinge. The script drives the hinge's motor when the game starts and once a second
// writes the plank's angle and the height of the box that starts highest to the log.
public class PlanarScene : ScriptComponent
{
    public string plankName = "Hinge Plank";
    public string boxName = "Falling Box 3";
    // Degrees per second, and the torque the motor may spend to keep that speed.
    public float motorSpeed = 120.0f;
    public float maxMotorTorque = 1000.0f;

    PlanarHingeJoint hinge;
    PlanarRigidBody box;
    float nextReport = 1.0f;

    void OnStart()
    {
        Entity plank = Entity.Find(plankName);
        hinge = plank != null ? plank.GetComponent<PlanarHingeJoint>() : null;
        if (hinge == null)
        {
            ScriptLog.Error("PlanarScene: no hinge on an entity named " + plankName);
            return;
        }
        hinge.Motor = new PlanarJointMotor { MotorSpeed = motorSpeed, MaxMotorTorque = maxMotorTorque };
        Entity found = Entity.Find(boxName);
        box = found != null ? found.GetComponent<PlanarRigidBody>() : null;
        ScriptLog.Info("PlanarScene: the hinge turns at " + Report(motorSpeed, "F0") + " degrees per second");
    }

    void OnFrame()
    {
        if (hinge == null || Time.Now < nextReport)
        {
            return;
        }
        nextReport += 1.0f;
        string height = box != null ? Report(box.Position.Y, "F2") : "-";
        ScriptLog.Info("PlanarScene: time " + Report(Time.Now, "F2") + " hinge angle " +
                       Report(hinge.JointAngle, "F0") + " box height " + height);
    }

    static string Report(float value, string format)
    {
        return value.ToString(format, System.Globalization.CultureInfo.InvariantCulture);
    }
}
