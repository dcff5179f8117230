using System;
using VireoEngine;

namespace VireoEngineTests
{
    // Makes sprites from a script and reads their geometry; each probe answers in a line of numbers, the
    // fractions in thousandths.
    public static class SpriteBindingProbes
    {
        static string N(float value)
        {
            return ((int)Math.Round(value * 1000.0f)).ToString();
        }

        static string N(Vector4 v)
        {
            return N(v.X) + " " + N(v.Y) + " " + N(v.Z) + " " + N(v.W);
        }

        public static Texture2D MakeTexture(int width, int height)
        {
            var texture = new Texture2D(width, height, TextureFormat.RGBA32, false);
            var opaque = new Color[width * height];
            for (int i = 0; i < opaque.Length; ++i)
            {
                opaque[i] = new Color { R = 1.0f, G = 1.0f, B = 1.0f, A = 1.0f };
            }
            texture.SetPixels(opaque);
            texture.Apply(false, false);
            return texture;
        }

        // A quad sprite of the region with a centred pivot and the given scale and border; "null" when none
        // was made, "argument" when the region was refused.
        public static string Make(Texture2D texture, float x, float y, float width, float height,
                                  float pixelsPerUnit, float left, float bottom, float right, float top)
        {
            try
            {
                Sprite sprite = Sprite.Create(texture, new Rect { X = x, Y = y, Width = width, Height = height },
                                              new Vector2 { X = 0.5f, Y = 0.5f }, pixelsPerUnit, 0,
                                              SpriteMeshType.FullRect,
                                              new Vector4 { X = left, Y = bottom, Z = right, W = top });
                return sprite == null ? "null" : "made";
            }
            catch (ArgumentException)
            {
                return "argument";
            }
        }

        public static Sprite MakeSprite(Texture2D texture, float x, float y, float width, float height,
                                        float pixelsPerUnit, float left, float bottom, float right, float top)
        {
            return Sprite.Create(texture, new Rect { X = x, Y = y, Width = width, Height = height },
                                 new Vector2 { X = 0.5f, Y = 0.5f }, pixelsPerUnit, 0, SpriteMeshType.FullRect,
                                 new Vector4 { X = left, Y = bottom, Z = right, W = top });
        }

        // rect | pixels per unit, packed, texture is the given one | border | outer UV | inner UV | padding |
        // minimum size | bounds centre and extents.
        public static string Read(Sprite sprite, Texture2D texture)
        {
            Rect r = sprite.Rect;
            Vector2 min = sprite.MinSize;
            Bounds b = sprite.Bounds;
            return N(r.X) + " " + N(r.Y) + " " + N(r.Width) + " " + N(r.Height) + " | " + N(sprite.PixelsPerUnit) +
                   " " + sprite.Packed + " " + (sprite.Texture == texture) + " | " + N(sprite.Border) + " | " +
                   N(sprite.OuterUV) + " | " + N(sprite.InnerUV) + " | " + N(sprite.Padding) + " | " + N(min.X) +
                   " " + N(min.Y) + " | " + N(b.Center.X) + " " + N(b.Center.Y) + " " + N(b.Center.Z) + " " +
                   N(b.Extents.X) + " " + N(b.Extents.Y) + " " + N(b.Extents.Z);
        }

        // The UVs and the texture of a sprite that has none.
        public static string Untextured(Sprite sprite)
        {
            return N(sprite.OuterUV) + " | " + N(sprite.InnerUV) + " | " + (sprite.Texture == null);
        }

        // What a read of a destroyed sprite raises.
        public static string ReadDead(Sprite sprite)
        {
            try
            {
                return N(sprite.Rect.Width);
            }
            catch (NullReferenceException)
            {
                return "null reference";
            }
        }

        // A sprite renderer's sprite and tint: what it held first, whether the set sprite reads back as
        // itself, the tint read back in thousandths, and whether a cleared sprite reads as null.
        public static string Renderer(SpriteComponent renderer, Sprite sprite)
        {
            string before = renderer.Sprite == null ? "none" : "some";
            renderer.Sprite = sprite;
            string same = renderer.Sprite == sprite ? "same" : "other";
            Color start = renderer.Color;
            renderer.Color = new Color { R = 0.25f, G = 0.5f, B = 0.75f, A = 0.125f };
            Color tint = renderer.Color;
            return before + " " + same + " | " + N(start.R) + " " + N(start.G) + " " + N(start.B) + " " +
                   N(start.A) + " | " + N(tint.R) + " " + N(tint.G) + " " + N(tint.B) + " " + N(tint.A);
        }

        public static string SetRendererSprite(SpriteComponent renderer, Sprite sprite)
        {
            renderer.Sprite = sprite;
            return renderer.Sprite == null ? "none" : "some";
        }

        // What a read of a destroyed sprite renderer raises.
        public static string ReadDeadRenderer(SpriteComponent renderer)
        {
            try
            {
                return renderer.Sprite == null ? "none" : "some";
            }
            catch (NullReferenceException)
            {
                return "null reference";
            }
        }
    }
}
