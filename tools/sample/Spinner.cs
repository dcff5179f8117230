using VireoEngine;

// The sample game's one script: it finds the entity it turns (the lit, textured cube on the ground) and the
// camera by name, turns the player about the world's up axis by the frame's time times its speed every
// frame, slides the camera sideways and back along a slow sine, and once a second writes the clock and the
// angle the transform holds to the log. On its tenth frame it asks for a screenshot, written as a PNG file
// into the data folder.
public class Spinner : ScriptComponent
{
    public const int ScreenshotFrame = 10;
    public const string ScreenshotFile = "sample-screenshot.png";

    // Degrees per second.
    public float speed = 90.0f;
    public string targetName = "Player";

    public string cameraName = "Main Camera";
    // How far the camera slides to each side (units) and how fast (radians per second).
    public float cameraSway = 1.0f;
    public float cameraSwaySpeed = 0.5f;

    Transform target;
    Transform cameraTransform;
    Vector3 cameraStart;
    float nextReport = 1.0f;

    void OnStart()
    {
        SampleTerrain.Build();
        Entity cameraEntity = Entity.Find(cameraName);
        if (cameraEntity != null)
        {
            cameraTransform = cameraEntity.Transform;
            cameraStart = cameraTransform.Position;
        }
        Entity found = Entity.Find(targetName);
        if (found == null)
        {
            ScriptLog.Error("Spinner: no entity named " + targetName);
            return;
        }
        target = found.Transform;
        // A fixed 30 frames per second of game time: every run of the sample turns alike, however fast
        // the machine draws.
        Time.FixedCaptureRate = 30;
        // The clock before this frame: the turning starts with this frame's time.
        ScriptLog.Info("Spinner: turning " + targetName + " from time " + Report(Time.Now - Time.DeltaTime) +
                  " at " + Report(speed) + " degrees per second");
    }

    void OnFrame()
    {
        if (target == null)
        {
            return;
        }
        if (Time.FrameCount == ScreenshotFrame)
        {
            Screenshot.Capture(ScreenshotFile, 1);
        }
        target.Rotate(new Vector3 { X = 0.0f, Y = 1.0f, Z = 0.0f }, Time.DeltaTime * speed);
        if (cameraTransform != null)
        {
            float sway = cameraSway * (float)System.Math.Sin(Time.Now * cameraSwaySpeed);
            cameraTransform.Position = new Vector3 { X = cameraStart.X + sway, Y = cameraStart.Y, Z = cameraStart.Z };
        }
        if (Time.Now >= nextReport)
        {
            nextReport += 1.0f;
            ScriptLog.Info("Spinner: time " + Report(Time.Now) + " angle " + Report(target.LocalEulerAngles.Y) +
                      " frame " + Time.FrameCount);
        }
    }

    static string Report(float value)
    {
        return value.ToString("F4", System.Globalization.CultureInfo.InvariantCulture);
    }
}
