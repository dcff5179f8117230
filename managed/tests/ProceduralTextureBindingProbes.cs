using System;
using System.Globalization;
using VireoEngine;

namespace VireoEngineTests
{
    // Procedural materials and their output textures as scripts use them.
    public static class ProceduralTextureBindingProbes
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

        static string F(float value)
        {
            return value.ToString("R", CultureInfo.InvariantCulture);
        }

        // Floats, enumerations (an index equal to the entry count and a name that is no enumeration),
        // vectors, bools, marks, the pass index and the loading switch.
        public static string Values(ProceduralMaterial material)
        {
            material.SetInputFloat("level", 0.5f);
            string text = F(material.GetInputFloat("level"));
            material.SetInputEnum("mode", 1);
            material.SetInputEnum("mode", 2);
            text += " " + material.GetInputEnum("mode") + " " + material.GetInputEnum("level");
            material.SetInputVector("tint", new Vector4 { X = 1.0f, Y = 0.5f, Z = 0.25f, W = 0.125f });
            Vector4 tint = material.GetInputVector("tint");
            text += " " + F(tint.X) + "," + F(tint.Y) + "," + F(tint.Z) + "," + F(tint.W);
            material.SetInputBool("on", true);
            text += " " + material.GetInputBool("on") + " " + material.HasInput("on") + " " + material.HasInput("off");
            material.SetInputMarked("level", true);
            text += " " + material.IsInputMarked("level");
            material.ClearMarksAndRegenerate();
            text += " " + material.IsInputMarked("level");
            material.SetTargetQuality(1);
            text += " " + material.PassIndex;
            material.LinksWhileLoading = true;
            text += " " + material.LinksWhileLoading;
            material.AnimationRate = 7;
            material.KeepsReadablePixels = true;
            text += " " + material.AnimationRate + " " + material.KeepsReadablePixels;
            return text;
        }

        // An image input takes a texture and gives it back; null clears it.
        public static string Image(ProceduralMaterial material, Texture2D texture)
        {
            material.SetInputTexture("image", texture);
            string text = ReferenceEquals(material.GetInputTexture("image"), texture).ToString();
            material.SetInputTexture("image", null);
            return text + " " + (material.GetInputTexture("image") == null);
        }

        // The text of the inputs restores a value changed after it was taken.
        public static string Text(ProceduralMaterial material)
        {
            string saved = material.GetInputsAsText();
            material.SetInputFloat("level", 0.875f);
            string changed = F(material.GetInputFloat("level"));
            material.SetInputsFromText(saved);
            return changed + " " + F(material.GetInputFloat("level"));
        }

        // The output textures, one found by name, and what it says of itself.
        public static string Outputs(ProceduralMaterial material)
        {
            Texture[] outputs = material.GetOutputTextures();
            ProceduralTexture found = material.FindOutputTexture("Albedo") as ProceduralTexture;
            if (found == null)
            {
                return outputs.Length + " none";
            }
            return outputs.Length + " " + ReferenceEquals(outputs[1], found) + " " + found.OutputId + " " +
                   ReferenceEquals(found.Material, material) + " " + found.HasAlpha + " " + found.IsGenerated + " " +
                   (material.FindOutputTexture("Missing") == null);
        }

        public static string Describe(ProceduralMaterial material)
        {
            string text = "";
            foreach (ProceduralInputInfo input in material.DescribeInputs())
            {
                text += "[" + input.Name + "|" + input.Label + "|" + input.Group + "|" + input.Kind + "|" + input.Clamped +
                        "|" + F(input.Minimum) + "|" + F(input.Maximum) + "|" + F(input.Step) + "|" +
                        string.Join(",", input.EnumLabels) + "|" + string.Join(",", input.Options) + "]";
            }
            return text;
        }

        public static string Busy(ProceduralMaterial material)
        {
            return material.IsBusy + " " + material.IsCached;
        }

        // A float set on a linked material and rebuilt: the worker hands it to the runtime.
        public static string SetAndRebuild(ProceduralMaterial material)
        {
            material.SetInputFloat("level", 0.75f);
            material.Rebuild();
            return "rebuilt";
        }

        // Zero columns and five rows make five pixels; one pixel inside the copy is the copy's.
        public static string Pixels(ProceduralTexture texture)
        {
            Color32[] column = texture.GetPixels32(0, 0, 0, 5);
            Color32 one = texture.GetPixels32(3, 2, 1, 1)[0];
            return column.Length + " " + one.R + " " + one.G + " " + one.B + " " + one.A;
        }

        public static string NullReceivers()
        {
            ProceduralMaterial material = null;
            ProceduralTexture texture = null;
            return Raises(() => material.HasInput("level")) + " " + Raises(() => material.Rebuild()) + " " +
                   Raises(() => texture.GetPixels32(0, 0, 1, 1));
        }
    }
}
