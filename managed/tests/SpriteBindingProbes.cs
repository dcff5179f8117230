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
            return N(v.x) + " " + N(v.y) + " " + N(v.z) + " " + N(v.w);
        }

        public static Texture2D MakeTexture(int width, int height)
        {
            var texture = new Texture2D(width, height, TextureFormat.RGBA32, false);
            var opaque = new Color[width * height];
            for (int i = 0; i < opaque.Length; ++i)
            {
                opaque[i] = new Color { r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f };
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
                Sprite sprite = Sprite.Create(texture, new Rect { x = x, y = y, width = width, height = height },
                                              new Vector2 { x = 0.5f, y = 0.5f }, pixelsPerUnit, 0,
                                              SpriteMeshType.FullRect,
                                              new Vector4 { x = left, y = bottom, z = right, w = top });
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
            return Sprite.Create(texture, new Rect { x = x, y = y, width = width, height = height },
                                 new Vector2 { x = 0.5f, y = 0.5f }, pixelsPerUnit, 0, SpriteMeshType.FullRect,
                                 new Vector4 { x = left, y = bottom, z = right, w = top });
        }

        // rect | pixels per unit, packed, texture is the given one | border | outer UV | inner UV | padding |
        // minimum size | bounds centre and extents.
        public static string Read(Sprite sprite, Texture2D texture)
        {
            Rect r = sprite.rect;
            Vector2 min = sprite.minSize;
            Bounds b = sprite.bounds;
            return N(r.x) + " " + N(r.y) + " " + N(r.width) + " " + N(r.height) + " | " + N(sprite.pixelsPerUnit) +
                   " " + sprite.packed + " " + (sprite.texture == texture) + " | " + N(sprite.border) + " | " +
                   N(sprite.outerUV) + " | " + N(sprite.innerUV) + " | " + N(sprite.padding) + " | " + N(min.x) +
                   " " + N(min.y) + " | " + N(b.center.x) + " " + N(b.center.y) + " " + N(b.center.z) + " " +
                   N(b.extents.x) + " " + N(b.extents.y) + " " + N(b.extents.z);
        }

        // The UVs and the texture of a sprite that has none.
        public static string Untextured(Sprite sprite)
        {
            return N(sprite.outerUV) + " | " + N(sprite.innerUV) + " | " + (sprite.texture == null);
        }

        // What a read of a destroyed sprite raises.
        public static string ReadDead(Sprite sprite)
        {
            try
            {
                return N(sprite.rect.width);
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
            string before = renderer.sprite == null ? "none" : "some";
            renderer.sprite = sprite;
            string same = renderer.sprite == sprite ? "same" : "other";
            Color start = renderer.color;
            renderer.color = new Color { r = 0.25f, g = 0.5f, b = 0.75f, a = 0.125f };
            Color tint = renderer.color;
            return before + " " + same + " | " + N(start.r) + " " + N(start.g) + " " + N(start.b) + " " +
                   N(start.a) + " | " + N(tint.r) + " " + N(tint.g) + " " + N(tint.b) + " " + N(tint.a);
        }

        public static string SetRendererSprite(SpriteComponent renderer, Sprite sprite)
        {
            renderer.sprite = sprite;
            return renderer.sprite == null ? "none" : "some";
        }

        // What a read of a destroyed sprite renderer raises.
        public static string ReadDeadRenderer(SpriteComponent renderer)
        {
            try
            {
                return renderer.sprite == null ? "none" : "some";
            }
            catch (NullReferenceException)
            {
                return "null reference";
            }
        }
    }
}
