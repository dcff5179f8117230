using System;
using System.Text;
using VireoEngine;

namespace VireoEngineTests
{
    // Sets and reads a skinned renderer's bones, settings and weights, and a detail level group's levels,
    // from a script.
    public static class SkinningRendererBindingProbes
    {
        static string Ids(Transform[] bones)
        {
            StringBuilder text = new StringBuilder();
            for (int i = 0; i < bones.Length; ++i)
            {
                text.Append(i == 0 ? "" : ",").Append(bones[i] == null ? 0 : bones[i].GetId());
            }
            return text.ToString();
        }

        // "bones-before | bones-after-null | root-is-second quality offscreen bounds.extents.x weight(-1)".
        public static string Bones(SkinningRenderer renderer, Transform first, Transform second)
        {
            renderer.Bones = new Transform[] { first, null, second };
            string text = Ids(renderer.Bones);
            renderer.RootBone = second;
            renderer.Quality = 2;
            renderer.UpdatesWhenOffscreen = false;
            Bounds box;
            box.Center = new Vector3();
            box.Extents = new Vector3();
            box.Extents.X = 2.5f;
            renderer.LocalBounds = box;
            text += " " + (renderer.RootBone.GetId() == second.GetId()) + " " + renderer.Quality +
                    " " + renderer.UpdatesWhenOffscreen + " " + renderer.LocalBounds.Extents.X + " " +
                    renderer.GetBlendShapeWeight(-1);
            renderer.Bones = null;
            return text + " " + renderer.Bones.Length;
        }

        // Baking into a null mesh raises.
        public static string BakeIntoNull(SkinningRenderer renderer)
        {
            try
            {
                renderer.BakeMesh(null);
            }
            catch (NullReferenceException)
            {
                return "raised";
            }
            return "returned";
        }

        // Two levels set, then a refused list: "count size-before enabled".
        public static string Levels(DetailLevelGroup group, Renderer near, Renderer far)
        {
            group.SetLevels(new DetailLevel[] { new DetailLevel(1.5f, new Renderer[] { near }),
                                                new DetailLevel(0.2f, new Renderer[] { far, null }) });
            string text = group.LevelCount.ToString();
            group.SetLevels(new DetailLevel[] { new DetailLevel(0.5f, null), new DetailLevel(0.5f, null) });
            text += " " + group.LevelCount;
            group.Enabled = false;
            group.ForceLevel(-1);
            group.Size = 3.0f;
            return text + " " + group.Enabled + " " + group.Size;
        }

        // The set's values from a script, then its sprite set cleared: "same-asset brightness fade g a cleared".
        public static string SpriteSet(ProjectedSpriteSet set, SpriteSetAsset asset)
        {
            set.SpriteSet = asset;
            string text = (set.SpriteSet.GetId() == asset.GetId()).ToString();
            set.Brightness = 2.5f;
            set.FadeSpeed = 0.25f;
            Color color;
            color.R = 0.5f;
            color.G = 0.75f;
            color.B = 1.0f;
            color.A = 0.125f;
            set.Color = color;
            text += " " + set.Brightness + " " + set.FadeSpeed + " " + set.Color.G + " " + set.Color.A;
            set.SpriteSet = null;
            return text + " " + (set.SpriteSet == null);
        }
    }
}
