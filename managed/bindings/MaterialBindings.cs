using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // A text asset: its text, and the text's bytes.
    public partial class TextAsset : Object
    {
        public extern string text
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern byte[] bytes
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
            Internal_CreateFromSource(this, source);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_CreateFromSource(Shader self, string source);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Shader Find(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Shader FindBuiltin(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void EnableKeyword(string keyword);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DisableKeyword(string keyword);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int PropertyToID(string name);

        public static extern int globalMaximumLOD
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static void SetGlobalVector(int nameId, Vector4 value)
        {
            INTERNAL_SetGlobalVector(nameId, ref value);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_SetGlobalVector(int nameId, ref Vector4 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetGlobalFloat(int nameId, float value);

        public static void SetGlobalMatrix(int nameId, Matrix4x4 value)
        {
            INTERNAL_SetGlobalMatrix(nameId, ref value);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_SetGlobalMatrix(int nameId, ref Matrix4x4 value);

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

        public extern bool isSupported
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int maximumLOD
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int renderQueue
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }

    public partial class Material
    {
        public Material(Shader shader)
        {
            Internal_CreateWithShader(this, shader);
        }

        public Material(Material source)
        {
            Internal_CreateWithMaterial(this, source);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_CreateWithShader(Material self, Shader shader);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_CreateWithMaterial(Material self, Material source);

        public extern Shader shader
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public void SetColor(int nameId, Color value)
        {
            INTERNAL_SetColor(nameId, ref value);
        }

        public Color GetColor(int nameId)
        {
            Color value;
            INTERNAL_GetColor(nameId, out value);
            return value;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_SetColor(int nameId, ref Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_GetColor(int nameId, out Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetTexture(int nameId, Texture texture);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Texture GetTexture(int nameId);

        public Vector2 GetTextureOffset(string name)
        {
            Vector2 value;
            INTERNAL_GetTextureOffset(name, out value);
            return value;
        }

        public Vector2 GetTextureScale(string name)
        {
            Vector2 value;
            INTERNAL_GetTextureScale(name, out value);
            return value;
        }

        public void SetTextureOffset(string name, Vector2 value)
        {
            INTERNAL_SetTextureOffset(name, ref value);
        }

        public void SetTextureScale(string name, Vector2 value)
        {
            INTERNAL_SetTextureScale(name, ref value);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_GetTextureOffset(string name, out Vector2 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_GetTextureScale(string name, out Vector2 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_SetTextureOffset(string name, ref Vector2 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_SetTextureScale(string name, ref Vector2 value);

        public void SetMatrix(int nameId, Matrix4x4 value)
        {
            INTERNAL_SetMatrix(nameId, ref value);
        }

        public Matrix4x4 GetMatrix(int nameId)
        {
            Matrix4x4 value;
            INTERNAL_GetMatrix(nameId, out value);
            return value;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_SetMatrix(int nameId, ref Matrix4x4 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_GetMatrix(int nameId, out Matrix4x4 value);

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

        public extern int passCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Prepares the pass for immediate drawing; false when it cannot be drawn.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool SetPass(int pass);

        public extern int renderQueue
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

        public extern string[] shaderKeywords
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

        public extern bool isEmpty
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetFloat(int nameId, float value);

        public void SetVector(int nameId, Vector4 value) { INTERNAL_SetVector(nameId, ref value); }
        public void SetColor(int nameId, Color value) { INTERNAL_SetColor(nameId, ref value); }
        public void SetMatrix(int nameId, Matrix4x4 value) { INTERNAL_SetMatrix(nameId, ref value); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void AddFloat(int nameId, float value);

        public void AddVector(int nameId, Vector4 value) { INTERNAL_AddVector(nameId, ref value); }
        public void AddColor(int nameId, Color value) { INTERNAL_AddColor(nameId, ref value); }
        public void AddMatrix(int nameId, Matrix4x4 value) { INTERNAL_AddMatrix(nameId, ref value); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetFloat(int nameId);

        public Vector4 GetVector(int nameId)
        {
            Vector4 value;
            INTERNAL_GetVector(nameId, out value);
            return value;
        }

        public Matrix4x4 GetMatrix(int nameId)
        {
            Matrix4x4 value;
            INTERNAL_GetMatrix(nameId, out value);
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
        extern void INTERNAL_SetVector(int nameId, ref Vector4 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_SetColor(int nameId, ref Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_SetMatrix(int nameId, ref Matrix4x4 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_AddVector(int nameId, ref Vector4 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_AddColor(int nameId, ref Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_AddMatrix(int nameId, ref Matrix4x4 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_GetVector(int nameId, out Vector4 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_GetMatrix(int nameId, out Matrix4x4 value);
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
        public extern void Render(int subsetIndex);
    }

    public static partial class CurrentQualityLevel
    {
        public static extern int pixelLightCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int shadowMode { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int shadowCascades { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern float shadowDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int textureQuality { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int anisotropicMode { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern float lodBias { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int maximumLodLevel { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int particleBudget { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool shaderPassFlag { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // The device's limit; set values are clamped to -1 to 10.
        public static extern int maxBufferedFrames { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern int vSyncCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int antiAliasing { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int boneWeights { [MethodImpl(MethodImplOptions.InternalCall)] get; }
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
