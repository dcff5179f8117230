using VireoEngine;

// The yard's cart: a small body on four suspension wheels that the arrow keys drive. While the up arrow is
// held every wheel turns forward with the drive torque, while the down arrow is held backward; with neither
// the wheels brake. The left and right arrows turn the front wheels by the steering angle. The recording
// (InputReplay.cs) holds the up arrow long enough to take the cart through its gate (CartGate.cs).
public class YardCart : ScriptComponent
{
    // The wheels' entities are named wheelPrefix + 0 to 3, the first two the front pair.
    public string wheelPrefix = "Yard Cart Wheel ";
    public float driveTorque = 2.0f;
    public float brakeTorque = 10.0f;
    public float steeringDegrees = 20.0f;

    SuspensionWheelCollider[] wheels;

    void OnStart()
    {
        wheels = new SuspensionWheelCollider[4];
        for (int k = 0; k < wheels.Length; ++k)
        {
            Entity entity = Entity.Find(wheelPrefix + k);
            wheels[k] = entity != null ? entity.GetComponent<SuspensionWheelCollider>() : null;
            if (wheels[k] == null)
            {
                ScriptLog.Error("YardCart: no wheel named " + wheelPrefix + k + "; the cart is not driven");
                wheels = null;
                return;
            }
        }
    }

    void OnFixedStep()
    {
        if (wheels == null)
        {
            return;
        }
        float drive = 0.0f;
        if (PlayerInput.KeyHeldByName("UpArrow"))
        {
            drive += driveTorque;
        }
        if (PlayerInput.KeyHeldByName("DownArrow"))
        {
            drive -= driveTorque;
        }
        float steer = 0.0f;
        if (PlayerInput.KeyHeldByName("LeftArrow"))
        {
            steer -= steeringDegrees;
        }
        if (PlayerInput.KeyHeldByName("RightArrow"))
        {
            steer += steeringDegrees;
        }
        for (int k = 0; k < wheels.Length; ++k)
        {
            wheels[k].DriveTorque = drive;
            wheels[k].BrakingTorque = drive == 0.0f ? brakeTorque : 0.0f;
            wheels[k].SteeringAngle = k < 2 ? steer : 0.0f;
        }
    }
}
