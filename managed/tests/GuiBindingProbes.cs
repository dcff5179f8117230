using System;
using System.Collections.Generic;
using System.Reflection;
using VireoEngine;

namespace VireoEngineTests
{
    // Fonts and screen GUI elements as scripts reach them.
    public static class GuiBindingProbes
    {
        // "edge results" of the element's rectangle: left, top-left inside, right and top edges outside.
        public static string ElementEdges(ScreenGuiElement element, Camera camera)
        {
            Rect r = element.GetScreenRect(camera);
            Vector2 p;
            string text = r.X + " " + r.Y + " " + r.Width + " " + r.Height;
            p.X = r.X; p.Y = r.Y; text += " " + element.HitTest(p, camera);
            p.X = r.X + r.Width; p.Y = r.Y + 1; text += " " + element.HitTest(p, camera);
            p.X = r.X + 1; p.Y = r.Y + r.Height; text += " " + element.HitTest(p, camera);
            p.X = r.X + r.Width - 0.5f; p.Y = r.Y + r.Height - 0.5f; text += " " + element.HitTest(p, camera);
            return text;
        }

        // The layer's answer at a point: the element's name or "null".
        public static string LayerHit(ScreenGuiLayer layer, float x, float y)
        {
            Vector2 p;
            p.X = x; p.Y = y;
            ScreenGuiElement hit = layer.HitTest(p);
            return hit == null ? "null" : hit.Name;
        }

        // Inset, colour and border written and read back, then a null border.
        public static string TextureElement(ScreenTextureElement element, Texture texture)
        {
            Rect inset; inset.X = 1; inset.Y = 2; inset.Width = 30; inset.Height = 40;
            element.PixelInset = inset;
            Color c; c.R = 0.25f; c.G = 0.5f; c.B = 0.75f; c.A = 1.0f;
            element.Color = c;
            element.Texture = texture;
            SideOffsets border = element.Border;
            element.Border = border;
            Rect read = element.PixelInset;
            Color back = element.Color;
            string text = read.X + " " + read.Y + " " + read.Width + " " + read.Height + " " + back.G + " " +
                          (element.Texture == texture);
            try
            {
                element.Border = null;
                text += " no exception";
            }
            catch (NullReferenceException)
            {
                text += " null raised";
            }
            return text;
        }

        // Every text setting written and read back.
        public static string TextElement(ScreenTextElement element)
        {
            element.Text = "score";
            element.Alignment = 65535;
            element.Anchor = 4;
            element.LineSpacing = 1.5f;
            element.TabSize = 8.0f;
            element.FontSize = 12;
            element.FontStyle = 1;
            element.RichText = false;
            Vector2 offset; offset.X = 3; offset.Y = -2;
            element.PixelOffset = offset;
            Color c; c.R = 2.0f; c.G = -1.0f; c.B = 0.5f; c.A = 1.0f;
            element.Color = c;
            Color back = element.Color;
            Vector2 readOffset = element.PixelOffset;
            return element.Text + " " + element.Alignment + " " + element.Anchor + " " + element.LineSpacing + " " +
                   element.TabSize + " " + element.FontSize + " " + element.FontStyle + " " + element.RichText + " " +
                   readOffset.X + " " + readOffset.Y + " " + back.R + " " + back.G + " " + back.B;
        }

        // The element's material read twice: the same instance, and not the font's.
        public static string TextMaterial(ScreenTextElement element, Material fontMaterial)
        {
            Material first = element.Material;
            Material second = element.Material;
            return (first != null) + " " + (first == second) + " " + (first != fontMaterial);
        }

        public static string TextFont(ScreenTextElement element, Font font)
        {
            element.Font = font;
            return (element.Font == font) + "";
        }

        // A font's names, size, kind and one character requested.
        public static string FontFacts(Font font)
        {
            string[] names = font.FontNames;
            CharacterInfo info;
            info.Index = 77;
            info.Uv = new Rect(); info.Vert = new Rect();
            info.Width = 0; info.Size = 0; info.Style = 0; info.Flipped = false;
            // A dynamic font has the glyph once a text asked for it.
            font.RequestCharacters("A");
            bool has = font.GetCharacterInfo('A', out info);
            string text = names.Length + " " + names[0] + " " + font.FontSize + " " + font.Dynamic + " " +
                          font.HasCharacter('A') + " " + has + " " + info.Index + " " + (info.Width > 0);
            font.FontNames = new string[] { "DejaVu Sans", "DejaVu Serif" };
            return text + " " + font.FontNames.Length;
        }

        // A missing character of a stored font: false, and the record as it was.
        public static string MissingCharacter(Font font)
        {
            CharacterInfo info = new CharacterInfo();
            info.Index = 77;
            bool has = font.GetCharacterInfo('q', out info);
            return has + " " + info.Index;
        }

        // Records set and read back.
        public static string Records(Font font)
        {
            CharacterInfo a = new CharacterInfo();
            a.Index = 65; a.Width = 7; a.Flipped = true;
            a.Uv.X = 0.25f; a.Vert.Height = -9;
            CharacterInfo b = new CharacterInfo();
            b.Index = 300; b.Width = 5; b.Size = 12;
            font.CharacterInfo = new CharacterInfo[] { a, b };
            CharacterInfo[] back = font.CharacterInfo;
            return back.Length + " " + back[0].Index + " " + back[0].Width + " " + back[0].Flipped + " " + back[0].Uv.X +
                   " " + back[0].Vert.Height + " " + back[1].Index + " " + back[1].Size + " " + font.HasCharacter('A');
        }

        // A font made by a script.
        public static string MadeFont()
        {
            Font font = new Font("made");
            return font.Name + " " + font.Dynamic;
        }

        // A text laid out by a script's generator: its counts, arrays and lists, a populate without a font
        // (counts and arrays empty, lists filled as the records stand), and a null list.
        public static string TextGeneratorLayout(Font font)
        {
            TextGenerator generator = new TextGenerator();
            Color white; white.R = 1; white.G = 1; white.B = 1; white.A = 1;
            Vector2 extents; extents.X = 200; extents.Y = 50;
            Vector2 pivot; pivot.X = 0; pivot.Y = 1;
            bool ok = generator.Populate("Hi there", font, white, 0, 1, 1, 0, true, false, 0, 0, 0, 0, false, 0,
                                         extents, pivot, false);
            TextVertex[] vertices = generator.GetVerticesArray();
            TextCharacter[] characters = generator.GetCharactersArray();
            TextLine[] lines = generator.GetLinesArray();
            List<TextCharacter> characterList = new List<TextCharacter>();
            for (int i = 0; i < 20; ++i)
                characterList.Add(new TextCharacter());
            generator.FillCharacters(characterList);
            List<TextLine> lineList = new List<TextLine>();
            generator.FillLines(lineList);
            List<TextVertex> vertexList = new List<TextVertex>();
            generator.FillVertices(vertexList);
            Rect box = generator.Rect;
            string text = ok + " " + generator.VertexCount + " " + vertices.Length + " " + vertexList.Count + " " +
                          generator.CharacterCount + " " + characters.Length + " " + characterList.Count + " " +
                          generator.LineCount + " " + lines.Length + " " + lineList.Count + " " + lines[0].Height +
                          " " + (box.Width > 200 && box.Width < 200.01f) + " " + characters[3].CaretPosition.X + " " +
                          characters[3].CaretPosition.Y + " " + characters[3].Advance + " " + vertices[4].Position.X +
                          " " + vertices[4].Position.Y + " " + vertices[4].Color.A + " " +
                          (vertexList[4].Uv0.X == vertices[4].Uv0.X) + " " + generator.FontSizeUsedForBestFit;
            bool none = generator.Populate("abc", null, white, 16, 1, 1, 0, true, false, 0, 0, 0, 0, false, 0,
                                           extents, pivot, false);
            List<TextVertex> after = new List<TextVertex>();
            generator.FillVertices(after);
            text += " " + none + " " + generator.VertexCount + " " + generator.GetVerticesArray().Length + " " +
                    after.Count;
            try
            {
                generator.FillLines(null);
                text += " no exception";
            }
            catch (ArgumentException)
            {
                text += " argument raised";
            }
            return text;
        }
    
        // A text laid out again and again into one kept list, the way a HUD shows a changing text every
        // frame: the records go into the list's own array while it holds them, so the frames leave no arrays
        // behind for the collector. The list's count and the number of distinct arrays it has held after 100
        // layouts of the first text, then one of the shorter and one of the longer text.
        public static string TextGeneratorRefills(Font font, string first, string shorter, string longer)
        {
            TextGenerator generator = new TextGenerator();
            Color white; white.R = 1; white.G = 1; white.B = 1; white.A = 1;
            Vector2 extents; extents.X = 400; extents.Y = 50;
            Vector2 pivot; pivot.X = 0; pivot.Y = 1;
            FieldInfo items =
                typeof(List<TextVertex>).GetField("_items", BindingFlags.NonPublic | BindingFlags.Instance);
            List<TextVertex> kept = new List<TextVertex>();
            List<object> held = new List<object>();
            string text = "";
            foreach (string markup in new string[] { first, shorter, longer })
            {
                int layouts = markup == first ? 100 : 1;
                for (int i = 0; i < layouts; ++i)
                {
                    generator.Populate(markup, font, white, 0, 1, 1, 0, true, false, 0, 0, 0, 0, false, 0, extents,
                                       pivot, false);
                    generator.FillVertices(kept);
                    object array = items.GetValue(kept);
                    if (!held.Exists(seen => ReferenceEquals(seen, array)))
                        held.Add(array);
                }
                text += (text.Length == 0 ? "" : " ") + kept.Count + " " + held.Count;
            }
            return text;
        }

        // A style's state and offsets records by index: a state outside 0 to 7 is a state without a record
        // (reading it raises), and neither a state nor offsets outside their range are written; the record
        // pointers are as wide as the platform's.
        public static string StyleIndices()
        {
            var style = new ControlStyle();
            string outside;
            try
            {
                Color colour = style.GetState((StyleStateIndex)8).TextColor;
                outside = "read " + colour.R;
            }
            catch (NullReferenceException)
            {
                outside = "null";
            }
            var red = new StyleState();
            red.TextColor = new Color { R = 1.0f, G = 0.0f, B = 0.0f, A = 1.0f };
            style.SetState((StyleStateIndex)(-1), red);
            style.SetState((StyleStateIndex)8, red);
            style.SetState(StyleStateIndex.OnFocused, red);
            var offsets = new SideOffsets();
            offsets.Left = 7;
            style.SetOffsets(4, offsets);
            style.SetOffsets(-1, offsets);
            style.SetOffsets(int.MaxValue, offsets);
            return outside + " " + style.GetState(StyleStateIndex.OnFocused).TextColor.R + " " +
                   style.GetState(StyleStateIndex.Normal).TextColor.R + " " + IntPtr.Size;
        }
    }
}
