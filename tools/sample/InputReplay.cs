using VireoEngine;

// The sample game's recorded input: a short sequence of pointer moves, clicks and key presses at fixed
// frames, replayed through ReplayedInput as the window messages a mouse and a keyboard give. The game's
// other scripts read their input the usual way (PlayerInput), so every run plays the same, and the same
// scripts answer a real mouse and keyboard in a window once the recording is over. The pointer's places
// are fractions of the frame the main camera draws, from its bottom-left corner, so the recording fits any
// window size (and a run without graphics, whose frame is not its hidden window's size).
public class InputReplay : ScriptComponent
{
    public enum StepKind
    {
        Move,
        Button,
        Key,
    }

    public struct Step
    {
        public int Frame;
        public StepKind Kind;
        // A move's place (fractions of the window's width and height).
        public float X, Y;
        // A button's number (0 left) or a key's name, and whether it goes down or up.
        public int Button;
        public string Key;
        public bool Down;
    }

    static Step Move(int frame, float x, float y)
    {
        return new Step { Frame = frame, Kind = StepKind.Move, X = x, Y = y };
    }

    static Step Click(int frame, bool down)
    {
        return new Step { Frame = frame, Kind = StepKind.Button, Button = 0, Down = down };
    }

    static Step RightClick(int frame, bool down)
    {
        return new Step { Frame = frame, Kind = StepKind.Button, Button = 1, Down = down };
    }

    static Step Key(int frame, string key, bool down)
    {
        return new Step { Frame = frame, Kind = StepKind.Key, Key = key, Down = down };
    }

    // Two clicks on the ground across the carving cylinder: the first beyond it on the walker's lane, the
    // second back before it, each reached round the cylinder; between them the space key reverses the
    // player's turning. Then a click on the HUD's button. Meanwhile the up arrow, held for a second, drives
    // the yard's cart through its gate (YardCart.cs), and a right-click on the yard's target box picks and
    // pushes it (YardPicker.cs; tools/builder/SamplePhysicsLayout.h holds the same place).
    public static readonly Step[] Recording = {
        Move(5, 0.7397f, 0.5237f),   Click(6, true),          Click(7, false),
        Key(12, "UpArrow", true),
        Move(20, 0.5f, 0.4f),        RightClick(21, true),    RightClick(22, false),
        Key(30, "Space", true),      Key(33, "Space", false),
        Key(40, "UpArrow", false),
        Move(62, 0.3952f, 0.5178f),  Click(63, true),         Click(64, false),
        Move(90, 0.52f, 0.12f),      Click(91, true),         Click(93, false),
    };

    public string cameraName = "Main Camera";

    int next;
    Camera view;

    void OnStart()
    {
        Entity cameraEntity = Entity.Find(cameraName);
        view = cameraEntity != null ? cameraEntity.GetComponent<Camera>() : null;
        if (NetworkGame.FollowsServer)
        {
            // The server plays the recording; a client's game follows it.
            ScriptLog.Info("InputReplay: a client replays no input");
            next = Recording.Length;
        }
        else if (view == null)
        {
            ScriptLog.Error("InputReplay: no camera named " + cameraName + "; the recording is not replayed");
            next = Recording.Length;
        }
    }

    void OnFrame()
    {
        while (next < Recording.Length && Recording[next].Frame <= Time.FrameCount)
        {
            Replay(Recording[next]);
            ++next;
        }
    }

    void Replay(Step step)
    {
        switch (step.Kind)
        {
        case StepKind.Move:
            ReplayedInput.MovePointer(new Vector2 { X = step.X * view.PixelWidth, Y = step.Y * view.PixelHeight });
            break;
        case StepKind.Button:
            ReplayedInput.SetMouseButton(step.Button, step.Down);
            break;
        case StepKind.Key:
            ReplayedInput.SetKey(step.Key, step.Down);
            break;
        }
    }
}
