using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // A text asset: its text, and the text's bytes.
    public partial class TextAsset : Object
    {
        public extern string Text
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern byte[] Bytes
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }

    // A shader: found by name or compiled from source; the global level of detail, properties and
    // keywords every material sees.
    public sealed partial class Shader : Object
    {
        public Shader(string source)
        {
            CreateFromSourceNative(this, source);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CreateFromSourceNative(Shader self, string source);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Shader Find(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Shader FindBuiltin(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void EnableKeyword(string keyword);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DisableKeyword(string keyword);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int NameIdOf(string name);

        public static extern int GlobalMaximumLod
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static void SetGlobalVector(int nameId, Vector4 value)
        {
            SetGlobalVectorByRef(nameId, ref value);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetGlobalVectorByRef(int nameId, ref Vector4 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetGlobalFloat(int nameId, float value);

        public static void SetGlobalMatrix(int nameId, Matrix4x4 value)
        {
            SetGlobalMatrixByRef(nameId, ref value);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetGlobalMatrixByRef(int nameId, ref Matrix4x4 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetGlobalTexture(int nameId, Texture texture);

        // The coordinate generation mode of a global texture property (0: the mesh's coordinates).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetGlobalTextureCoordinateMode(string textureName, int mode);

        // A global texture property's texture matrix is read from the named matrix property from now on.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetGlobalTextureMatrixProperty(string textureName, string matrixName);

        // The buffer that program buffer parameters of the name receive in every material.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool SetGlobalBuffer(string name, GpuElementBuffer buffer);

        public extern bool IsSupported
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int MaximumLod
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int RenderQueue
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }

    public partial class Material
    {
        public Material(Shader shader)
        {
            CreateWithShaderNative(this, shader);
        }

        public Material(Material source)
        {
            CreateWithMaterialNative(this, source);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CreateWithShaderNative(Material self, Shader shader);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CreateWithMaterialNative(Material self, Material source);

        public extern Shader Shader
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public void SetColor(int nameId, Color value)
        {
            SetColorByRef(nameId, ref value);
        }

        public Color GetColor(int nameId)
        {
            Color value;
            GetColorByRef(nameId, out value);
            return value;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetColorByRef(int nameId, ref Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetColorByRef(int nameId, out Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetTexture(int nameId, Texture texture);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Texture GetTexture(int nameId);

        public Vector2 GetTextureOffset(string name)
        {
            Vector2 value;
            GetTextureOffsetByRef(name, out value);
            return value;
        }

        public Vector2 GetTextureScale(string name)
        {
            Vector2 value;
            GetTextureScaleByRef(name, out value);
            return value;
        }

        public void SetTextureOffset(string name, Vector2 value)
        {
            SetTextureOffsetByRef(name, ref value);
        }

        public void SetTextureScale(string name, Vector2 value)
        {
            SetTextureScaleByRef(name, ref value);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetTextureOffsetByRef(string name, out Vector2 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetTextureScaleByRef(string name, out Vector2 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetTextureOffsetByRef(string name, ref Vector2 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetTextureScaleByRef(string name, ref Vector2 value);

        public void SetMatrix(int nameId, Matrix4x4 value)
        {
            SetMatrixByRef(nameId, ref value);
        }

        public Matrix4x4 GetMatrix(int nameId)
        {
            Matrix4x4 value;
            GetMatrixByRef(nameId, out value);
            return value;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetMatrixByRef(int nameId, ref Matrix4x4 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetMatrixByRef(int nameId, out Matrix4x4 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetFloat(int nameId, float value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetFloat(int nameId);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool HasProperty(int nameId);

        // The buffer that this material's program buffer parameters of the name receive.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool SetBuffer(string name, GpuElementBuffer buffer);

        // The tag's value in the shader's active sub-shader (searchFallbacks: any of them), else the default.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern string GetTag(string tag, bool searchFallbacks, string defaultValue);

        // The values between start's (t = 0) and end's (t = 1); t is clamped.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Lerp(Material start, Material end, float t);

        public extern int PassCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Prepares the pass for immediate drawing; false when it cannot be drawn.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool SetPass(int pass);

        public extern int RenderQueue
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void EnableKeyword(string keyword);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void DisableKeyword(string keyword);

        public extern string[] ShaderKeywords
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }

    // Property values one renderer draws with on top of its material. Release gives the native block back;
    // after it every call but Release raises the null-reference error.
    public sealed class MaterialPropertyBlock
    {
        // The native block; only native code reads it.
        internal IntPtr nativeBlock;

        public MaterialPropertyBlock()
        {
            InitBlock();
        }

        ~MaterialPropertyBlock()
        {
            DestroyBlock();
        }

        public void Release()
        {
            DestroyBlock();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void InitBlock();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void DestroyBlock();

        public extern bool IsEmpty
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetFloat(int nameId, float value);

        public void SetVector(int nameId, Vector4 value) { SetVectorByRef(nameId, ref value); }
        public void SetColor(int nameId, Color value) { SetColorByRef(nameId, ref value); }
        public void SetMatrix(int nameId, Matrix4x4 value) { SetMatrixByRef(nameId, ref value); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void AddFloat(int nameId, float value);

        public void AddVector(int nameId, Vector4 value) { AddVectorByRef(nameId, ref value); }
        public void AddColor(int nameId, Color value) { AddColorByRef(nameId, ref value); }
        public void AddMatrix(int nameId, Matrix4x4 value) { AddMatrixByRef(nameId, ref value); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetFloat(int nameId);

        public Vector4 GetVector(int nameId)
        {
            Vector4 value;
            GetVectorByRef(nameId, out value);
            return value;
        }

        public Matrix4x4 GetMatrix(int nameId)
        {
            Matrix4x4 value;
            GetMatrixByRef(nameId, out value);
            return value;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Clear();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Texture GetTexture(int nameId);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetTexture(int nameId, Texture texture);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void AddTexture(int nameId, Texture texture);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetVectorByRef(int nameId, ref Vector4 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetColorByRef(int nameId, ref Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetMatrixByRef(int nameId, ref Matrix4x4 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void AddVectorByRef(int nameId, ref Vector4 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void AddColorByRef(int nameId, ref Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void AddMatrixByRef(int nameId, ref Matrix4x4 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetVectorByRef(int nameId, out Vector4 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetMatrixByRef(int nameId, out Matrix4x4 value);
    }

    public partial class Renderer
    {
        // Null clears the renderer's block; otherwise the renderer keeps a copy of the block's values.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetPropertyBlock(MaterialPropertyBlock block);

        // Copies the renderer's block into the given one (emptied when the renderer has none).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void GetPropertyBlock(MaterialPropertyBlock block);

        // Draws one sub-set now with the pass a material's SetPass prepared last.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void DrawNow(int subsetIndex);
    }

    public static partial class CurrentQualityLevel
    {
        public static extern int PixelLightCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int ShadowMode { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int ShadowCascades { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern float ShadowDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int TextureQuality { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int AnisotropicMode { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern float LodBias { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int MaximumLodLevel { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int ParticleBudget { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool ShaderPassFlag { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // The device's limit; set values are clamped to -1 to 10.
        public static extern int MaxBufferedFrames { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern int VSyncCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int AntiAliasing { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int BoneWeights { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    public static partial class Drawing
    {
        // Draws the vertices the current pass generates, with the draw's arguments (vertex count, instance
        // count, first vertex, first instance) read from the buffer at the byte offset. Needs instancing
        // and compute on the device and a live buffer; otherwise reported and nothing is drawn.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DrawProceduralIndirect(MeshTopology topology, GpuElementBuffer arguments, int argumentOffset);

        // Binds the buffer as random-write target index of the drawing programs.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetRandomWriteBuffer(int index, GpuElementBuffer buffer);
    }

    public sealed partial class Shader
    {
        // Prepares and draws every keyword variant of every loaded shader once, so that no program is
        // compiled later in the middle of a frame.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void WarmUpAll();
    }

    // How much of the machine the generation of procedural textures may take.
    public enum ProceduralProcessorMode
    {
        All = 0,
        One = 1,
        Half = 2,
        AllAtNormalPriority = 3,
    }

    public static class ProceduralTextures
    {
        // Drops the queued generation work without waiting for the work in progress.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void StopGeneration();

        public static extern ProceduralProcessorMode ProcessorMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
