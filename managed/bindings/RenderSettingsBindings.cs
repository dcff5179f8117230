using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    public enum PointerDrawing
    {
        // The texture becomes a system cursor.
        BySystem = 0,
        // The engine draws the texture over each frame.
        ByEngine = 1
    }

    // The mouse cursor: a texture with its hot spot (in the texture's pixels from its top-left corner), or
    // null for the project's default cursor.
    public static class MousePointer
    {
        public static void SetImage(Texture2D texture, Vector2 hotSpot, PointerDrawing drawing)
        {
            SetImageByRef(texture, ref hotSpot, drawing);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetImageByRef(Texture2D texture, ref Vector2 hotSpot, PointerDrawing drawing);
    }

    // The scene's fog, ambient light and the values light halos and flares use.
    public static partial class SceneRenderSettings
    {
        public static extern bool FogEnabled { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // 1 linear, 2 exponential, 3 exponential squared.
        public static extern int FogMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static Color FogColor
        {
            get { Color value; ReadFogColorByRef(out value); return value; }
            set { WriteFogColorByRef(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ReadFogColorByRef(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void WriteFogColorByRef(ref Color value);
        public static extern float FogDensity { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float FogStartDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float FogEndDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static Color AmbientColor
        {
            get { Color value; ReadAmbientColorByRef(out value); return value; }
            set { WriteAmbientColorByRef(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ReadAmbientColorByRef(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void WriteAmbientColorByRef(ref Color value);
        public static extern float HaloStrength { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float FlareStrength { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float FlareFadeSpeed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public static partial class CurrentQualityLevel
    {
        // Levels past the list select its ends; the index is kept in the per-user settings.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetQualityLevel();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetQualityLevel(int level, bool applyExpensiveChanges);
        public static extern int CurrentLevel { [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void IncreaseLevel(bool applyExpensiveChanges);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DecreaseLevel(bool applyExpensiveChanges);
        // 0 or 1; returns the stored value.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int SetShadowMode(int value);
        // 1, 2 or 4 (3 becomes 2); returns the stored value.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int SetShadowCascades(int value);
        // A negative distance is stored as 0.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetShadowDistance(float value);
        // These re-apply the level's texture and detail settings when the value changes.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetTextureQuality(int value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetAnisotropicMode(int value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetLodBias(float value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetMaximumLodLevel(int value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetParticleBudget(int value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetBoneWeights(int value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetShaderPassFlag(bool value);
        // These set the screen mode again when the value changes.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetVSyncCount(int value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetAntiAliasing(int value);
        // 0 gamma, 1 linear: the project's wish, and what the device can honour.
        public static extern int DesiredColorSpace { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int ActiveColorSpace { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    public static partial class Drawing
    {
        // Draws vertexCount vertices that the current pass generates, instanceCount times. Two or more
        // instances on a device without instancing are reported and draw nothing.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DrawProcedural(MeshTopology topology, int vertexCount, int instanceCount);

        // The active render target's colour and depth surfaces; both zero while the screen is the target.
        public static RenderBufferRecord ActiveColorBuffer
        {
            get { RenderBufferRecord value; GetActiveColorBufferByRef(out value); return value; }
        }
        public static RenderBufferRecord ActiveDepthBuffer
        {
            get { RenderBufferRecord value; GetActiveDepthBufferByRef(out value); return value; }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetActiveColorBufferByRef(out RenderBufferRecord value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetActiveDepthBufferByRef(out RenderBufferRecord value);
        // The kind of renderer the graphics device is (0 without a device).
        public static extern int DeviceRendererKind { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    public static partial class LightmapTable
    {
        // 0 to 3; other values raise ArgumentException.
        public static extern int Mode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern int SecondMode { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern LightProbeSet LightProbes { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}
