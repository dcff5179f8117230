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
            return Application.loadedSceneIndex + " " + Application.sceneCount + " " + Flag(Application.isPlaying) +
                   " " + Flag(Application.runInBackground) + " " + Application.targetFrameRate + " " +
                   Application.systemLanguage + " " + Flag(Application.isBrowserHosted) + " " +
                   Application.platform + " " + Application.requestMark + " " +
                   Flag(Application.isLoadingInBackground) + " " + Application.backgroundLoadingPriority;
        }

        public static void Set(bool runInBackground, int targetFrameRate)
        {
            Application.runInBackground = runInBackground;
            Application.targetFrameRate = targetFrameRate;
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

        // "done progress priority", after the priority and the activation switch were set; the exception's
        // message when the operation is gone.
        public static string Operate(AsyncOperation operation, int priority, bool allowActivation)
        {
            try
            {
                operation.priority = priority;
                operation.allowSceneActivation = allowActivation;
                return Flag(operation.isDone) + " " + operation.progress.ToString("0.00",
                    System.Globalization.CultureInfo.InvariantCulture) + " " + operation.priority;
            }
            catch (NullReferenceException exception)
            {
                return exception.Message;
            }
        }
    }
}
