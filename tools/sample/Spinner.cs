using VireoEngine;

// The sample game's director: it finds the entity it turns (the lit, textured cube on the ground) by name,
// turns the player about the world's up axis by the frame's time times its speed every frame (the space
// key reverses the turning), and once a second writes the clock, the angle the transform holds and the
// height its animation gives it to the log. At three fixed frames it asks for a screenshot, written as a
// PNG file named for its frame into the data folder. It has the HUD panel made when it starts and kept up
// to date every frame, and writes the final score to the log when the game quits. Its GUI method draws
// a button in the frame's top right corner; a press of it is written to the log.
public class Spinner : ScriptComponent
{
    // The first shows the scene as it starts (the boxes high, the walker at its place), the second the walker
    // on its way round the cylinder, the last the walker at the second clicked point and the boxes at rest.
    public static readonly int[] ScreenshotFrames = { 3, 45, 110 };

    public static string ScreenshotFile(int frame)
    {
        return "sample-frame-" + frame + ".png";
    }

    // Degrees per second.
    public float speed = 90.0f;
    public string targetName = "Player";

    public string reverseKey = "Space";

    Transform target;
    float nextReport = 1.0f;

    void OnStart()
    {
        SampleTerrain.Build();
        SamplePanel.Build();
        Entity found = Entity.Find(targetName);
        if (found == null)
        {
            ScriptLog.Error("Spinner: no entity named " + targetName);
            return;
        }
        target = found.Transform;
        // In a network game the cube, the walker and the bodies become replicated objects.
        NetworkGame.Begin(found);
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
        // A client takes its screenshots when the server takes its own (the server's frame in the name).
        if (!NetworkGame.FollowsServer && System.Array.IndexOf(ScreenshotFrames, Time.FrameCount) >= 0)
        {
            Screenshot.Capture(ScreenshotFile(Time.FrameCount), 1);
            NetworkGame.ScreenshotTaken(Time.FrameCount);
        }
        if (PlayerInput.KeyDownByName(reverseKey))
        {
            speed = -speed;
            // This frame's turn is the first at the new speed.
            ScriptLog.Info("Spinner: the player turns the other way at " + Report(speed) + " degrees per second from time " +
                           Report(Time.Now - Time.DeltaTime));
        }
        // A client's cube turns as the server's does.
        if (!NetworkGame.FollowsServer)
        {
            target.Rotate(new Vector3 { X = 0.0f, Y = 1.0f, Z = 0.0f }, Time.DeltaTime * speed);
        }
        if (Time.Now >= nextReport)
        {
            nextReport += 1.0f;
            ScriptLog.Info("Spinner: time " + Report(Time.Now) + " angle " + Report(target.LocalEulerAngles.Y) +
                      " frame " + Time.FrameCount + " height " + Report(target.Position.Y));
        }
    }

    // The message every active entity hears when the game quits (at the end of a batch run too).
    void applicationQuitting()
    {
        NetworkGame.End(GameScore.Points);
        GameScore.LogFinal();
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
