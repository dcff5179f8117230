using System;
using VireoEngine;

namespace VireoEngineTests
{
    // Probes of the UI canvas bindings: each calls the engine and returns what it read as text.
    public static class UiBindingProbes
    {
        // A group's alpha and flags written and read back (the alpha clamped to [0, 1]).
        public static string Group(UiGroup group)
        {
            group.Alpha = 1.5f;
            string text = group.Alpha.ToString();
            group.Alpha = 0.25f;
            group.Interactable = false;
            group.BlocksRaycasts = true;
            group.IgnoreParentGroups = true;
            return text + " " + group.Alpha + " " + group.Interactable + " " + group.BlocksRaycasts + " " +
                   group.IgnoreParentGroups;
        }

        // Vertices cut to the array's length, the colour and its alpha, the mask switch and the indices of a
        // renderer in no canvas.
        public static string Renderer(UiGeometryRenderer renderer)
        {
            UiVertex[] quad = new UiVertex[6];
            quad[5].Position.X = 7.0f;
            renderer.SetVertices(quad, 10);
            Color c;
            c.R = 1.0f; c.G = 0.5f; c.B = 0.25f; c.A = 1.0f;
            renderer.Color = c;
            renderer.Alpha = 0.5f;
            string text = renderer.Color.G + " " + renderer.Alpha + " " + renderer.IsMask + " " +
                          renderer.EntryIndex + " " + renderer.DrawIndex + " " + (renderer.GetMaterial() == null);
            renderer.SetVertices(quad, -3);
            return text;
        }

        // The draw order is stored in 16 bits; the layer name goes to UTF-8 and back.
        public static string Canvas(UiCanvas canvas)
        {
            canvas.DrawOrder = 70000;
            canvas.LayerName = "Front";
            canvas.ScaleFactor = 2.0f;
            return canvas.DrawOrder + " " + canvas.LayerName + " " + canvas.LayerId + " " + canvas.ScaleFactor + " " +
                   canvas.IsRoot;
        }

        // The anchored rectangle's values written and read back.
        public static string Rect(UiAnchoredRect rect)
        {
            Vector2 low; low.X = 0.25f; low.Y = 0.5f;
            rect.AnchorLow = low;
            Vector2 pivot; pivot.X = 0.0f; pivot.Y = 1.0f;
            rect.Pivot = pivot;
            return rect.AnchorLow.X + " " + rect.AnchorLow.Y + " " + rect.Pivot.Y + " " + (rect.DrivenBy == null) +
                   " " + rect.DrivenProperties;
        }

        // A null receiver raises the null-reference error.
        public static string NullGroup()
        {
            UiGroup group = null;
            try
            {
                return group.Alpha.ToString();
            }
            catch (NullReferenceException)
            {
                return "null";
            }
        }
    }
}
