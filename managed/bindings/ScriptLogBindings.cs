using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // Writes to the engine's log. A context object, when given, is named with the line.
    public static class ScriptLog
    {
        // The log types the engine knows: a plain line, a warning and an error.
        const int LevelInfo = 0;
        const int LevelWarning = 1;
        const int LevelError = 2;

        public static void Info(object message)
        {
            WriteNative(LevelInfo, TextOf(message), null);
        }

        public static void Info(object message, Object context)
        {
            WriteNative(LevelInfo, TextOf(message), context);
        }

        public static void Warning(object message)
        {
            WriteNative(LevelWarning, TextOf(message), null);
        }

        public static void Warning(object message, Object context)
        {
            WriteNative(LevelWarning, TextOf(message), context);
        }

        public static void Error(object message)
        {
            WriteNative(LevelError, TextOf(message), null);
        }

        public static void Error(object message, Object context)
        {
            WriteNative(LevelError, TextOf(message), context);
        }

        // Logs the exception's message and stack trace as an exception report.
        public static void ReportException(Exception exception)
        {
            WriteExceptionNative(exception, null);
        }

        public static void ReportException(Exception exception, Object context)
        {
            WriteExceptionNative(exception, context);
        }

        // Stops in an attached debugger; nothing happens in the running game.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Break();

        // A line drawn for debugging in the scene view; nothing is drawn in the running game.
        public static void DrawDebugLine(Vector3 start, Vector3 end, Color color)
        {
            DrawDebugLineByRef(ref start, ref end, ref color);
        }

        static string TextOf(object message)
        {
            return message != null ? message.ToString() : "Null";
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void WriteNative(int logType, string message, Object context);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void WriteExceptionNative(Exception exception, Object context);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void DrawDebugLineByRef(ref Vector3 start, ref Vector3 end, ref Color color);
    }
}
