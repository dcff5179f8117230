using System;

namespace VireoEngine
{
    // Run by the engine after it loads the script assemblies: Start once the engine assembly is loaded,
    // Initialize with the base data folder once every assembly is loaded and the class caches are filled.
    public static class EngineStartup
    {
        public static int StartCount { get; private set; }
        public static string DataFolder { get; private set; }

        static void Start()
        {
            StartCount++;
        }

        static void Initialize(string dataFolder)
        {
            DataFolder = dataFolder;
        }
    }
}
