using VireoEngine;

// The movie screen: plays the movie texture drawn on the screen's quad in a loop from the start, and says
// so in the log.
public class MovieScreen : ScriptComponent
{
    public string screenName = "Screen";
    public string textureName = "_MainTex";

    void OnStart()
    {
        Entity screen = Entity.Find(screenName);
        Renderer renderer = screen != null ? screen.GetComponent<Renderer>() : null;
        Material material = renderer != null ? renderer.SharedMaterial : null;
        MovieTexture movie = material != null ? material.GetTexture(Shader.NameIdOf(textureName)) as MovieTexture : null;
        if (movie == null)
        {
            ScriptLog.Error("MovieScreen: no movie texture on " + screenName);
            return;
        }
        movie.Loop = true;
        movie.Play();
        ScriptLog.Info("MovieScreen: playing the screen's movie in a loop (" + movie.Width + " x " + movie.Height + ")");
    }
}
