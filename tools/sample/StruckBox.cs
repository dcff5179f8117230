using VireoEngine;

// The physics yard's struck box: the first time a body strikes it (the ball that rolled down the ramp) its
// renderer's own copy of the material takes the hit colour.
public class StruckBox : ScriptComponent
{
    // The lit shader's colour input, and the hit colour (tools/builder/SamplePhysicsLayout.h holds the same
    // for the whole-run test).
    public string colourName = "_Colour";
    public float hitRed = 0.9f;
    public float hitGreen = 0.1f;
    public float hitBlue = 0.8f;

    bool struck;

    void collisionEntered(Contact contact)
    {
        if (struck || contact.RigidBody == null)
        {
            return;
        }
        struck = true;
        Renderer renderer = Entity.GetComponent<Renderer>();
        if (renderer == null)
        {
            ScriptLog.Error("StruckBox: no renderer on " + Entity.Name);
            return;
        }
        renderer.Material.SetColor(Shader.NameIdOf(colourName),
                                   new Color { R = hitRed, G = hitGreen, B = hitBlue, A = 1.0f });
        ScriptLog.Info("StruckBox: struck by " + contact.RigidBody.Entity.Name + " at time " +
                       Time.Now.ToString("F2", System.Globalization.CultureInfo.InvariantCulture));
    }
}
