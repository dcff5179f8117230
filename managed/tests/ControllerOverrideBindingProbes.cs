using System;
using VireoEngine;

namespace VireoEngineTests
{
    // Builds a clip override controller from a script and reads its clips back.
    public static class ControllerOverrideBindingProbe
    {
        static int Same(object a, object b)
        {
            return object.ReferenceEquals(a, b) ? 1 : 0;
        }

        static string Names(AnimationClip[] clips, AnimationClip[] known, string[] names)
        {
            string text = clips.Length.ToString();
            foreach (AnimationClip clip in clips)
            {
                string name = "?";
                for (int i = 0; i < known.Length; ++i)
                {
                    if (object.ReferenceEquals(clip, known[i]))
                    {
                        name = names[i];
                    }
                }
                text += "," + name;
            }
            return text;
        }

        // "noController sameController runReplaced walkWithout walkReplaced originals overrides".
        public static string Run(AnimationControllerBase controller, AnimationClip walk, AnimationClip run,
                                 AnimationClip jump, AnimationClip sprint)
        {
            ClipOverrideController overrides = new ClipOverrideController();
            string text = Same(overrides.Controller, null).ToString();
            overrides.Controller = controller;
            text += " " + Same(overrides.Controller, controller);
            overrides.SetClipByName("run", sprint);
            overrides.SetClipByName("swim", walk);
            text += " " + Same(overrides.GetClipByName("run", false), sprint);
            text += " " + Same(overrides.GetClipByName("walk", true), null);
            overrides.SetClip(walk, run);
            text += " " + Same(overrides.GetClip(walk, false), run);
            AnimationClip[] known = { walk, run, jump, sprint };
            string[] names = { "walk", "run", "jump", "sprint" };
            text += " " + Names(overrides.OriginalClips, known, names);
            text += " " + Names(overrides.OverrideClips, known, names);
            return text;
        }

        // Tries to make override controllers play themselves, directly and through each other, then
        // builds a proper chain: "selfRefused secondOnFirst mutualRefused firstOnController".
        public static string Loop(AnimationControllerBase controller)
        {
            ClipOverrideController first = new ClipOverrideController();
            first.Controller = first;
            string text = Same(first.Controller, null).ToString();
            ClipOverrideController second = new ClipOverrideController();
            second.Controller = first;
            text += " " + Same(second.Controller, first);
            first.Controller = second;
            text += " " + Same(first.Controller, null);
            first.Controller = controller;
            text += " " + Same(first.Controller, controller);
            return text;
        }
    }
}
