using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // Script objects made by class name, built-in resources by type and name, a coroutine handle let go of
    // by the script, the graphics device's texts, an engine object's instance id, layer names, objects
    // registered under resource paths, an empty background operation, and the empty string list.
    public static class ScriptObjects
    {
        // A new script object (of a class derived from ScriptDataAsset) that belongs to no entity; null with
        // an error in the log when no script class has the name or the class is not a script-object class.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern ScriptDataAsset CreateByClassName(string className);

        // The built-in resource of that name whose class is the type or derives from it, else null; a null
        // type and an empty name raise.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object GetBuiltinResource(Type type, string name);

        // Lets go of the coroutine's record now; the handle then refers to nothing (a null handle does
        // nothing).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ReleaseCoroutine(Coroutine routine);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string[] EmptyStringList();

        // The graphics device's name, its vendor's name and its version text.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string GraphicsDeviceName();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string GraphicsDeviceVendor();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string GraphicsDeviceVersion();

        // The machine's operating system and processor, as the program describes them.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string OperatingSystem();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string ProcessorName();

        // The instance id of the engine object the script's object stands for (0 for null).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int InstanceIdOf(Object scriptObject);

        // The name of layer 0 to 31; another number gives the empty string with an error in the log.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string LayerName(int layer);

        // The layer that has the name, -1 when none has it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int LayerOfName(string name);

        // Destroys the engine object at once; null, or an object already gone, does nothing.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyNow(Object target);

        // Starts loading, in the background, the objects registered under the path.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern PathLoadRequest LoadPathAsync(string path, Type type);

        // A background operation that has no work of its own.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern BackgroundOperation EmptyOperation();

        // The first object registered under the path (letter case does not count) that is of the type, or
        // an entity's component of the type; null when none is. A null type raises.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object LoadAtPath(string path, Type type);

        // Every such object registered in the folder (every path, for the empty folder). A null type raises.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object[] LoadAllInFolder(string folder, Type type);

        // Writes 0 and the empty string; the number is not read.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void WriteNothing(int unused, out double value, out string text);
    }

    // A background load of the objects registered under a resource path; yielding it from a coroutine waits
    // until it has finished.
    public sealed class PathLoadRequest : BackgroundOperation
    {
        internal string path;
        internal Type requestedType;

        PathLoadRequest()
        {
        }
    }
}
