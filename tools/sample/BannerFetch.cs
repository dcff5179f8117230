using System.IO;
using VireoEngine;

// The second scene: downloads the content bundle that holds it from the loopback server the run starts
// (whose address the server leaves in the data folder), mounts it and loads its scene beside the first in
// the background, then logs that the scene is in. Without a server, or when the download fails, it logs
// that the scene could not be fetched and the game goes on without it.
public class BannerFetch : ScriptComponent
{
    public string addressFile = "served/address.txt";
    public string sceneName = "Banner";
    public string towerName = "Banner Tower";

    WebRequest download;
    BackgroundOperation load;
    bool finished;

    void OnStart()
    {
        string path = Path.Combine(Application.DataFolder, addressFile);
        string address = File.Exists(path) ? File.ReadAllText(path).Trim() : "";
        if (address.Length == 0)
        {
            GiveUp("no server address in " + addressFile);
            return;
        }
        ScriptLog.Info("BannerFetch: fetching the second scene from " + address);
        download = new WebRequest(address);
    }

    void OnFrame()
    {
        if (finished)
        {
            return;
        }
        if (download != null)
        {
            if (!download.IsDone)
            {
                return;
            }
            StartLoading();
            return;
        }
        if (load != null && load.IsDone)
        {
            finished = true;
            bool standing = Entity.Find(towerName) != null;
            ScriptLog.Info("BannerFetch: the second scene '" + sceneName + "' is in" +
                           (standing ? " (its tower stands)" : " (without its tower)"));
        }
    }

    // The finished download's bundle mounted, and its scene's background load started.
    void StartLoading()
    {
        WebRequest done = download;
        download = null;
        string error = done.Error;
        if (!string.IsNullOrEmpty(error))
        {
            GiveUp(error);
            return;
        }
        if (done.Bundle == null || !Application.SceneExists(sceneName))
        {
            GiveUp("the download holds no scene '" + sceneName + "'");
            return;
        }
        load = Application.LoadSceneAsync(sceneName, -1, true, false);
        if (load == null)
        {
            GiveUp("the scene '" + sceneName + "' cannot be loaded");
        }
    }

    void GiveUp(string reason)
    {
        finished = true;
        ScriptLog.Warning("BannerFetch: the second scene could not be fetched (" + reason + "); the game goes on without it");
    }
}
