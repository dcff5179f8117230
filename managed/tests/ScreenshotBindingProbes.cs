using System;
using VireoEngine;

namespace VireoEngineTests
{
    // Asks for screenshots from a script.
    public static class ScreenshotBindingProbe
    {
        public static void Capture(string path, int superSize)
        {
            Screenshot.Capture(path, superSize);
        }
    }
}
