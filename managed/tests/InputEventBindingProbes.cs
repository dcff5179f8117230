using System;
using VireoEngine;

namespace VireoEngineTests
{
    // The clipboard and input events from a script.
    public static class InputEventBindingProbe
    {
        static string Number(float value)
        {
            return value.ToString("0.###", System.Globalization.CultureInfo.InvariantCulture);
        }

        static string Describe(InputEvent e)
        {
            Vector2 p = e.position;
            Vector2 d = e.delta;
            return e.type + " " + Number(p.x) + "," + Number(p.y) + " " + Number(d.x) + "," + Number(d.y) + " " +
                   e.button + " " + e.modifiers + " " + Number(e.pressure) + " " + e.character + " " + e.keyCode +
                   " [" + e.commandName + "]";
        }

        // Writes the text, then reads it back with the caret's rate.
        public static string Clipboard(string text)
        {
            SystemClipboard.text = text;
            return SystemClipboard.text + "|" + Number(SystemClipboard.caretFlashRate);
        }

        // A new event; one with every field written; its copy after the copy's name changed; the original
        // again; a used event.
        public static string Events()
        {
            InputEvent fresh = new InputEvent();
            string text = Describe(fresh) + "|";
            InputEvent e = new InputEvent();
            e.type = 4;
            e.position = new Vector2 { x = 3, y = 4 };
            e.delta = new Vector2 { x = -1, y = 0.5f };
            e.button = 2;
            e.modifiers = 5;
            e.pressure = 0.25f;
            e.clickCount = 2;
            e.character = 0x10041;
            e.keyCode = 0x20061;
            e.commandName = "Copy";
            InputEvent copy = new InputEvent(e);
            copy.commandName = "Paste";
            text += Describe(e) + "|" + Describe(copy) + "|";
            e.commandName = null;
            copy.Use();
            text += Describe(e) + "|" + copy.type;
            return text;
        }

        // The queue's next event into a new one; "empty" and the event unchanged when none waits.
        public static string Pop()
        {
            InputEvent e = new InputEvent();
            e.button = 9;
            if (!e.PopNext())
            {
                return "empty " + e.type + " " + e.button;
            }
            return Describe(e);
        }

        // The type as the GUI and as controls 1 and 2 see an event of the kind.
        public static string Types(int kind)
        {
            InputEvent e = new InputEvent();
            e.type = kind;
            return e.type + " " + e.TypeForControl(1) + " " + e.TypeForControl(2);
        }

        public static string NullSource()
        {
            try
            {
                new InputEvent(null);
                return "made";
            }
            catch (NullReferenceException exception)
            {
                return exception.Message;
            }
        }

        public static string Constants()
        {
            Color c = GuiLayout.white;
            Matrix4x4 m = GuiLayout.identity;
            return Number(c.r + c.g + c.b + c.a) + " " + Number(m.m00 + m.m11 + m.m22 + m.m33) + " " +
                   Number(m.m01 + m.m10 + m.m03 + m.m30 + m.m23);
        }
    }
}
