using VireoEngine;

// The swatch's director: it finds the swatch (a quad drawn with a procedural material) by name and, at a
// fixed frame, sets the material's colour input to a new colour and rebuilds the material. Both times it
// waits until the material's texture is generated (when it starts, for the generation the scene's load
// asked for), so that every run shows the generated picture from its first frame and the new backdrop from
// the frame after the change. It writes the input's colour to the log when it starts and when it changes
// it.
public class ProceduralSwatch : ScriptComponent
{
    // The frame at which the backdrop changes, and its new colour.
    public const int ChangeFrame = 60;
    public static readonly Color NewBackdrop = new Color { R = 0.2f, G = 0.7f, B = 0.3f, A = 1.0f };

    public string swatchName = "Swatch";
    public string inputName = "Backdrop";

    ProceduralMaterial material;

    void OnStart()
    {
        Entity swatch = Entity.Find(swatchName);
        Renderer renderer = swatch != null ? swatch.GetComponent<Renderer>() : null;
        material = renderer != null ? renderer.SharedMaterial as ProceduralMaterial : null;
        if (material == null || !material.HasInput(inputName))
        {
            ScriptLog.Error("ProceduralSwatch: no procedural material with the input " + inputName + " on " + swatchName);
            material = null;
            return;
        }
        material.RebuildNow();
        ScriptLog.Info("ProceduralSwatch: the swatch's " + inputName + " is " + Report(material.GetInputColor(inputName)));
    }

    void OnFrame()
    {
        if (material == null || Time.FrameCount != ChangeFrame)
        {
            return;
        }
        material.SetInputColor(inputName, NewBackdrop);
        material.RebuildNow();
        ScriptLog.Info("ProceduralSwatch: the swatch's " + inputName + " turned " + Report(material.GetInputColor(inputName)) +
                       " at frame " + Time.FrameCount);
    }

    static string Report(Color colour)
    {
        System.Globalization.CultureInfo invariant = System.Globalization.CultureInfo.InvariantCulture;
        return colour.R.ToString("F2", invariant) + " " + colour.G.ToString("F2", invariant) + " " +
               colour.B.ToString("F2", invariant) + " " + colour.A.ToString("F2", invariant);
    }
}
