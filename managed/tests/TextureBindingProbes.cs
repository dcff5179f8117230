using System;
using VireoEngine;

namespace VireoEngineTests
{
    // Creates, edits and reads textures from a script; each probe answers in a line of numbers.
    public static class TextureBindingProbes
    {
        static int Byte(float value)
        {
            return (int)Math.Round(value * 255.0f);
        }

        // A 4 x 2 texture: one pixel set and read back, the level as 32-bit colours, a resize to 8 x 8, a
        // block written and read, then applied.
        public static string EditTexture()
        {
            var texture = new Texture2D(4, 2, TextureFormat.RGBA32, false);
            texture.SetPixel(1, 0, new Color { r = 1.0f, g = 0.0f, b = 0.5f, a = 1.0f });
            Color pixel = texture.GetPixel(1, 0);
            Color32[] level = texture.GetPixels32(0);
            bool resized = texture.Resize(8, 8);
            var green = new Color[64];
            for (int i = 0; i < green.Length; ++i)
            {
                green[i] = new Color { r = 0.0f, g = 1.0f, b = 0.0f, a = 1.0f };
            }
            texture.SetPixels(green);
            Color[] block = texture.GetPixels(2, 2, 2, 3, 0);
            texture.Apply(false, false);
            return Byte(pixel.r) + " " + Byte(pixel.b) + " " + level.Length + " " + level[1].r + " " + resized +
                   " " + texture.width + "x" + texture.height + " " + block.Length + " " + Byte(block[5].g) + " " +
                   texture.mipmapCount + " " + (int)texture.format;
        }

        public static Texture2D Make(int width, int height, bool mipmap)
        {
            return new Texture2D(width, height, TextureFormat.RGBA32, mipmap);
        }

        // The number of colours at a mip level, or "null".
        public static string Level32Count(Texture2D texture, int mip)
        {
            Color32[] colors = texture.GetPixels32(mip);
            return colors == null ? "null" : colors.Length.ToString();
        }

        public static string RawData(Texture2D texture, int length)
        {
            try
            {
                var data = new byte[length];
                for (int i = 0; i < length; ++i)
                {
                    data[i] = (byte)(i + 1);
                }
                texture.LoadRawTextureData(data);
                return "loaded " + texture.GetPixels32(0)[0].g;
            }
            catch (EngineException)
            {
                return "raised";
            }
        }

        // What a pixel read of the texture raises.
        public static string ReadPixel(Texture2D texture)
        {
            try
            {
                texture.GetPixel(0, 0);
                return "read";
            }
            catch (EngineException e)
            {
                return e.Message;
            }
        }

        public static string CreateRefused()
        {
            try
            {
                new Texture2D(20000, 4);
                return "made";
            }
            catch (EngineException)
            {
                return "raised";
            }
        }

        public static string Sampler(Texture texture)
        {
            texture.filterMode = FilterMode.Point;
            texture.wrapMode = TextureWrapMode.Clamp;
            texture.anisoLevel = 3;
            Vector2 texel = texture.texelSize;
            return (int)texture.filterMode + " " + (int)texture.wrapMode + " " + texture.anisoLevel + " " +
                   (int)Math.Round(1.0f / texel.x) + " " + (int)Math.Round(1.0f / texel.y);
        }

        public static RenderTexture MakeTarget(int width, int height, int depth)
        {
            return new RenderTexture(width, height, depth, RenderTextureFormat.ARGB32);
        }

        // The settings, then creation, a refused change while created, release and the change accepted.
        public static string TargetLifecycle(RenderTexture target)
        {
            string before = target.width + "x" + target.height + " " + target.depth + " " + target.isPowerOfTwo +
                            " " + target.antiAliasing;
            target.antiAliasing = 3;
            bool created = target.Create();
            target.width = 512;
            string whileCreated = target.width + " " + target.IsCreated();
            RenderTexture.active = target;
            RenderTexture.active = null;
            target.Release();
            target.width = 512;
            target.depth = 16;
            return before + " | " + created + " " + whileCreated + " | " + target.IsCreated() + " " + target.width +
                   " " + target.depth + " " + target.antiAliasing;
        }

        public static string Buffers(RenderTexture target)
        {
            RenderBufferRecord color;
            RenderBufferRecord depth;
            RenderTexture.Internal_GetColorBuffer(target, out color);
            RenderTexture.Internal_GetDepthBuffer(target, out depth);
            return (color.instanceId == target.GetInstanceID()) + " " + (color.surface != IntPtr.Zero) + " " +
                   (depth.surface != IntPtr.Zero) + " " + (color.surface != depth.surface) + " " + target.IsCreated();
        }

        public static string NullBuffer()
        {
            RenderBufferRecord color;
            RenderTexture.Internal_GetColorBuffer(null, out color);
            Vector2 offset = new RenderTexture(4, 4, 0).GetTexelOffset();
            return color.instanceId + " " + (color.surface == IntPtr.Zero) + " " + offset.x + " " + offset.y;
        }
    }
}
