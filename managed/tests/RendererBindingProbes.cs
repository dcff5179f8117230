using System;
using System.Text;
using VireoEngine;

namespace VireoEngineTests
{
    // Reads and sets a renderer's materials, slots, lightmap, probes, static batch and sorting from a script.
    public static class RendererBindingProbes
    {
        static string Ids(Material[] materials)
        {
            StringBuilder text = new StringBuilder();
            for (int i = 0; i < materials.Length; ++i)
            {
                text.Append(i == 0 ? "" : ",").Append(materials[i] == null ? 0 : materials[i].GetId());
            }
            return text.ToString();
        }

        // What a renderer without material slots gives.
        public static string Empty(Renderer renderer)
        {
            return (renderer.SharedMaterial == null) + " " + renderer.SharedMaterials.Length + " " +
                   renderer.Materials.Length;
        }

        // The first slot made by setting the shared material; the list set longer, then shorter with a gap.
        public static string Materials(Renderer renderer, Material first, Material second)
        {
            renderer.SharedMaterial = first;
            string text = renderer.SharedMaterials.Length + " " +
                          (renderer.SharedMaterial.GetId() == first.GetId());
            renderer.SharedMaterials = new Material[] { second, null, first };
            text += " " + Ids(renderer.SharedMaterials);
            renderer.SharedMaterials = new Material[] { null, second };
            text += " " + Ids(renderer.SharedMaterials) + " " + renderer.Materials.Length;
            try
            {
                renderer.SharedMaterials = null;
            }
            catch (NullReferenceException)
            {
                text += " raised";
            }
            return text;
        }

        public static string Subsets(Renderer renderer)
        {
            renderer.SetSubsetIndex(3, 1);
            return renderer.SharedMaterials.Length.ToString();
        }

        // The slot count after naming the slot, or "raised" when the slot is refused.
        public static string SubsetSlot(Renderer renderer, int slot)
        {
            try
            {
                renderer.SetSubsetIndex(slot, 0);
                return renderer.SharedMaterials.Length.ToString();
            }
            catch (IndexOutOfRangeException)
            {
                return "raised";
            }
        }

        // Lightmap scale-offset, probes, anchor, static-batch root and key, sorting.
        public static string Settings(Renderer renderer, Transform anchor)
        {
            Vector4 tiling;
            tiling.X = 2; tiling.Y = 3; tiling.Z = 0.5f; tiling.W = 0.25f;
            renderer.LightmapScaleOffset = tiling;
            renderer.UsesLightProbes = true;
            renderer.LightProbeAnchor = anchor;
            renderer.StaticBatchRoot = anchor;
            renderer.SortingOrder = 70000;
            int wrapped = renderer.SortingOrder;
            renderer.SortingOrder = 40000;
            Vector4 back = renderer.LightmapScaleOffset;
            string text = back.Y + " " + back.W + " " + renderer.UsesLightProbes + " " +
                          (renderer.LightProbeAnchor.GetId() == anchor.GetId()) + " " +
                          (renderer.StaticBatchRoot.GetId() == anchor.GetId()) + " " + wrapped + " " +
                          renderer.SortingOrder + " " + renderer.SortingLayerId + " [" + renderer.SortingLayerName + "]";
            renderer.LightProbeAnchor = null;
            return text + " " + (renderer.LightProbeAnchor == null);
        }

        public static string Placement(Renderer renderer)
        {
            Matrix4x4 full = renderer.LocalToWorldMatrix;
            Matrix4x4 cached = renderer.LocalToWorldMatrixCached;
            Bounds bounds = renderer.Bounds;
            return full.M03 + " " + full.M13 + " " + cached.M23 + " " + bounds.Center.X + " " + bounds.Extents.Y +
                   " " + renderer.IsStaticallyBatched + " " + (renderer.StaticBatchKey != 0);
        }
    }
}
