using VireoEngine;

// The physics yard's picking: on a right-click it casts the camera's ray through the mouse into the yard.
// A body it hits is pushed at the hit point by the push impulse; the hit point, the collider's name and the
// texture coordinate there show on the HUD, the colliders within reach of the hit point are listed beside
// them and in the log, and the pick wins points naming the collider hit. The recording (InputReplay.cs)
// right-clicks the yard's target box (tools/builder/SamplePhysicsLayout.h holds the same numbers for the
// whole-run test).
public class YardPicker : ScriptComponent
{
    public const int RightButton = 1;
    public string cameraName = "Main Camera";
    public int points = 25;
    public float pushX = -2.5f;
    public float pushY = 1.5f;
    public float pushZ = 0.0f;
    public float reach = 0.4f;

    // The HUD's lines: their place as fractions of the window (left, top, width) and their height
    // (tools/builder/SamplePhysicsLayout.h holds the same for the whole-run test).
    public const float Left = 0.02f, Top = 0.12f, Width = 0.6f;
    public const float LineHeight = 18.0f;
    public static readonly Color LineColor = new Color { R = 0.1f, G = 0.1f, B = 0.1f, A = 1.0f };

    Camera view;
    string[] lines = new string[0];
    ControlStyle lineStyle;

    void OnStart()
    {
        Entity cameraEntity = Entity.Find(cameraName);
        view = cameraEntity != null ? cameraEntity.GetComponent<Camera>() : null;
        if (view == null)
        {
            ScriptLog.Error("YardPicker: no camera named " + cameraName + "; nothing is picked");
        }
    }

    void OnFrame()
    {
        if (view != null && PlayerInput.MouseButtonDown(RightButton))
        {
            Pick(view.ScreenPointToRay(PlayerInput.PointerPosition));
        }
    }

    void Pick(Ray ray)
    {
        RaycastHit hit;
        if (!Physics.Raycast(ray, out hit) || hit.Collider == null)
        {
            lines = new string[] { "Pick: nothing" };
            ScriptLog.Info("YardPicker: the ray hits nothing");
            return;
        }
        string name = hit.Collider.Name;
        RigidBody body = hit.RigidBody;
        if (body != null)
        {
            body.AddForceAtPoint(new Vector3 { X = pushX, Y = pushY, Z = pushZ }, hit.Point, ForceMode.Impulse);
        }
        Collider[] near = Physics.OverlapSphere(hit.Point, reach);
        string nearNames = "";
        foreach (Collider collider in near)
        {
            nearNames += (nearNames.Length > 0 ? ", " : "") + collider.Name;
        }
        Vector2 uv = hit.TextureCoordinate;
        string point = Figure(hit.Point.X) + ", " + Figure(hit.Point.Y) + ", " + Figure(hit.Point.Z);
        string coordinate = Figure(uv.X) + ", " + Figure(uv.Y);
        lines = new string[] {
            "Pick: " + name + (body != null ? " (pushed)" : ""),
            "Point " + point,
            "Texture coordinate " + coordinate,
            "Near: " + nearNames,
        };
        ScriptLog.Info("YardPicker: hit " + name + " at " + point + ", texture coordinate " + coordinate +
                       "; within " + Figure(reach) + ": " + nearNames);
        GameScore.Add(points, "the pick of " + name);
    }

    void OnDrawGui()
    {
        if (lines.Length == 0)
        {
            return;
        }
        if (lineStyle == null)
        {
            lineStyle = new ControlStyle();
            lineStyle.GetState(StyleStateIndex.Normal).TextColor = LineColor;
        }
        float width = Screen.WindowWidth;
        float height = Screen.WindowHeight;
        for (int i = 0; i < lines.Length; ++i)
        {
            Rect line = new Rect { X = width * Left, Y = height * Top + i * LineHeight, Width = width * Width,
                                   Height = LineHeight };
            Gui.Label(line, lines[i], lineStyle);
        }
    }

    static string Figure(float value)
    {
        return value.ToString("F2", System.Globalization.CultureInfo.InvariantCulture);
    }
}
