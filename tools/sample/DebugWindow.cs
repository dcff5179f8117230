using VireoEngine;

// The sample game's debug window: an immediate-mode GUI window in the frame's top-right corner, below the
// director's GUI button, that shows the frame count, the frames per second, the walker's position on the
// ground and the score as they stand. Its title bar drags it.
public class DebugWindow : ScriptComponent
{
    // The window's first place as fractions of the frame (left, top, width, height); the screenshot test
    // keeps the same fractions.
    public const float Left = 0.73f, Top = 0.14f, Width = 0.25f, Height = 0.25f;
    public const int WindowId = 87;
    public const string Title = "Debug";
    public const float TitleHeight = 20.0f;
    public const float LineHeight = 18.0f;
    public const float Margin = 6.0f;
    public static readonly Color Background = new Color { R = 0.12f, G = 0.12f, B = 0.18f, A = 1.0f };
    public static readonly Color TitleColor = new Color { R = 1.0f, G = 0.85f, B = 0.45f, A = 1.0f };
    public static readonly Color FigureColor = new Color { R = 1.0f, G = 1.0f, B = 1.0f, A = 1.0f };
    // The frames per second are taken over this many of the last frames' real times.
    const int RateFrames = 30;

    public string walkerName = "Walker";

    readonly float[] frameTimes = new float[RateFrames];
    int timedFrames;
    Transform walker;
    bool placed;
    Rect windowRect;
    ControlStyle windowStyle;
    ControlStyle figureStyle;

    void OnStart()
    {
        Entity found = Entity.Find(walkerName);
        walker = found != null ? found.Transform : null;
    }

    void OnFrame()
    {
        frameTimes[timedFrames % RateFrames] = Time.RealTime;
        ++timedFrames;
    }

    // Frames per second over the real time of the last frames; 0 until two frames have passed.
    float FramesPerSecond()
    {
        int frames = System.Math.Min(timedFrames, RateFrames);
        if (frames < 2)
        {
            return 0.0f;
        }
        float last = frameTimes[(timedFrames - 1) % RateFrames];
        float first = frameTimes[(timedFrames - frames) % RateFrames];
        return last > first ? (frames - 1) / (last - first) : 0.0f;
    }

    void OnDrawGui()
    {
        if (windowStyle == null)
        {
            MakeStyles();
        }
        if (!placed)
        {
            float width = Screen.WindowWidth;
            float height = Screen.WindowHeight;
            windowRect = new Rect { X = width * Left, Y = height * Top, Width = width * Width, Height = height * Height };
            placed = true;
        }
        windowRect = Gui.Window(WindowId, windowRect, DrawFigures, Title, windowStyle);
    }

    void DrawFigures(int id)
    {
        string position = "-";
        if (walker != null)
        {
            Vector3 p = walker.Position;
            position = Report(p.X) + ", " + Report(p.Z);
        }
        string[] lines = {
            "Frame " + Time.FrameCount,
            "FPS " + FramesPerSecond().ToString("F0", System.Globalization.CultureInfo.InvariantCulture),
            "Walker " + position,
            "Score " + GameScore.Points,
        };
        for (int i = 0; i < lines.Length; ++i)
        {
            Rect line = new Rect { X = Margin, Y = TitleHeight + i * LineHeight, Width = windowRect.Width - 2 * Margin,
                                   Height = LineHeight };
            Gui.Label(line, lines[i], figureStyle);
        }
        Gui.DragWindow(new Rect { X = 0, Y = 0, Width = windowRect.Width, Height = TitleHeight });
    }

    // The window's frame: one colour behind the title, which stands in the middle of its top; the figures
    // in the built-in GUI font.
    void MakeStyles()
    {
        Texture2D background = new Texture2D(4, 4);
        for (int y = 0; y < 4; ++y)
        {
            for (int x = 0; x < 4; ++x)
            {
                background.SetPixel(x, y, Background);
            }
        }
        background.Apply();
        windowStyle = new ControlStyle();
        StyleState normal = windowStyle.GetState(StyleStateIndex.Normal);
        normal.Background = background;
        normal.TextColor = TitleColor;
        StyleState focused = windowStyle.GetState(StyleStateIndex.OnNormal);
        focused.Background = background;
        focused.TextColor = TitleColor;
        const int UpperCentre = 1;
        windowStyle.Alignment = UpperCentre;
        figureStyle = new ControlStyle();
        figureStyle.GetState(StyleStateIndex.Normal).TextColor = FigureColor;
    }

    static string Report(float value)
    {
        return value.ToString("F1", System.Globalization.CultureInfo.InvariantCulture);
    }
}
