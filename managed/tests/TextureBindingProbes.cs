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

        // A texture as the software cursor with its hot spot; then null, the default cursor again.
        public static string SoftwareCursor(Texture2D texture, bool restore)
        {
            MousePointer.SetImage(texture, new Vector2 { X = 2.5f, Y = 4.0f }, PointerDrawing.ByEngine);
            if (restore)
            {
                MousePointer.SetImage(null, new Vector2(), PointerDrawing.BySystem);
            }
            return "set";
        }

        // A 4 x 2 texture: one pixel set and read back, the level as 32-bit colours, a resize to 8 x 8, a
        // block written and read, then applied.
        public static string EditTexture()
        {
            var texture = new Texture2D(4, 2, TextureFormat.RGBA32, false);
            texture.SetPixel(1, 0, new Color { R = 1.0f, G = 0.0f, B = 0.5f, A = 1.0f });
            Color pixel = texture.GetPixel(1, 0);
            Color32[] level = texture.GetPixels32(0);
            bool resized = texture.Resize(8, 8);
            var green = new Color[64];
            for (int i = 0; i < green.Length; ++i)
            {
                green[i] = new Color { R = 0.0f, G = 1.0f, B = 0.0f, A = 1.0f };
            }
            texture.SetPixels(green);
            Color[] block = texture.GetPixels(2, 2, 2, 3, 0);
            texture.Apply(false, false);
            return Byte(pixel.R) + " " + Byte(pixel.B) + " " + level.Length + " " + level[1].R + " " + resized +
                   " " + texture.Width + "x" + texture.Height + " " + block.Length + " " + Byte(block[5].G) + " " +
                   texture.MipCount + " " + (int)texture.Format;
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
                texture.LoadRawPixels(data);
                return "loaded " + texture.GetPixels32(0)[0].G;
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
            texture.FilterMode = FilterMode.Point;
            texture.WrapMode = TextureWrapMode.Clamp;
            texture.AnisotropyLevel = 3;
            Vector2 texel = texture.TexelSize;
            return (int)texture.FilterMode + " " + (int)texture.WrapMode + " " + texture.AnisotropyLevel + " " +
                   (int)Math.Round(1.0f / texel.X) + " " + (int)Math.Round(1.0f / texel.Y);
        }

        public static RenderTargetTexture MakeTarget(int width, int height, int depth)
        {
            return new RenderTargetTexture(width, height, depth, RenderTargetFormat.ARGB32);
        }

        // The settings, then creation, a refused change while created, release and the change accepted.
        public static string TargetLifecycle(RenderTargetTexture target)
        {
            string before = target.Width + "x" + target.Height + " " + target.Depth + " " + target.IsPowerOfTwo +
                            " " + target.AntiAliasing;
            target.AntiAliasing = 3;
            bool created = target.Create();
            target.Width = 512;
            string whileCreated = target.Width + " " + target.IsCreated();
            RenderTargetTexture.Active = target;
            RenderTargetTexture.Active = null;
            target.Release();
            target.Width = 512;
            target.Depth = 16;
            return before + " | " + created + " " + whileCreated + " | " + target.IsCreated() + " " + target.Width +
                   " " + target.Depth + " " + target.AntiAliasing;
        }

        public static string Buffers(RenderTargetTexture target)
        {
            RenderBufferRecord color;
            RenderBufferRecord depth;
            RenderTargetTexture.ReadColorBuffer(target, out color);
            RenderTargetTexture.ReadDepthBuffer(target, out depth);
            return (color.InstanceId == target.GetId()) + " " + (color.Surface != IntPtr.Zero) + " " +
                   (depth.Surface != IntPtr.Zero) + " " + (color.Surface != depth.Surface) + " " + target.IsCreated();
        }

        public static string NullBuffer()
        {
            RenderBufferRecord color;
            RenderTargetTexture.ReadColorBuffer(null, out color);
            Vector2 offset = new RenderTargetTexture(4, 4, 0).GetTexelOffset();
            return color.InstanceId + " " + (color.Surface == IntPtr.Zero) + " " + offset.X + " " + offset.Y;
        }

        // A created target's surfaces touched and the target shared with every shader under a name.
        public static string TouchAndShare(RenderTargetTexture target, string propertyName)
        {
            bool created = target.Create();
            target.TouchSurfaces();
            target.SetAsGlobalTexture(propertyName);
            return created.ToString();
        }

        // The surface option refused while created and taken after release; stencil of the target and of the
        // screen.
        public static string SurfaceOptionAndStencil(RenderTargetTexture target)
        {
            bool stencil = RenderTargetTexture.HasStencil(target);
            target.Create();
            target.SurfaceOption = true;
            string whileCreated = target.SurfaceOption.ToString();
            target.Release();
            target.SurfaceOption = true;
            return stencil + " " + RenderTargetTexture.HasStencil(null) + " " + whileCreated + " " + target.SurfaceOption;
        }

        // The native object behind a texture after it takes an outside one.
        public static string ExternalTexture(Texture2D texture, IntPtr nativeTexture)
        {
            texture.UseExternalTexture(nativeTexture);
            return texture.GetDeviceTexturePointer().ToInt64().ToString();
        }

        static Color Solid(float r, float g, float b)
        {
            return new Color { R = r, G = g, B = b, A = 1.0f };
        }

        // A 4 x 4 cube: a pixel set on one face and read on it and on another, a face written whole and
        // read, the level length at mip 0, the format; then applied without its CPU copy, after which a read
        // raises.
        public static string EditCube()
        {
            var cube = new CubeTexture(4, TextureFormat.RGBA32, false);
            cube.SetPixel(CubeFace.PositiveY, 1, 2, Solid(1.0f, 0.0f, 0.0f));
            Color set = cube.GetPixel(CubeFace.PositiveY, 1, 2);
            Color other = cube.GetPixel(CubeFace.PositiveX, 1, 2);
            var green = new Color[16];
            for (int i = 0; i < green.Length; ++i)
            {
                green[i] = Solid(0.0f, 1.0f, 0.0f);
            }
            cube.SetPixels(green, CubeFace.NegativeY, 0);
            Color[] face = cube.GetPixels(CubeFace.NegativeY, 0);
            cube.Apply(false, true);
            string after;
            try
            {
                cube.GetPixel(CubeFace.PositiveY, 1, 2);
                after = "read";
            }
            catch (EngineException)
            {
                after = "raised";
            }
            return Byte(set.R) + " " + Byte(other.R) + " " + face.Length + " " + Byte(face[15].G) + " " +
                   (int)cube.Format + " " + after;
        }

        // The length of a mip-mapped cube's level, or "raised" when the level is refused; with write, the
        // level is written first.
        public static string CubeLevel(int size, int mip, bool write)
        {
            var cube = new CubeTexture(size, TextureFormat.RGBA32, true);
            try
            {
                if (write)
                {
                    int side = mip >= 0 && mip < 31 ? Math.Max(size >> mip, 1) : 1;
                    cube.SetPixels(new Color[side * side], CubeFace.NegativeZ, mip);
                }
                return cube.GetPixels(CubeFace.NegativeZ, mip).Length.ToString();
            }
            catch (ArgumentException)
            {
                return "raised";
            }
        }

        // The length of a level of a mip-mapped 4 x 2 x 2 volume, or "raised".
        public static string VolumeLevel(int mip)
        {
            var volume = new VolumeTexture(4, 2, 2, TextureFormat.RGBA32, true);
            try
            {
                return volume.GetPixels(mip).Length.ToString();
            }
            catch (ArgumentException)
            {
                return "raised";
            }
        }

        // The length of a block read of a texture, "null", or "raised".
        public static string BlockRead(Texture2D texture, int width, int height)
        {
            try
            {
                Color[] block = texture.GetPixels(0, 0, width, height, 0);
                return block == null ? "null" : block.Length.ToString();
            }
            catch (ArgumentException)
            {
                return "raised";
            }
        }

        // A 4 x 2 x 2 volume: its depth, a level written and read back, the format.
        public static string EditVolume()
        {
            var volume = new VolumeTexture(4, 2, 2, TextureFormat.RGBA32, false);
            var colours = new Color[16];
            for (int i = 0; i < colours.Length; ++i)
            {
                colours[i] = Solid(i / 15.0f, 0.0f, 1.0f);
            }
            volume.SetPixels(colours, 0);
            volume.Apply(false);
            Color[] level = volume.GetPixels(0);
            return volume.Depth + " " + level.Length + " " + Byte(level[5].R) + " " + Byte(level[15].R) + " " +
                   (int)volume.Format;
        }

        // "raised" when the kind of texture refuses the sizes.
        public static string CreateRefusedKind(int kind)
        {
            try
            {
                if (kind == 0)
                {
                    new CubeTexture(3, TextureFormat.RGBA32, false);
                }
                else if (kind == 1)
                {
                    new VolumeTexture(4, 3, 4, TextureFormat.RGBA32, false);
                }
                else
                {
                    new TiledTexture(64, 64, TextureFormat.RGBA32, 1, false);
                }
                return "made";
            }
            catch (EngineException)
            {
                return "raised";
            }
        }

        public static TiledTexture MakeTiled()
        {
            var tiled = new TiledTexture(128, 128, TextureFormat.RGBA32, 1, false);
            tiled.UpdateTile(1, 0, 0, new Color32[tiled.TileWidth * tiled.TileHeight]);
            tiled.UpdateTileRaw(0, 1, 0, null);
            tiled.UnloadTile(1, 1, 0);
            return tiled;
        }

        public static string TiledInfo(TiledTexture tiled)
        {
            return tiled.TileWidth + "x" + tiled.TileHeight + " " + tiled.IsCreated;
        }

        // Packs the textures into a new atlas; the rectangles in atlas pixels, one per entry, or "null".
        public static string Pack(Texture2D[] textures, int padding, int maximumSize)
        {
            var atlas = new Texture2D(4, 4);
            Rect[] rects = atlas.PackAtlas(textures, padding, maximumSize);
            if (rects == null)
            {
                return "null";
            }
            string text = atlas.Width + "x" + atlas.Height;
            foreach (Rect r in rects)
            {
                text += " " + (int)Math.Round(r.X * atlas.Width) + "," + (int)Math.Round(r.Y * atlas.Height) + "," +
                        (int)Math.Round(r.Width * atlas.Width) + "," + (int)Math.Round(r.Height * atlas.Height);
            }
            return text;
        }
    }
}
