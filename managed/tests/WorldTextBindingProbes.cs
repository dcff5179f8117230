using System;
using VireoEngine;

namespace VireoEngineTests
{
    // Sets and reads a world text's settings from a script.
    public static class WorldTextBindingProbes
    {
        // The settings after reset: "text size style z align anchor char line tab rich".
        public static string Defaults(WorldTextComponent text)
        {
            return "[" + text.Text + "] " + text.FontSize + " " + text.FontStyle + " " + text.OffsetZ + " " +
                   text.Alignment + " " + text.Anchor + " " + text.CharacterSize + " " + text.LineSpacing + " " +
                   text.TabSize + " " + text.RichText;
        }

        public static string SetText(WorldTextComponent text, string value)
        {
            text.Text = value;
            return text.Text;
        }

        // Every setting written and read back.
        public static string Settings(WorldTextComponent text)
        {
            text.FontSize = 14;
            text.FontStyle = 2;
            text.OffsetZ = -0.5f;
            text.Alignment = 65537;
            text.Anchor = 40000;
            text.CharacterSize = 2.0f;
            text.LineSpacing = 1.25f;
            text.TabSize = 8.0f;
            text.RichText = false;
            return text.FontSize + " " + text.FontStyle + " " + text.OffsetZ + " " + text.Alignment + " " +
                   text.Anchor + " " + text.CharacterSize + " " + text.LineSpacing + " " + text.TabSize + " " +
                   text.RichText;
        }

        // Channels out of range clamped: "r g b a".
        public static string Colour(WorldTextComponent text)
        {
            Color c;
            c.R = 1.5f; c.G = -1.0f; c.B = 0.5f; c.A = 1.0f;
            text.Color = c;
            Color read = text.Color;
            return read.R + " " + read.G + " " + read.B + " " + read.A;
        }

        // Whether the text has no font to use, then with the font cleared.
        public static string FontIsNull(WorldTextComponent text)
        {
            bool before = text.Font == null;
            text.Font = null;
            return before + " " + (text.Font == null);
        }
    }
}
