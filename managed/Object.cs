using System;
using System.Runtime.InteropServices;

namespace VireoEngine
{
    // The root of every class that stands for an engine object. The engine reads the two fields directly:
    // the native instance id (0: stands for nothing) and the cached native pointer, in this order right
    // after the object header.
    [StructLayout(LayoutKind.Sequential)]
    public partial class Object
    {
        internal int instanceId;
        internal IntPtr cachedObject;

        public int GetId()
        {
            return instanceId;
        }
    }

    public partial class Component : Object
    {
    }

    public partial class EnableableComponent : Component
    {
    }

    // Scripts attached to entities derive from this class.
    public partial class ScriptComponent : EnableableComponent
    {
    }

    // Script data assets derive from this class.
    public class ScriptDataAsset : Object
    {
    }

    public sealed partial class Entity : Object
    {
    }

    public partial class Transform : Component
    {
    }
}
