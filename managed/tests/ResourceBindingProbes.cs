using System;
using VireoEngine;

namespace VireoEngineTests
{
    // Script objects by class name, built-in resources, coroutine handles and the empty string list, from a
    // script.
    public static class ResourceBindingProbe
    {
        // "null", or the new object's class name with "id" when it has an instance id.
        public static string Create(string className)
        {
            ScriptDataAsset made = ScriptObjects.CreateByClassName(className);
            if ((object)made == null)
            {
                return "null";
            }
            return made.GetType().Name + " " + (made.GetId() != 0 ? "id" : "no-id");
        }

        // "found", "null" or the name of the exception raised; a null type when nullType is set.
        public static string Builtin(bool nullType, string name)
        {
            try
            {
                VireoEngine.Object found = ScriptObjects.GetBuiltinResource(nullType ? null : typeof(Texture), name);
                return (object)found == null ? "null" : "found";
            }
            catch (Exception raised)
            {
                return raised.GetType().Name;
            }
        }

        public static void Release(Coroutine routine)
        {
            ScriptObjects.ReleaseCoroutine(routine);
        }

        // The device's name, vendor and version, joined by '|'.
        public static string DeviceTexts()
        {
            return ScriptObjects.GraphicsDeviceName() + "|" + ScriptObjects.GraphicsDeviceVendor() + "|" +
                   ScriptObjects.GraphicsDeviceVersion();
        }

        // The operating system and the processor, joined by '|'.
        public static string MachineTexts()
        {
            return ScriptObjects.OperatingSystem() + "|" + ScriptObjects.ProcessorName();
        }

        public static void DestroyNow(VireoEngine.Object target)
        {
            ScriptObjects.DestroyNow(target);
        }

        public static int InstanceIdOf(VireoEngine.Object scriptObject)
        {
            return ScriptObjects.InstanceIdOf(scriptObject);
        }

        // "[name]" of the layer, and the layer of the same name, joined by a space.
        public static string Layer(int layer, string name)
        {
            return "[" + ScriptObjects.LayerName(layer) + "] " + ScriptObjects.LayerOfName(name);
        }

        // What WriteNothing leaves in variables that held other values.
        public static string Nothing()
        {
            double value = 2.5;
            string text = "before";
            ScriptObjects.WriteNothing(7, out value, out text);
            return value + "|" + (text == null ? "null" : "[" + text + "]");
        }

        static Type TypeOfKind(int kind)
        {
            switch (kind)
            {
                case 1: return typeof(Entity);
                case 2: return typeof(BehaviourProbeScript);
                case 3: return typeof(Texture);
                default: return null;
            }
        }

        public static PathLoadRequest LoadPathAsync(string path, int kind)
        {
            return ScriptObjects.LoadPathAsync(path, TypeOfKind(kind));
        }

        public static BackgroundOperation EmptyOperation()
        {
            return ScriptObjects.EmptyOperation();
        }

        // The instance id of the object found at the path for the type (kind 0: a null type), "null" or the
        // name of the exception raised.
        public static string LoadAtPath(string path, int kind)
        {
            try
            {
                VireoEngine.Object found = ScriptObjects.LoadAtPath(path, TypeOfKind(kind));
                return (object)found == null ? "null" : ScriptObjects.InstanceIdOf(found).ToString();
            }
            catch (Exception raised)
            {
                return raised.GetType().Name;
            }
        }

        // The instance ids of the objects found in the folder for the type, joined by ','; or the name of
        // the exception raised.
        public static string LoadAllInFolder(string folder, int kind)
        {
            try
            {
                VireoEngine.Object[] found = ScriptObjects.LoadAllInFolder(folder, TypeOfKind(kind));
                string text = "";
                foreach (VireoEngine.Object item in found)
                {
                    text += (text.Length == 0 ? "" : ",") + ScriptObjects.InstanceIdOf(item);
                }
                return text;
            }
            catch (Exception raised)
            {
                return raised.GetType().Name;
            }
        }

        // The length of the list, or "null".
        public static string EmptyList()
        {
            string[] list = ScriptObjects.EmptyStringList();
            return list == null ? "null" : list.Length.ToString();
        }
    }
}
