using VireoEngine;

// The sample game's one script: at its start it places a cube (a primitive object, drawn by a mesh
// renderer) between the camera and the player; it finds the entity it turns by name, turns it about the
// world's up axis by the frame's time times its speed every frame, and once a second writes the clock and
// the angle the transform holds to the log. On its tenth frame it asks for a screenshot, written as a PNG
// file into the data folder.
public class Spinner : ScriptComponent
{
    public const int ScreenshotFrame = 10;
    public const string ScreenshotFile = "sample-screenshot.png";

    // Degrees per second.
    public float speed = 90.0f;
    public string targetName = "Player";

    Transform target;
    float nextReport = 1.0f;

    // Where the cube stands: 4 units in front of the camera, which looks down +z from (0, 1, -10).
    static readonly Vector3 CubePosition = new Vector3 { x = 0.0f, y = 1.0f, z = -6.0f };

    void OnStart()
    {
        Entity cube = Entity.CreatePrimitive(PrimitiveType.Cube);
        cube.transform.position = CubePosition;
        Entity found = Entity.Find(targetName);
        if (found == null)
        {
            Debug.LogError("Spinner: no entity named " + targetName);
            return;
        }
        target = found.transform;
        // A fixed 30 frames per second of game time: every run of the sample turns alike, however fast
        // the machine draws.
        Time.captureFramerate = 30;
        // The clock before this frame: the turning starts with this frame's time.
        Debug.Log("Spinner: turning " + targetName + " from time " + Report(Time.time - Time.deltaTime) +
                  " at " + Report(speed) + " degrees per second");
    }

    void OnFrame()
    {
        if (target == null)
        {
            return;
        }
        if (Time.frameCount == ScreenshotFrame)
        {
            Screenshot.Capture(ScreenshotFile, 1);
        }
        target.Rotate(new Vector3 { x = 0.0f, y = 1.0f, z = 0.0f }, Time.deltaTime * speed);
        if (Time.time >= nextReport)
        {
            nextReport += 1.0f;
            Debug.Log("Spinner: time " + Report(Time.time) + " angle " + Report(target.localEulerAngles.y) +
                      " frame " + Time.frameCount);
        }
    }

    static string Report(float value)
    {
        return value.ToString("F4", System.Globalization.CultureInfo.InvariantCulture);
    }
}
