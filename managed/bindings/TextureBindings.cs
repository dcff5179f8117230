using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    public enum FilterMode
    {
        Point = 0,
        Bilinear = 1,
        Trilinear = 2,
    }

    public enum TextureWrapMode
    {
        Repeat = 0,
        Clamp = 1,
    }

    // The texture formats by the engine's numbers.
    public enum TextureFormat
    {
        Alpha8 = 1,
        ARGB4444 = 2,
        RGB24 = 3,
        RGBA32 = 4,
        ARGB32 = 5,
        RGB565 = 7,
        DXT1 = 10,
        DXT5 = 12,
    }

    public enum RenderTargetFormat
    {
        ARGB32 = 0,
        Depth = 1,
        ARGBHalf = 2,
        Shadowmap = 3,
        Default = 7,
        DefaultHDR = 9,
    }

    // What every texture has: its size and sampler settings.
    public partial class Texture : Object
    {
        // Only render textures take a new size.
        public virtual int Width
        {
            get { return GetWidthNative(); }
            set { throw new EngineException("Texture.Width: only a render texture takes a new size"); }
        }

        public virtual int Height
        {
            get { return GetHeightNative(); }
            set { throw new EngineException("Texture.Height: only a render texture takes a new size"); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern int GetWidthNative();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern int GetHeightNative();

        public extern FilterMode FilterMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int AnisotropyLevel
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern TextureWrapMode WrapMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float MipBias
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // (1 / width, 1 / height).
        public Vector2 TexelSize
        {
            get
            {
                Vector2 value;
                ReadTexelSizeByRef(out value);
                return value;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void ReadTexelSizeByRef(out Vector2 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetDeviceTextureId();

        // The device's own object behind the texture (an OpenGL texture name on the OpenGL devices).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern IntPtr GetDeviceTexturePointer();
    }

    // A 2D texture whose pixels scripts read and write while it is readable; Apply sends the edits to the
    // device. Pixel calls on a texture that is not readable raise EngineException naming the texture.
    public sealed partial class Texture2D : Texture
    {
        public Texture2D(int width, int height)
        {
            CreateNative(this, width, height, TextureFormat.ARGB32, true, false, IntPtr.Zero);
        }

        public Texture2D(int width, int height, TextureFormat format, bool mipmap)
        {
            CreateNative(this, width, height, format, mipmap, false, IntPtr.Zero);
        }

        public Texture2D(int width, int height, TextureFormat format, bool mipmap, bool linear)
        {
            CreateNative(this, width, height, format, mipmap, linear, IntPtr.Zero);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void CreateNative(Texture2D self, int width, int height, TextureFormat format,
                                                   bool mipmap, bool linear, IntPtr nativeTexture);

        // The device samples the outside native texture for this texture from now on, and never frees it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void UseExternalTexture(IntPtr nativeTexture);

        public extern int MipCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern TextureFormat Format
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public void SetPixel(int x, int y, Color color)
        {
            SetPixelByRef(x, y, ref color);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void SetPixelByRef(int x, int y, ref Color color);

        public Color GetPixel(int x, int y)
        {
            Color color;
            GetPixelByRef(x, y, out color);
            return color;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void GetPixelByRef(int x, int y, out Color color);

        public Color GetPixelBilinear(float u, float v)
        {
            Color color;
            GetPixelBilinearByRef(u, v, out color);
            return color;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void GetPixelBilinearByRef(float u, float v, out Color color);

        public void SetPixels(Color[] colors)
        {
            SetPixels(0, 0, Width, Height, colors, 0);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetPixels(int x, int y, int blockWidth, int blockHeight, Color[] colors, int miplevel);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetPixels32(Color32[] colors, int miplevel);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool DecodeImage(byte[] data);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void LoadRawPixels(byte[] data);

        public Color[] GetPixels()
        {
            return GetPixels(0, 0, Width, Height, 0);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color[] GetPixels(int x, int y, int blockWidth, int blockHeight, int miplevel);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color32[] GetPixels32(int miplevel);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Apply(bool updateMipmaps, bool makeNoLongerReadable);

        public void Apply()
        {
            Apply(true, false);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool Resize(int width, int height, TextureFormat format, bool hasMipMap);

        public bool Resize(int width, int height)
        {
            return ResizeKeepingFormatNative(width, height);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool ResizeKeepingFormatNative(int width, int height);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Compress(bool highQuality);

        public void ReadPixels(Rect source, int destX, int destY, bool recalculateMipMaps)
        {
            ReadPixelsByRef(ref source, destX, destY, recalculateMipMaps);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void ReadPixelsByRef(ref Rect source, int destX, int destY,
                                                     bool recalculateMipMaps);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern byte[] EncodePng();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern byte[] EncodeJpeg(int quality);

        // Packs the readable textures into this one and answers where each landed, in 0..1 of the atlas (an
        // empty rectangle for a null or unreadable entry); null when they do not fit.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Rect[] PackAtlas(Texture2D[] textures, int padding, int maximumAtlasSize,
                                          bool makeNoLongerReadable);

        public Rect[] PackAtlas(Texture2D[] textures, int padding, int maximumAtlasSize)
        {
            return PackAtlas(textures, padding, maximumAtlasSize, false);
        }
    }

    public enum CubeFace
    {
        PositiveX = 0,
        NegativeX = 1,
        PositiveY = 2,
        NegativeY = 3,
        PositiveZ = 4,
        NegativeZ = 5,
    }

    // A cube of six square faces (a 2D texture with one image per face); pixel calls name the face.
    public sealed partial class CubeTexture : Texture
    {
        public CubeTexture(int size, TextureFormat format, bool mipmap)
        {
            CreateNative(this, size, format, mipmap);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void CreateNative(CubeTexture self, int size, TextureFormat format, bool mipmap);

        public void SetPixel(CubeFace face, int x, int y, Color color)
        {
            SetPixelByRef(face, x, y, ref color);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void SetPixelByRef(CubeFace face, int x, int y, ref Color color);

        public Color GetPixel(CubeFace face, int x, int y)
        {
            Color color;
            GetPixelByRef(face, x, y, out color);
            return color;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void GetPixelByRef(CubeFace face, int x, int y, out Color color);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color[] GetPixels(CubeFace face, int miplevel);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetPixels(Color[] colors, CubeFace face, int miplevel);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Apply(bool updateMipmaps, bool makeNoLongerReadable);

        public extern TextureFormat Format
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Blends the faces across their shared edges over width texels.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SmoothEdges(int smoothRegionWidthInPixels);
    }

    // A texture of width x height x depth texels; its levels are read and written whole.
    public sealed partial class VolumeTexture : Texture
    {
        public VolumeTexture(int width, int height, int depth, TextureFormat format, bool mipmap)
        {
            CreateNative(this, width, height, depth, format, mipmap);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void CreateNative(VolumeTexture self, int width, int height, int depth,
                                                   TextureFormat format, bool mipmap);

        public extern int Depth
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color[] GetPixels(int miplevel);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetPixels(Color[] colors, int miplevel);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Apply(bool updateMipmaps);

        public extern TextureFormat Format
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }

    // A texture whose tiles (of the size the device chose) are uploaded one at a time.
    public sealed partial class TiledTexture : Texture
    {
        public TiledTexture(int width, int height, TextureFormat format, int mipCount, bool linear)
        {
            CreateNative(this, width, height, format, mipCount, linear);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void CreateNative(TiledTexture self, int width, int height, TextureFormat format,
                                                   int mipCount, bool linear);

        public extern int TileWidth
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int TileHeight
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern bool IsCreated
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void UpdateTile(int tileX, int tileY, int miplevel, Color32[] data);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void UpdateTileRaw(int tileX, int tileY, int miplevel, byte[] data);

        // The tile's contents become undefined.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void UnloadTile(int tileX, int tileY, int miplevel);
    }

    // A texture the device draws into. Its settings are locked while it is created; temporaries come from
    // the engine's pool and go back with ReleaseTemporary.
    public sealed partial class RenderTargetTexture : Texture
    {
        public RenderTargetTexture(int width, int height, int depth, RenderTargetFormat format)
        {
            CreateTargetNative(this);
            this.Width = width;
            this.Height = height;
            this.Depth = depth;
            this.Format = format;
        }

        public RenderTargetTexture(int width, int height, int depth)
            : this(width, height, depth, RenderTargetFormat.Default)
        {
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void CreateTargetNative(RenderTargetTexture self);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ReturnToPool(RenderTargetTexture temp);

        // The device's active render target; null while the screen is the target.
        public static RenderTargetTexture Active
        {
            get { return GetActiveTarget(); }
            set { SetActiveNative(value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void SetActiveNative(RenderTargetTexture target);

        // The instance id and the device surface of the colour and of the depth buffer.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ReadColorBuffer(RenderTargetTexture target, out RenderBufferRecord record);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ReadDepthBuffer(RenderTargetTexture target, out RenderBufferRecord record);

        public override extern int Width
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public override extern int Height
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int Depth
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool IsPowerOfTwo
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern bool IsSrgb
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern RenderTargetFormat Format
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool HasMips
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool GeneratesMips
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool IsCube
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool IsVolume
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int VolumeDepth
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int AntiAliasing
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetSrgbReadWrite(bool sRGB);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool Create();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Release();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool IsCreated();

        public void DiscardContents()
        {
            DiscardContentsNative();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void DiscardContentsNative();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void DiscardContents(bool discardColor, bool discardDepth);

        // Colour-surface option handed to the device when the surfaces are made; locked while created.
        public extern bool SurfaceOption
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The surfaces' contents count as needed on the device.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void TouchSurfaces();

        // Every shader sees this target under the texture property name.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetAsGlobalTexture(string propertyName);

        // Whether the target (null: the screen) has a stencil buffer.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool HasStencil(RenderTargetTexture target);

        public Vector2 GetTexelOffset()
        {
            Vector2 offset;
            GetTexelOffsetByRef(this, out offset);
            return offset;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void GetTexelOffsetByRef(RenderTargetTexture target, out Vector2 offset);
    }

    // A render target's buffer as the engine hands it out: the target's instance id and a device surface.
    public struct RenderBufferRecord
    {
        public int InstanceId;
        public IntPtr Surface;
    }
}
