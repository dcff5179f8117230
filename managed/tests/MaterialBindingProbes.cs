using System;
using VireoEngine;

namespace VireoEngineTests
{
    // Text assets, shaders, materials, property blocks, the renderer's block and immediate draw, and the
    // quality getters as scripts use them.
    public static class MaterialBindingProbes
    {
        static string Raises(Action call)
        {
            try
            {
                call();
                return "none";
            }
            catch (NullReferenceException)
            {
                return "raised";
            }
        }

        public static string Text(TextAsset asset)
        {
            return "[" + asset.Text + "] " + asset.Bytes.Length + " " + asset.Bytes[1];
        }

        // Set, add, find by shape, empty, release twice, calls after release.
        public static string Block()
        {
            int gloss = Shader.NameIdOf("_Gloss");
            int tint = Shader.NameIdOf("_Tint");
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            string text = block.IsEmpty.ToString();
            block.SetFloat(gloss, 0.25f);
            block.SetFloat(gloss, 0.5f);
            Vector4 v; v.X = 1; v.Y = 2; v.Z = 3; v.W = 4;
            block.SetVector(gloss, v); // another shape: refused
            block.AddVector(tint, v);
            Matrix4x4 identity = block.GetMatrix(gloss);
            text += " " + block.IsEmpty + " " + block.GetFloat(gloss) + " " + block.GetVector(tint).W + " " +
                    block.GetFloat(tint) + " " + identity.M00 + identity.M11 + identity.M01;
            block.Clear();
            text += " " + block.IsEmpty + " " + block.GetVector(tint).W;
            block.Release();
            block.Release();
            text += " " + Raises(() => block.SetFloat(gloss, 1)) + " " + Raises(() => block.Clear());
            return text;
        }

        // The renderer keeps a copy of the block, gives it back, and clears it for null.
        public static string RendererBlock(Renderer renderer)
        {
            int gloss = Shader.NameIdOf("_Gloss");
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            block.SetFloat(gloss, 2);
            renderer.SetPropertyBlock(block);
            block.SetFloat(gloss, 3);
            MaterialPropertyBlock back = new MaterialPropertyBlock();
            renderer.GetPropertyBlock(back);
            string text = back.GetFloat(gloss).ToString();
            renderer.SetPropertyBlock(null);
            renderer.GetPropertyBlock(back);
            text += " " + back.IsEmpty;
            MaterialPropertyBlock released = new MaterialPropertyBlock();
            released.Release();
            return text + " " + Raises(() => renderer.GetPropertyBlock(released)) + " " +
                   Raises(() => renderer.GetPropertyBlock(null));
        }

        // A material's values, keywords, queue and passes.
        public static string Material(Material material)
        {
            int tint = Shader.NameIdOf("_Tint");
            int scale = Shader.NameIdOf("_Scale");
            Color c; c.R = 0.5f; c.G = 0.25f; c.B = 1; c.A = 1;
            material.SetColor(tint, c);
            material.SetFloat(scale, 3);
            Matrix4x4 m = material.GetMatrix(Shader.NameIdOf("_Missing"));
            Vector2 offset = material.GetTextureOffset("_Missing");
            Vector2 tiling = material.GetTextureScale("_Missing");
            string text = material.GetColor(tint).G + " " + material.GetFloat(scale) + " " + material.HasProperty(tint) +
                          " " + material.HasProperty(Shader.NameIdOf("_Missing")) + " " + m.M00 + m.M33 + m.M10 +
                          " " + offset.X + offset.Y + " " + tiling.X + tiling.Y;
            material.EnableKeyword("PROBE_ONE");
            material.EnableKeyword("PROBE_TWO");
            material.DisableKeyword("PROBE_ONE");
            text += " " + string.Join(",", material.ShaderKeywords);
            material.ShaderKeywords = new string[] { "PROBE_THREE", "PROBE_FOUR" };
            text += " " + string.Join(",", material.ShaderKeywords);
            material.RenderQueue = 2450;
            text += " " + material.RenderQueue + " " + material.PassCount + " " + material.SetPass(material.PassCount) +
                    " " + material.SetPass(0) + " " + (material.Shader != null) + " " + material.GetTag("Probe", false, "none");
            return text;
        }

        // A copy keeps the values; Lerp blends two materials' values into a third.
        public static string Copies(Material a, Material b)
        {
            int scale = Shader.NameIdOf("_Scale");
            a.SetFloat(scale, 2);
            b.SetFloat(scale, 4);
            Material copy = new Material(a);
            Material made = new Material(a.Shader);
            made.Lerp(a, b, 0.25f);
            float clamped;
            made.Lerp(a, b, 7);
            clamped = made.GetFloat(scale);
            made.Lerp(a, b, 0.25f);
            return copy.GetFloat(scale) + " " + made.GetFloat(scale) + " " + clamped + " " +
                   Raises(() => made.Lerp(null, b, 0.5f));
        }

        // Global keywords, level of detail and properties; a shader made from source.
        public static string Globals(string source)
        {
            Shader.EnableKeyword("PROBE_GLOBAL");
            Shader.DisableKeyword("PROBE_GLOBAL");
            Shader.GlobalMaximumLod = 300;
            int lod = Shader.GlobalMaximumLod;
            Shader.SetGlobalFloat(Shader.NameIdOf("_GlobalProbe"), 0.75f);
            Vector4 v; v.X = 1; v.Y = 2; v.Z = 3; v.W = 4;
            Shader.SetGlobalVector(Shader.NameIdOf("_GlobalVector"), v);
            Shader shader = new Shader(source);
            shader.MaximumLod = 200;
            return lod + " " + shader.IsSupported + " " + shader.RenderQueue + " " + shader.MaximumLod + " " +
                   (Shader.Find("No/Such/Shader") == null);
        }

        // Texture coordinate modes and matrix properties of a global texture, null names refused; buffer
        // properties of the material and the global sheet (a null buffer stores 0).
        public static string TexturesAndBuffers(Material material, int count)
        {
            Shader.SetGlobalTexture(Shader.NameIdOf("_GlobalTex"), null);
            Shader.SetGlobalTextureCoordinateMode("_GlobalTex", 3);
            Shader.SetGlobalTextureCoordinateMode("_NoSuchGlobalTex", 2);
            Shader.SetGlobalTextureMatrixProperty("_GlobalTex", "_GlobalTexMatrix");
            Shader.SetGlobalTextureMatrixProperty(null, "_GlobalTexMatrix");
            Shader.SetGlobalTextureMatrixProperty("_GlobalTex", null);
            GpuElementBuffer buffer = new GpuElementBuffer(count, 16);
            bool own = material.SetBuffer("_Elements", buffer);
            bool global = Shader.SetGlobalBuffer("_GlobalElements", null);
            buffer.Release();
            return own + " " + global;
        }

        // A global texture set again from a script: null leaves no texture.
        public static string GlobalTexture(int nameId)
        {
            Shader.SetGlobalTexture(nameId, null);
            return "set";
        }

        public static string SetPass(Material material)
        {
            return material.SetPass(0).ToString();
        }

        // Draws the renderer now with the pass set last (refused before any).
        public static string Render(Renderer renderer)
        {
            renderer.DrawNow(0);
            return "drawn";
        }

        public static string Quality()
        {
            CurrentQualityLevel.MaxBufferedFrames = -5;
            CurrentQualityLevel.MaxBufferedFrames = 11;
            return CurrentQualityLevel.PixelLightCount + " " + CurrentQualityLevel.ShadowCascades + " " +
                   CurrentQualityLevel.LodBias + " " + CurrentQualityLevel.BoneWeights + " " +
                   CurrentQualityLevel.ShaderPassFlag;
        }

        // Indirect procedural draws and random-write buffers: a null argument buffer is reported and
        // draws nothing; a null or released random-write buffer raises.
        public static string DrawingRows()
        {
            GpuElementBuffer buffer = new GpuElementBuffer(8, 4);
            Drawing.DrawProceduralIndirect(MeshTopology.Points, null, 0);
            Drawing.DrawProceduralIndirect(MeshTopology.Points, buffer, 16);
            string nullRaised = Raises(() => Drawing.SetRandomWriteBuffer(1, null));
            Drawing.SetRandomWriteBuffer(2, buffer);
            buffer.Release();
            string releasedRaised = Raises(() => Drawing.SetRandomWriteBuffer(3, buffer));
            return nullRaised + " " + releasedRaised;
        }

        public static string WarmUp()
        {
            Shader.WarmUpAll();
            return "warmed";
        }

        // The processor mode before and after it is set to half, with a stop between.
        public static string Procedural()
        {
            string before = ProceduralTextures.ProcessorMode.ToString();
            ProceduralTextures.ProcessorMode = ProceduralProcessorMode.Half;
            ProceduralTextures.StopGeneration();
            return before + " " + ProceduralTextures.ProcessorMode;
        }
    }
}
