using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace VireoEngineTests
{
    // Scripts of the message tests: each call is recorded as "<script>:<method>[:<argument>]".
    public class MessageScript : VireoEngine.ScriptComponent
    {
        public static string log = "";
        public string label = "";

        protected void Record(string text)
        {
            log += label + ":" + text + ";";
        }

        public void Ping()
        {
            Record("Ping");
        }

        public void Take(object argument)
        {
            Record("Take:" + (argument == null ? "null" : argument.ToString()));
        }

        public void Tick()
        {
            Record("Tick");
        }

        public void tick()
        {
            Record("tick");
        }

        public void SetLabel(string text)
        {
            label = text;
        }

        public static void Reset()
        {
            log = "";
        }

        public static string Log()
        {
            return log;
        }
    }

    // Destroys its own entity when it receives Ping.
    public class DestroyingScript : MessageScript
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void DestroyOwner(VireoEngine.Object self);

        public new void Ping()
        {
            Record("Ping");
            DestroyOwner(this);
        }
    }

    public static class DelayedCallProbe
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void InvokeLater(VireoEngine.Object component, string name, float delay, float rate);

        public static string Schedule(VireoEngine.Object component, string name, float delay, float rate)
        {
            try
            {
                InvokeLater(component, name, delay, rate);
                return "scheduled";
            }
            catch (VireoEngine.EngineException e)
            {
                return "refused: " + e.Message;
            }
        }
    }

    public static class QueryProbe
    {
        // An empty list whose item array has room for capacity entries.
        public static List<VireoEngine.Component> MakeList(int capacity)
        {
            return new List<VireoEngine.Component>(capacity);
        }

        public static string Describe(List<VireoEngine.Component> list)
        {
            string text = list.Count + "/" + list.Capacity;
            foreach (VireoEngine.Component item in list)
            {
                text += "|" + (item == null ? "null" : item.GetType().Name);
            }
            return text;
        }

        public static string Types(VireoEngine.Object[] objects)
        {
            if (objects == null)
            {
                return "null";
            }
            string text = objects.GetType().GetElementType().Name + ":" + objects.Length;
            foreach (VireoEngine.Object item in objects)
            {
                text += "|" + (item == null ? "null" : item.GetType().Name);
            }
            return text;
        }
    }
}
