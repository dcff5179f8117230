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
        internal int m_InstanceID;
        internal IntPtr m_CachedPtr;

        public int GetInstanceID()
        {
            return m_InstanceID;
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
