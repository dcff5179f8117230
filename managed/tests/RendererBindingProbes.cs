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
                text.Append(i == 0 ? "" : ",").Append(materials[i] == null ? 0 : materials[i].GetInstanceID());
            }
            return text.ToString();
        }

        // What a renderer without material slots gives.
        public static string Empty(Renderer renderer)
        {
            return (renderer.sharedMaterial == null) + " " + renderer.sharedMaterials.Length + " " +
                   renderer.materials.Length;
        }

        // The first slot made by setting the shared material; the list set longer, then shorter with a gap.
        public static string Materials(Renderer renderer, Material first, Material second)
        {
            renderer.sharedMaterial = first;
            string text = renderer.sharedMaterials.Length + " " +
                          (renderer.sharedMaterial.GetInstanceID() == first.GetInstanceID());
            renderer.sharedMaterials = new Material[] { second, null, first };
            text += " " + Ids(renderer.sharedMaterials);
            renderer.sharedMaterials = new Material[] { null, second };
            text += " " + Ids(renderer.sharedMaterials) + " " + renderer.materials.Length;
            try
            {
                renderer.sharedMaterials = null;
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
            return renderer.sharedMaterials.Length.ToString();
        }

        // Lightmap scale-offset, probes, anchor, static-batch root and key, sorting.
        public static string Settings(Renderer renderer, Transform anchor)
        {
            Vector4 tiling;
            tiling.x = 2; tiling.y = 3; tiling.z = 0.5f; tiling.w = 0.25f;
            renderer.lightmapTilingOffset = tiling;
            renderer.useLightProbes = true;
            renderer.lightProbeAnchor = anchor;
            renderer.staticBatchRoot = anchor;
            renderer.sortingOrder = 70000;
            int wrapped = renderer.sortingOrder;
            renderer.sortingOrder = 40000;
            Vector4 back = renderer.lightmapTilingOffset;
            string text = back.y + " " + back.w + " " + renderer.useLightProbes + " " +
                          (renderer.lightProbeAnchor.GetInstanceID() == anchor.GetInstanceID()) + " " +
                          (renderer.staticBatchRoot.GetInstanceID() == anchor.GetInstanceID()) + " " + wrapped + " " +
                          renderer.sortingOrder + " " + renderer.sortingLayerID + " [" + renderer.sortingLayerName + "]";
            renderer.lightProbeAnchor = null;
            return text + " " + (renderer.lightProbeAnchor == null);
        }

        public static string Placement(Renderer renderer)
        {
            Matrix4x4 full = renderer.localToWorldMatrix;
            Matrix4x4 cached = renderer.localToWorldMatrixCached;
            Bounds bounds = renderer.bounds;
            return full.m03 + " " + full.m13 + " " + cached.m23 + " " + bounds.center.x + " " + bounds.extents.y +
                   " " + renderer.isPartOfStaticBatch + " " + (renderer.staticBatchKey != 0);
        }
    }
}
