using System.Runtime.CompilerServices;

namespace VireoEngine
{
    public partial class Material
    {
        // Procedural materials are made by the engine only.
        internal Material() { }
    }

    // One input of a procedural material's graph as its description gives it.
    public sealed class ProceduralInputInfo
    {
        public string Name;
        public string Label;
        public string Group;
        public int Kind;
        public bool Clamped;
        public float Minimum;
        public float Maximum;
        public float Step;
        public string[] EnumLabels;
        public string[] Options;
    }

    // A material whose textures are generated from the graph of a procedural package.
    public sealed class ProceduralMaterial : Material
    {
        ProceduralMaterial() { }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool HasInput(string name);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool GetInputBool(string name);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetInputBool(string name, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetInputFloat(string name);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetInputFloat(string name, float value);

        public Vector4 GetInputVector(string name)
        {
            Vector4 value;
            GetInputVectorByRef(name, out value);
            return value;
        }
        public void SetInputVector(string name, Vector4 value) { SetInputVectorByRef(name, ref value); }
        public Color GetInputColor(string name)
        {
            Vector4 value;
            GetInputColorByRef(name, out value);
            return new Color { R = value.X, G = value.Y, B = value.Z, A = value.W };
        }
        public void SetInputColor(string name, Color value)
        {
            Vector4 vector = new Vector4 { X = value.R, Y = value.G, Z = value.B, W = value.A };
            SetInputColorByRef(name, ref vector);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetInputVectorByRef(string name, out Vector4 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetInputVectorByRef(string name, ref Vector4 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetInputColorByRef(string name, out Vector4 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetInputColorByRef(string name, ref Vector4 value);

        // The index of the entry whose value the input holds; -1 when none does.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetInputEnum(string name);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetInputEnum(string name, int index);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Texture2D GetInputTexture(string name);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetInputTexture(string name, Texture2D texture);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool IsInputMarked(string name);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetInputMarked(string name, bool marked);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ClearMarksAndRegenerate();

        public extern int PassIndex { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetTargetQuality(int quality);
        public extern int AnimationRate { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Rebuild();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RebuildNow();
        public extern bool IsBusy { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool IsCached { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool LinksWhileLoading { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern string GetInputsAsText();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetInputsFromText(string text);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Texture[] GetOutputTextures();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Texture FindOutputTexture(string name);
        public extern bool KeepsReadablePixels { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // Every input of the graph, described.
        public ProceduralInputInfo[] DescribeInputs()
        {
            object[] entries = DescribeInputsNative();
            ProceduralInputInfo[] inputs = new ProceduralInputInfo[entries.Length / 6];
            for (int i = 0; i < inputs.Length; ++i)
            {
                float[] numbers = (float[])entries[i * 6 + 3];
                inputs[i] = new ProceduralInputInfo
                {
                    Name = (string)entries[i * 6],
                    Label = (string)entries[i * 6 + 1],
                    Group = (string)entries[i * 6 + 2],
                    Kind = (int)numbers[0],
                    Clamped = numbers[1] != 0.0f,
                    Minimum = numbers[2],
                    Maximum = numbers[3],
                    Step = numbers[4],
                    EnumLabels = (string[])entries[i * 6 + 4],
                    Options = (string[])entries[i * 6 + 5],
                };
            }
            return inputs;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern object[] DescribeInputsNative();
    }

    // One output texture of a procedural material.
    public sealed class ProceduralTexture : Texture
    {
        ProceduralTexture() { }

        public extern int OutputId { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern ProceduralMaterial Material { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool HasAlpha { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool IsGenerated { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // The rectangle of the readable copy; only the part inside the copy is filled.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color32[] GetPixels32(int x, int y, int width, int height);
    }
}
