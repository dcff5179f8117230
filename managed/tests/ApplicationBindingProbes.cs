using System;
using VireoEngine;

namespace VireoEngineTests
{
    // Reads and changes the application and background operations from a script.
    public static class ApplicationBindingProbe
    {
        static string Flag(bool value)
        {
            return value ? "1" : "0";
        }

        // "scene count playing background rate language browser platform mark loading".
        public static string Read()
        {
            return Application.CurrentSceneIndex + " " + Application.SceneCount + " " + Flag(Application.IsRunning) +
                   " " + Flag(Application.RunsInBackground) + " " + Application.TargetFrameRate + " " +
                   Application.SystemLanguage + " " + Flag(Application.IsBrowserHosted) + " " +
                   Application.Platform + " " + Application.RequestMark + "[" + Application.ReservedText + "] " +
                   Flag(Application.IsLoadingInBackground) + " " + Application.BackgroundLoadingPriority;
        }

        public static void Set(bool runInBackground, int targetFrameRate)
        {
            Application.RunsInBackground = runInBackground;
            Application.TargetFrameRate = targetFrameRate;
        }

        public static void Quit(bool cancel)
        {
            if (cancel)
            {
                Application.CancelQuit();
            }
            else
            {
                Application.Quit();
            }
        }

        public static string SetLoadingPriority(int priority)
        {
            return Flag(Application.SetBackgroundLoadingPriority(priority));
        }

        public static void ForceErrorReport()
        {
            Application.ForceFault(ForcedFault.ErrorReport);
        }

        public static BackgroundOperation RequestContent(int mask)
        {
            return Application.RequestContent(mask);
        }

        // "loaded(mask) requested done version" for the operation of a content request.
        public static string Content(BackgroundOperation operation, int mask)
        {
            return Flag(Application.IsContentLoaded(mask)) + " " + Application.RequestedContent + " " +
                   Flag(operation.IsDone) + " " + Application.VersionNumber;
        }

        public static void FinishContent(bool markLoaded)
        {
            Application.FinishContentRequest(markLoaded, true);
        }

        // "done progress priority", after the priority and the activation switch were set; the exception's
        // message when the operation is gone.
        public static string Operate(BackgroundOperation operation, int priority, bool allowActivation)
        {
            try
            {
                operation.Priority = priority;
                operation.AllowsSceneActivation = allowActivation;
                return Flag(operation.IsDone) + " " + operation.Progress.ToString("0.00",
                    System.Globalization.CultureInfo.InvariantCulture) + " " + operation.Priority;
            }
            catch (NullReferenceException exception)
            {
                return exception.Message;
            }
        }
    }
}

namespace VireoEngineTests
{
    // The log, path and scene bindings from a script.
    public static class SceneBindingProbe
    {
        static System.Text.StringBuilder s_Log = new System.Text.StringBuilder();

        static void Record(string message, string stackText, LogLevel type)
        {
            s_Log.Append((int)type).Append(':').Append(message).Append('|');
        }

        public static void Listen(bool on)
        {
            Application.SetLogListener(on ? new Application.LogListener(Record) : null);
        }

        public static string TakeLog()
        {
            string text = s_Log.ToString();
            s_Log.Length = 0;
            return text;
        }

        // "progress0 can0 progress2 canMinus name version exists(title) exists(nowhere)".
        public static string Read()
        {
            return Application.GetSceneStreamProgress(0) + " " + (Application.CanLoadScene(0) ? "1" : "0") + " " +
                   Application.GetSceneStreamProgress(2) + " " + (Application.CanLoadScene(-1) ? "1" : "0") + " " +
                   Application.CurrentSceneName + " " + Application.ParseVersion("2.6.1f3") + " " +
                   (Application.SceneExists("TITLE") ? "1" : "0") + " " +
                   (Application.SceneExists("Nowhere") ? "1" : "0");
        }

        public static string Paths()
        {
            return Application.DataFolder + "|" + Application.BundledContentFolder;
        }

        public static BackgroundOperation Load(string name, int index)
        {
            return Application.LoadSceneAsync(name, index, false, false);
        }

        public static void Keep(VireoEngine.Object target)
        {
            Application.KeepAcrossSceneLoads(target);
        }

        public static void External(string text)
        {
            Application.ExternalLog(text);
        }
    }

    // A method list called on one target: each method records its call; the second one throws.
    public class MethodListProbe
    {
        System.Text.StringBuilder m_Calls = new System.Text.StringBuilder();

        public void First(string text, int number)
        {
            m_Calls.Append("first:").Append(text).Append(number).Append(' ');
        }

        public void Fails(string text, int number)
        {
            m_Calls.Append("fails ");
            throw new System.InvalidOperationException("probe failure " + text);
        }

        public void Last(string text, int number)
        {
            m_Calls.Append("last:").Append(number).Append(' ');
        }

        // Calls First, Fails and Last on a new probe (or on none) and gives what ran.
        public static string Run(bool withTarget)
        {
            System.Type type = typeof(MethodListProbe);
            string[] names = {"First", "Fails", "Last"};
            System.IntPtr[] handles = new System.IntPtr[names.Length];
            for (int i = 0; i < names.Length; ++i)
                handles[i] = type.GetMethod(names[i]).MethodHandle.Value;
            MethodListProbe probe = new MethodListProbe();
            Application.CallEachMethod(withTarget ? probe : null, handles, new object[] {"go", 7});
            return probe.m_Calls.ToString();
        }
    }
}
