using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    public partial class BackgroundOperation
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void DestroyNative();

        // True once the operation has finished.
        public extern bool IsDone
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // From 0 to 1; a scene load whose activation waits stays at 0.9.
        public extern float Progress
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Higher values are loaded first; values below 0 are reported and taken as 0.
        public extern int Priority
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // While false, a loaded scene waits before it replaces the current one.
        public extern bool AllowsSceneActivation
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
    public static partial class Application
    {
        // Asks to quit at the end of the frame (quit handlers may still cancel it).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Quit();

        // Called by a quit handler: the quit being decided does not happen.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CancelQuit();

        public static extern int CurrentSceneIndex
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool IsLoadingInBackground
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int SceneCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool IsRunning
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool IsBrowserHosted
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int Platform
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool RunsInBackground
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The value of the header that marks the engine's own web requests.
        public static extern string RequestMark
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Filled on other platforms; always empty here.
        public static extern string ReservedText
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ForceFault(ForcedFault kind);

        public static extern int TargetFrameRate
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The engine's code of the user's language (40 for one it does not know).
        public static extern int SystemLanguage
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The background loader thread's priority, 0 (lowest) to 4 (highest).
        public static extern int BackgroundLoadingPriority
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // False when the loader's thread is not running.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool SetBackgroundLoadingPriority(int priority);

        // The project's version number, from the runtime options.
        public static extern int VersionNumber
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
        public static extern int RequestedContent
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Asks for the content groups of the mask; the operation is done once the request has ended.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern BackgroundOperation RequestContent(int mask);

        // 1 when the scene of the build index can be loaded (every listed scene is present), else 0.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float GetSceneStreamProgress(int sceneIndex);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool CanLoadScene(int sceneIndex);

        // Receives every report with its message, stack text and type while it is registered.
        public delegate void LogListener(string message, string stackText, LogLevel type);

        static LogListener logListener;

        // Reports of the main thread only.
        public static void SetLogListener(LogListener handler)
        {
            logListener = handler;
            SetLogListenerInstalled(handler != null, false);
        }

        // Reports of every thread (the handler must be safe to run on any of them).
        public static void SetLogListenerAnyThread(LogListener handler)
        {
            logListener = handler;
            SetLogListenerInstalled(handler != null, true);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetLogListenerInstalled(bool install, bool anyThread);

        // The engine calls this for each report while a callback is registered.
        static void DeliverLogLine(string message, string stackText, int type)
        {
            LogListener handler = logListener;
            if (handler != null)
            {
                handler(message, stackText, (LogLevel)type);
            }
        }

        // Texts the hosting program sets for the game.
        public static extern string RuntimeTextA
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string RuntimeTextB
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string CurrentSceneName
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string DataFolder
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The data folder's folder of files shipped beside the packages.
        public static extern string BundledContentFolder
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string CacheFolder
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string SaveFolder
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
        public static extern void OpenAddress(string address);

        // Loads the scene of the name (index -1) or build index; null (with a report) when there is no such
        // scene. Additive loads keep the current scene; synchronous ones finish before the next frame.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern BackgroundOperation LoadSceneAsync(string name, int sceneIndex, bool additive, bool synchronous);

        public static BackgroundOperation LoadSceneAsync(string name)
        {
            return LoadSceneAsync(name, -1, false, false);
        }

        public static BackgroundOperation LoadSceneAsync(int sceneIndex)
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
    public enum LogLevel
    {
        Error = 0,
        Assertion = 1,
        Warning = 2,
        Info = 3,
        Exception = 4,
    }
}
