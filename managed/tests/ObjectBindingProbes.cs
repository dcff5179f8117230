using System;
using System.Collections;
using System.Collections.Generic;
using VireoEngine;

namespace VireoEngineTests
{
    // Drives the engine object and script behaviour calls from a script: each probe returns what the call
    // gave, or "!" and the type name of the exception it raised, with ":" and the message when there is one.
    public static class ObjectBindingProbe
    {
        public static VireoEngine.Object lastCopy;

        public static string Caught(Exception e)
        {
            return "!" + e.GetType().Name + (string.IsNullOrEmpty(e.Message) ? "" : ":" + e.Message);
        }

        static string Flag(bool value)
        {
            return value ? "1" : "0";
        }

        // "<==><!=><Equals><bool first><bool second>", each 1 or 0; Equals is asked of the first non-null side.
        public static string Compare(VireoEngine.Object first, VireoEngine.Object second)
        {
            bool equals = (object)first != null ? first.Equals(second) : (object)second == null || second.Equals(first);
            bool firstExists = first;
            bool secondExists = second;
            return Flag(first == second) + Flag(first != second) + Flag(equals) + Flag(firstExists) + Flag(secondExists);
        }

        // Equals is false for anything that is not an engine object, even for a destroyed one.
        public static bool EqualsText(VireoEngine.Object target)
        {
            return target.Equals("text");
        }

        public static string Call(VireoEngine.Object target, string operation, string text, float value)
        {
            try
            {
                switch (operation)
                {
                    case "Destroy":
                        VireoEngine.Object.Destroy(target, value);
                        return "done";
                    case "DestroyNoDelay":
                        VireoEngine.Object.Destroy(target);
                        return "done";
                    case "DestroyImmediate":
                        VireoEngine.Object.DestroyNow(target, value != 0.0f);
                        return "done";
                    case "ToString":
                        return target.ToString();
                    case "Instantiate":
                        lastCopy = VireoEngine.Object.Clone(target);
                        return (object)lastCopy == null ? "null" : "copy";
                    case "InstantiateAt":
                        lastCopy = VireoEngine.Object.Clone(target, new Vector3 { X = 1.0f, Y = 2.0f, Z = 3.0f },
                                                                  new Quaternion { X = 0.0f, Y = 1.0f, Z = 0.0f, W = 0.0f });
                        return (object)lastCopy == null ? "null" : "copy";
                    case "GetName":
                        return target.Name;
                    case "SetName":
                        target.Name = text;
                        return "done";
                    case "GetHideFlags":
                        return target.PersistenceFlags.ToString();
                    case "SetHideFlags":
                        target.PersistenceFlags = (int)value;
                        return "done";
                }
                return "unknown operation";
            }
            catch (Exception e)
            {
                return Caught(e);
            }
        }

        public static VireoEngine.Object LastCopy()
        {
            return lastCopy;
        }
    }

    // A script whose methods record their calls as "<method>[:<label>]<step>;".
    public class BehaviourProbeScript : ScriptComponent
    {
        public static string log = "";
        public static List<Coroutine> handles = new List<Coroutine>();

        void Tick()
        {
            log += "Tick;";
        }

        void Tock()
        {
            log += "Tock;";
        }

        IEnumerator Steps(string label)
        {
            log += label + "0;";
            yield return null;
            log += label + "1;";
            yield return null;
            log += label + "2;";
        }

        IEnumerator WaitsFor(Coroutine other)
        {
            log += "w0;";
            yield return other;
            log += "w1;";
        }

        IEnumerator Once()
        {
            log += "once;";
            yield break;
        }

        public static IEnumerator MakeSteps(string label)
        {
            log += label + "0;";
            yield return null;
            log += label + "1;";
        }

        // A script object that no engine component stands behind.
        public static BehaviourProbeScript Unbound()
        {
            return new BehaviourProbeScript();
        }

        static string Keep(Coroutine routine)
        {
            if (routine == null)
            {
                return "null";
            }
            handles.Add(routine);
            return "coroutine";
        }

        static string Flag(bool value)
        {
            return value ? "true" : "false";
        }

        public static string Call(ScriptComponent target, string operation, string text, float first, float second,
                                  object value)
        {
            try
            {
                switch (operation)
                {
                    case "ScheduleCall":
                        target.ScheduleCall(text, first);
                        return "done";
                    case "ScheduleRepeatingCall":
                        target.ScheduleRepeatingCall(text, first, second);
                        return "done";
                    case "CancelAllTimedCalls":
                        target.CancelAllTimedCalls();
                        return "done";
                    case "CancelTimedCalls":
                        target.CancelTimedCalls(text);
                        return "done";
                    case "HasTimedCall":
                        return Flag(target.HasTimedCall());
                    case "HasTimedCallByName":
                        return Flag(target.HasTimedCall(text));
                    case "StartEnumerator":
                        return Keep(target.StartCoroutine((IEnumerator)value));
                    case "StartName":
                        return Keep(target.StartCoroutine(text, value));
                    case "StartNameOnly":
                        return Keep(target.StartCoroutine(text));
                    case "StopName":
                        target.StopCoroutine(text);
                        return "done";
                    case "StopEnumerator":
                        target.StopCoroutine((IEnumerator)value);
                        return "done";
                    case "StopHandle":
                        target.StopCoroutine((Coroutine)value);
                        return "done";
                    case "StopAll":
                        target.StopAllCoroutines();
                        return "done";
                    case "GetLayout":
                        return Flag(target.UsesGuiLayout);
                    case "SetLayout":
                        target.UsesGuiLayout = first != 0.0f;
                        return "done";
                }
                return "unknown operation";
            }
            catch (Exception e)
            {
                return ObjectBindingProbe.Caught(e);
            }
        }

        public static Coroutine LastHandle()
        {
            return handles.Count > 0 ? handles[handles.Count - 1] : null;
        }

        public static Coroutine[] Handles()
        {
            return handles.ToArray();
        }

        public static void Reset()
        {
            log = "";
            handles.Clear();
            ObjectBindingProbe.lastCopy = null;
        }

        public static string Log()
        {
            return log;
        }
    }
}
