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
    }
}
