using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    public partial class AsyncOperation
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void InternalDestroy();

        // True once the operation has finished.
        public extern bool isDone
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // From 0 to 1; a scene load whose activation waits stays at 0.9.
        public extern float progress
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Higher values are loaded first; values below 0 are reported and taken as 0.
        public extern int priority
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // While false, a loaded scene waits before it replaces the current one.
        public extern bool allowSceneActivation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }

    // The kinds of fault ForceFault makes.
    public enum ForcedFault
    {
        AccessViolation = 0,
        ErrorReport = 1,
        Abort = 2,
    }

    // The running application: quitting, the scenes, background loading, the platform and language,
    // running in the background and the frame rate.
    public static class Application
    {
        // Asks to quit at the end of the frame (quit handlers may still cancel it).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Quit();

        // Called by a quit handler: the quit being decided does not happen.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CancelQuit();

        public static extern int loadedSceneIndex
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool isLoadingInBackground
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int sceneCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool isPlaying
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool isBrowserHosted
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int platform
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool runInBackground
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The value of the header that marks the engine's own web requests.
        public static extern string requestMark
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Filled on other platforms; always empty here.
        public static extern string reservedText
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ForceFault(ForcedFault kind);

        public static extern int targetFrameRate
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The engine's code of the user's language (40 for one it does not know).
        public static extern int systemLanguage
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The background loader thread's priority, 0 (lowest) to 4 (highest).
        public static extern int backgroundLoadingPriority
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // False when the loader's thread is not running.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool SetBackgroundLoadingPriority(int priority);

        // The project's version number, from the runtime options.
        public static extern int versionNumber
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // True when every content group of the mask is available.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsContentLoaded(int mask);

        // Ends the content request in flight; markLoaded makes its groups available. The second flag has
        // no effect.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void FinishContentRequest(bool markLoaded, bool unused);

        // The content groups of the request in flight, 0 when there is none.
        public static extern int requestedContent
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Asks for the content groups of the mask; the operation is done once the request has ended.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern AsyncOperation RequestContent(int mask);

        // 1 when the scene of the build index can be loaded (every listed scene is present), else 0.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float GetSceneStreamProgress(int sceneIndex);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool CanLoadScene(int sceneIndex);

        // Receives every report with its message, stack text and type while it is registered.
        public delegate void LogCallback(string message, string stackText, LogType type);

        static LogCallback s_LogCallback;

        // Reports of the main thread only.
        public static void RegisterLogCallback(LogCallback handler)
        {
            s_LogCallback = handler;
            SetLogCallbackInstalled(handler != null, false);
        }

        // Reports of every thread (the handler must be safe to run on any of them).
        public static void RegisterLogCallbackThreaded(LogCallback handler)
        {
            s_LogCallback = handler;
            SetLogCallbackInstalled(handler != null, true);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetLogCallbackInstalled(bool install, bool anyThread);

        // The engine calls this for each report while a callback is registered.
        static void CallLogCallback(string message, string stackText, int type)
        {
            LogCallback handler = s_LogCallback;
            if (handler != null)
            {
                handler(message, stackText, (LogType)type);
            }
        }

        // Texts the hosting program sets for the game.
        public static extern string runtimeTextA
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string runtimeTextB
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string loadedSceneName
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string dataPath
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The data folder's folder of files shipped beside the packages.
        public static extern string bundledContentPath
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string temporaryCachePath
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string persistentDataPath
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // A line in the log for a message from outside the game.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ExternalLog(string text);

        // The packed form of a version text such as "2.6.1f3".
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int ParseVersion(string text);

        // Opens the address or file in the desktop's viewer.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void OpenURL(string address);

        // Loads the scene of the name (index -1) or build index; null (with a report) when there is no such
        // scene. Additive loads keep the current scene; synchronous ones finish before the next frame.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern AsyncOperation LoadSceneAsync(string name, int sceneIndex, bool additive, bool synchronous);

        public static AsyncOperation LoadSceneAsync(string name)
        {
            return LoadSceneAsync(name, -1, false, false);
        }

        public static AsyncOperation LoadSceneAsync(int sceneIndex)
        {
            return LoadSceneAsync(null, sceneIndex, false, false);
        }

        // True when the scene list or an opened content bundle has the scene.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool SceneExists(string name);

        // The object (with its entity) survives the next scene change.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void KeepAcrossSceneLoads(Object target);

        // Runs each method (by its runtime handle value) on the target with the parameters, in order; an
        // exception one of them throws is logged and the next one still runs. A null target runs none.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CallEachMethod(object target, IntPtr[] methodHandles, object[] parameters);
    }

    // The kinds of report a log callback receives.
    public enum LogType
    {
        Error = 0,
        Assert = 1,
        Warning = 2,
        Log = 3,
        Exception = 4,
    }
}
