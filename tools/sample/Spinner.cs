using VireoEngine;

// The sample game's one script: it finds the entity it turns (the lit, textured cube on the ground) and the
// camera by name, turns the player about the world's up axis by the frame's time times its speed every
// frame, slides the camera sideways and back along a slow sine, and once a second writes the clock, the
// angle the transform holds and the height its animation gives it to the log. On its tenth frame it asks
// for a screenshot, written as a PNG file into the data folder. It has the HUD panel made when it starts
// and kept up to date every frame. Its GUI method draws a button in the frame's top right corner; a press
// of it is written to the log.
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
        SamplePanel.Build();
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
        SamplePanel.Update();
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
                      " frame " + Time.FrameCount + " height " + Report(target.Position.Y));
        }
    }

    // The button's place as fractions of the window (left, top, width, height) and its colour.
    public const float ButtonLeft = 0.8f, ButtonTop = 0.03f, ButtonWidth = 0.16f, ButtonHeight = 0.08f;
    public const string ButtonLabel = "Press";
    public static readonly Color ButtonColor = new Color { R = 1.0f, G = 0.0f, B = 1.0f, A = 1.0f };
    ControlStyle buttonStyle;
    int buttonPresses;

    void OnDrawGui()
    {
        DrawSampleButton();
    }

    // A button of one colour (a small texture as the background of every state).
    void DrawSampleButton()
    {
        if (buttonStyle == null)
        {
            Texture2D background = new Texture2D(4, 4);
            for (int y = 0; y < 4; ++y)
            {
                for (int x = 0; x < 4; ++x)
                {
                    background.SetPixel(x, y, ButtonColor);
                }
            }
            background.Apply();
            buttonStyle = new ControlStyle();
            buttonStyle.GetState(StyleStateIndex.Normal).Background = background;
            // The label in the button's middle, in the built-in GUI font.
            buttonStyle.Alignment = 4;
        }
        float width = Screen.WindowWidth;
        float height = Screen.WindowHeight;
        Rect rect = new Rect { X = width * ButtonLeft, Y = height * ButtonTop, Width = width * ButtonWidth,
                               Height = height * ButtonHeight };
        if (Gui.Button(rect, ButtonLabel, buttonStyle))
        {
            buttonPresses++;
            ScriptLog.Info("Spinner: the button was pressed (" + buttonPresses + ")");
        }
    }

    static string Report(float value)
    {
        return value.ToString("F4", System.Globalization.CultureInfo.InvariantCulture);
    }
}
