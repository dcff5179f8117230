using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // Writes to the engine's log. A context object, when given, is named with the line.
    public static class Debug
    {
        // The log types the engine knows: a plain line, a warning and an error.
        const int LogTypeLog = 0;
        const int LogTypeWarning = 1;
        const int LogTypeError = 2;

        public static void Log(object message)
        {
            Internal_Log(LogTypeLog, TextOf(message), null);
        }

        public static void Log(object message, Object context)
        {
            Internal_Log(LogTypeLog, TextOf(message), context);
        }

        public static void LogWarning(object message)
        {
            Internal_Log(LogTypeWarning, TextOf(message), null);
        }

        public static void LogWarning(object message, Object context)
        {
            Internal_Log(LogTypeWarning, TextOf(message), context);
        }

        public static void LogError(object message)
        {
            Internal_Log(LogTypeError, TextOf(message), null);
        }

        public static void LogError(object message, Object context)
        {
            Internal_Log(LogTypeError, TextOf(message), context);
        }

        // Logs the exception's message and stack trace as an exception report.
        public static void LogException(Exception exception)
        {
            Internal_LogException(exception, null);
        }

        public static void LogException(Exception exception, Object context)
        {
            Internal_LogException(exception, context);
        }

        // Stops in an attached debugger; nothing happens in the running game.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Break();

        // A line drawn for debugging in the scene view; nothing is drawn in the running game.
        public static void DrawLine(Vector3 start, Vector3 end, Color color)
        {
            INTERNAL_DrawLine(ref start, ref end, ref color);
        }

        static string TextOf(object message)
        {
            return message != null ? message.ToString() : "Null";
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_Log(int logType, string message, Object context);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_LogException(Exception exception, Object context);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_DrawLine(ref Vector3 start, ref Vector3 end, ref Color color);
    }
}
