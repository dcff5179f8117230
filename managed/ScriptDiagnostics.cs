using System;
using System.Text;

namespace VireoEngine
{
    // What the engine asks of an exception that escaped script code.
    public static class ScriptDiagnostics
    {
        // The message and the raw stack text of an exception, with those of its inner exceptions after it.
        public static void ExtractExceptionDetails(Exception exception, out string message, out string stackTrace)
        {
            message = null;
            stackTrace = null;
            if (exception == null)
            {
                return;
            }
            var text = new StringBuilder();
            text.Append(exception.GetType().Name);
            if (!string.IsNullOrEmpty(exception.Message))
            {
                text.Append(": ").Append(exception.Message);
            }
            message = text.ToString();

            var stack = new StringBuilder();
            for (Exception current = exception; current != null; current = current.InnerException)
            {
                if (current != exception)
                {
                    stack.Append("Rethrow as ").Append(current.GetType().Name).Append(": ")
                         .Append(current.Message).Append('\n');
                }
                if (current.StackTrace != null)
                {
                    stack.Append(current.StackTrace).Append('\n');
                }
            }
            stackTrace = stack.ToString();
        }

        // One line per frame, "Namespace.Class.Method (parameters) (at file:line)"; frames without a
        // source position lose the runtime's offsets and module tokens. With stripEngineFrames the frames
        // of this class are left out.
        public static string FormatStackTrace(string text, bool stripEngineFrames)
        {
            if (text == null)
            {
                return string.Empty;
            }
            var result = new StringBuilder();
            foreach (string rawLine in text.Split('\n'))
            {
                string line = rawLine.Trim();
                if (line.Length == 0)
                {
                    continue;
                }
                if (line.StartsWith("at "))
                {
                    line = line.Substring(3);
                }
                if (stripEngineFrames && line.StartsWith("VireoEngine.ScriptDiagnostics."))
                {
                    continue;
                }
                string position = null;
                int inIndex = line.LastIndexOf(" in ");
                if (inIndex >= 0)
                {
                    string location = line.Substring(inIndex + 4).Trim();
                    line = line.Substring(0, inIndex);
                    if (!location.StartsWith("<"))
                    {
                        position = location;
                    }
                }
                int offsetIndex = line.LastIndexOf(" [0x");
                if (offsetIndex >= 0)
                {
                    line = line.Substring(0, offsetIndex);
                }
                result.Append(line.TrimEnd());
                if (position != null)
                {
                    result.Append(" (at ").Append(position).Append(')');
                }
                result.Append('\n');
            }
            return result.ToString();
        }
    }
}
