using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // Script objects made by class name, built-in resources by type and name, a coroutine handle let go of
    // by the script, and the empty string list.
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
    }
}
