using System;
using System.Collections;
using VireoEngine;

namespace VireoEngineTests
{
    // Web requests driven by a script: coroutines that wait for a cached bundle download or a plain request
    // and write what they saw to a log, and probes of the calls that need no waiting.
    public class WebRequestScript : ScriptComponent
    {
        public static string log = "";
        public static BundleAsset bundle;

        public static void Reset()
        {
            log = "";
            bundle = null;
        }

        public static string Log()
        {
            return log;
        }

        static string Describe(WebRequest request)
        {
            return "done:" + (request.IsDone ? "1" : "0") + " progress:" + request.Progress.ToString("0.##") +
                   " error:" + (request.Error ?? "none");
        }

        IEnumerator DownloadBundle(string url)
        {
            WebRequest request = WebRequest.LoadFromCacheOrDownload(url, 1);
            log += "started;";
            yield return request;
            log += Describe(request) + ";";
            bundle = request.Bundle;
            log += "bundle:" + ((object)bundle == null ? "null" : bundle.Name) + ";";
            request.Dispose();
            // A second release finds nothing to give back.
            request.Dispose();
            log += "disposed;";
        }

        IEnumerator Fetch(string url)
        {
            WebRequest request = new WebRequest(url, null, new string[] { "X-Probe", "first", "X-Probe", "last", "X-Odd" });
            log += "started;";
            yield return request;
            log += Describe(request) + " text:" + request.Text + " size:" + request.Size + " bytes:" +
                   request.BytesDownloaded + ";";
            request.Dispose();
        }

        // A request whose object is disposed while the coroutine waits for it.
        IEnumerator WaitForDisposed(string url)
        {
            WebRequest request = new WebRequest(url);
            request.Dispose();
            log += "disposed;";
            yield return request;
            log += "resumed;";
        }

        // A background bundle load: the coroutine resumes once it has finished.
        IEnumerator WaitForLoad(byte[] archive)
        {
            ContentBundleLoad load = BundleAsset.FromBytes(archive);
            log += "loading;";
            yield return load;
            BundleAsset loaded = load.Bundle;
            log += "loaded:" + ((object)loaded == null ? "null" : loaded.Name) + ";";
            // The bundle names no asset so: the request is complete at once and finds nothing.
            AssetLoadRequest request = loaded.LoadAsync("nothing", typeof(VireoEngine.Object));
            yield return request;
            log += "asset:" + ((object)request.Asset == null ? "null" : "found") + ";";
        }
    }

    public static class WebRequestBindingProbe
    {
        static string Caught(Exception e)
        {
            return "!" + e.GetType().Name;
        }

        public static string Call(string operation, string url, int version)
        {
            try
            {
                switch (operation)
                {
                    case "IsVersionCached":
                        return WebRequest.IsVersionCached(url, version) ? "1" : "0";
                    case "MarkAsUsed":
                        return WebRequest.MarkAsUsed(url, version) ? "1" : "0";
                    case "DeleteCacheFolder":
                        return WebRequest.DeleteCacheFolder(url) ? "1" : "0";
                    case "GetCacheFolders":
                    {
                        string text = "";
                        foreach (CacheFolderRecord folder in WebRequest.GetCacheFolders())
                        {
                            text += folder.Name + ":" + folder.UsedBytes + ";";
                        }
                        return text;
                    }
                    case "GetTextAtOnce":
                        return WebRequest.GetTextAtOnce(url);
                    case "LogText":
                        WebRequest.LogText(url);
                        return "logged";
                    case "Priority":
                    {
                        WebRequest request = new WebRequest(url);
                        string before = request.ThreadPriority.ToString();
                        request.ThreadPriority = version;
                        string after = request.ThreadPriority.ToString();
                        request.Dispose();
                        return before + "->" + after;
                    }
                    case "Disposed":
                    {
                        WebRequest request = new WebRequest(url);
                        request.Dispose();
                        return request.IsDone ? "1" : "0";
                    }
                    case "Finalized":
                        Abandon(url);
                        GC.Collect();
                        GC.WaitForPendingFinalizers();
                        return "collected";
                    default:
                        return "unknown";
                }
            }
            catch (Exception e)
            {
                return Caught(e);
            }
        }

        static WebRequest held;

        // What a request's body becomes through the audio module (clip, clip with settings, movie) and what
        // its response check does; a plain request is waited for first.
        public static string AudioAssets(string url, bool cached)
        {
            held = cached ? WebRequest.LoadFromCacheOrDownload(url, 1) : new WebRequest(url);
            for (int i = 0; !cached && i < 30000 && !held.IsDone; ++i)
            {
                System.Threading.Thread.Sleep(1);
            }
            string clip = held.AudioClip == null ? "null" : "clip";
            string withSettings = held.GetAudioClipWithSettings(true, false, true, 7) == null ? "null" : "clip";
            string movie = held.Movie == null ? "null" : "movie";
            return clip + " " + withSettings + " " + movie + " " + CheckHeld();
        }

        public static string HeldIsDone()
        {
            return held.IsDone ? "1" : "0";
        }

        public static string CheckHeld()
        {
            try
            {
                bool done = held.IsDone;
                held.CheckResponse();
                return done ? "checked" : "running";
            }
            catch (Exception e)
            {
                return Caught(e);
            }
        }

        public static string DisposeHeld()
        {
            held.Dispose();
            held = null;
            return "disposed";
        }

        // A request nobody keeps: its finalizer queues the release.
        static void Abandon(string url)
        {
            new WebRequest(url);
        }
    }
}
