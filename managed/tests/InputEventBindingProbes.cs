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
            Vector2 p = e.Position;
            Vector2 d = e.Delta;
            return e.Type + " " + Number(p.X) + "," + Number(p.Y) + " " + Number(d.X) + "," + Number(d.Y) + " " +
                   e.Button + " " + e.Modifiers + " " + Number(e.Pressure) + " " + e.Character + " " + e.KeyCode +
                   " [" + e.CommandName + "]";
        }

        // Writes the text, then reads it back with the caret's rate.
        public static string Clipboard(string text)
        {
            SystemClipboard.Text = text;
            return SystemClipboard.Text + "|" + Number(SystemClipboard.CaretFlashRate);
        }

        // A new event; one with every field written; its copy after the copy's name changed; the original
        // again; a used event.
        public static string Events()
        {
            InputEvent fresh = new InputEvent();
            string text = Describe(fresh) + "|";
            InputEvent e = new InputEvent();
            e.Type = 4;
            e.Position = new Vector2 { X = 3, Y = 4 };
            e.Delta = new Vector2 { X = -1, Y = 0.5f };
            e.Button = 2;
            e.Modifiers = 5;
            e.Pressure = 0.25f;
            e.ClickCount = 2;
            e.Character = 0x10041;
            e.KeyCode = 0x20061;
            e.CommandName = "Copy";
            InputEvent copy = new InputEvent(e);
            copy.CommandName = "Paste";
            text += Describe(e) + "|" + Describe(copy) + "|";
            e.CommandName = null;
            copy.Use();
            text += Describe(e) + "|" + copy.Type;
            return text;
        }

        // The queue's next event into a new one; "empty" and the event unchanged when none waits.
        public static string Pop()
        {
            InputEvent e = new InputEvent();
            e.Button = 9;
            if (!e.PopNext())
            {
                return "empty " + e.Type + " " + e.Button;
            }
            return Describe(e);
        }

        // The type as the GUI and as controls 1 and 2 see an event of the kind.
        public static string Types(int kind)
        {
            InputEvent e = new InputEvent();
            e.Type = kind;
            return e.Type + " " + e.TypeForControl(1) + " " + e.TypeForControl(2);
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
            Color c = GuiLayout.White;
            Matrix4x4 m = GuiLayout.Identity;
            return Number(c.R + c.G + c.B + c.A) + " " + Number(m.M00 + m.M11 + m.M22 + m.M33) + " " +
                   Number(m.M01 + m.M10 + m.M03 + m.M30 + m.M23);
        }
    }
}
