using System;
using System.Globalization;
using VireoEngine;

namespace VireoEngineTests
{
    // The script of the older animation component's binding tests: it plays, cross-fades, queues and
    // inspects clips through a SimpleAnimation, and records the animation events that reach it.
    public class AnimationDriverScript : ScriptComponent
    {
        public static string log = "";
        static AnimationState kept;
        // When set, the next event removes the clip of the state that fired it from this component.
        static SimpleAnimation removeOnEvent;

        public static void Reset()
        {
            log = "";
            kept = null;
            removeOnEvent = null;
        }

        public static string Log()
        {
            return log;
        }

        static string Number(float value)
        {
            return value.ToString("0.###", CultureInfo.InvariantCulture);
        }

        // One step of the test's script, by name; the answer describes what the step saw.
        public static string Drive(SimpleAnimation animation, string step)
        {
            const string rangeStep = "add frames 0 to 15 at rate ";
            if (step.StartsWith(rangeStep))
            {
                // Frames 0 to 15 of walk, with walk's sample rate set first; the answer is the clip count.
                AnimationClip clip = animation["walk"].Clip;
                clip.SampleRate = float.Parse(step.Substring(rangeStep.Length), CultureInfo.InvariantCulture);
                animation.AddClip(clip, "walk part", 0, 15, false);
                return animation.GetClipCount().ToString(CultureInfo.InvariantCulture);
            }
            switch (step)
            {
                case "play":
                    return animation.Play("walk") + " " + animation.IsPlayingState("walk");
                case "crossfade":
                    animation.CrossFade("wave", 0.5f);
                    return animation.IsPlayingState("wave").ToString();
                case "states":
                {
                    string text = animation.GetStateCount().ToString(CultureInfo.InvariantCulture);
                    for (int i = 0; i < animation.GetStateCount(); ++i)
                    {
                        AnimationState state = animation.GetStateAt(i);
                        text += " " + state.Name + ":" + Number(state.Weight) + ":" + state.Enabled + ":" +
                                Number(state.Length);
                    }
                    return text;
                }
                case "queue":
                {
                    AnimationState copy = animation.PlayQueued("walk", QueueMode.CompleteOthers, PlayMode.StopSameLayer);
                    return copy != null ? copy.Name : "null";
                }
                case "unknown":
                    return animation.Play("fly") + " " + (animation.PlayQueued("fly", QueueMode.CompleteOthers,
                                                                                PlayMode.StopSameLayer) == null);
                case "range":
                    try
                    {
                        animation.GetStateAt(animation.GetStateCount());
                        return "no exception";
                    }
                    catch (EngineException)
                    {
                        return "EngineException";
                    }
                case "remove on event":
                    removeOnEvent = animation;
                    return "armed";
                case "keep":
                    kept = animation["wave"];
                    return kept.Name;
                case "kept":
                    try
                    {
                        return Number(kept.Weight);
                    }
                    catch (NullReferenceException)
                    {
                        return "NullReferenceException";
                    }
                case "normalized":
                {
                    AnimationState wave = animation["wave"];
                    wave.NormalizedTime = 0.5f;
                    wave.Layer = 2;
                    return Number(wave.Time) + " " + wave.Layer + " " + animation.CullingType;
                }
            }
            return "unknown step";
        }

        void OnStep(AnimationEvent animationEvent)
        {
            AnimationState state = animationEvent.AnimationState;
            log += "step " + (state != null ? state.Name : "none") + " " + Number(animationEvent.FloatParameter) + ";";
            if (removeOnEvent != null && state != null)
            {
                // The firing state is being advanced: the component must keep it alive until its walk ends.
                removeOnEvent.RemoveClip(state.Clip);
                string still;
                try
                {
                    still = state.Name + " " + state.Enabled;
                }
                catch (NullReferenceException)
                {
                    still = "freed";
                }
                log += "removed " + removeOnEvent.GetClipCount() + " " + still + ";";
                removeOnEvent = null;
            }
        }
    }

    // Hears the events of a clip played by the older animation component and logs their labels (the string
    // parameter); on the event of one label it may pause, rewind or reverse the state that fired it, or add
    // an event labelled "n" to its clip at or before its own time, once; or add an event of its own label at
    // its own time each time it runs.
    public class AnimationEventCursorScript : ScriptComponent
    {
        static string log = "";
        static string actionLabel = "";
        static string action = "";

        public static void Reset()
        {
            log = "";
            actionLabel = "";
            action = "";
        }

        public static string Log()
        {
            return log;
        }

        public static void ActOn(string label, string what)
        {
            actionLabel = label;
            action = what;
        }

        void OnMark(AnimationEvent animationEvent)
        {
            log += animationEvent.StringParameter + ";";
            if (animationEvent.StringParameter != actionLabel)
            {
                return;
            }
            AnimationState state = animationEvent.AnimationState;
            if (action == "keep adding")
            {
                AddMark(state, animationEvent.Time, animationEvent.StringParameter);
                return;
            }
            actionLabel = "";
            if (action == "add here")
            {
                AddMark(state, animationEvent.Time, "n");
            }
            else if (action == "add earlier")
            {
                AddMark(state, animationEvent.Time - 0.25f, "n");
            }
            if (action == "pause")
            {
                state.Speed = 0.0f;
            }
            else if (action == "rewind")
            {
                state.Time = 0.1f;
            }
            else if (action == "reverse")
            {
                state.Speed = -state.Speed;
            }
        }

        static void AddMark(AnimationState state, float time, string label)
        {
            AnimationEvent added = new AnimationEvent();
            added.Time = time;
            added.FunctionName = "OnMark";
            added.StringParameter = label;
            state.Clip.AddEvent(added);
        }
    }
}
