using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // What every engine object offers scripts: comparison that sees destroyed objects as null, destruction,
    // its text form, copies, its name and its hide flags.
    public partial class Object
    {
        // Equal when both stand for the same live engine object, or when neither stands for a live one (null,
        // destroyed, or never created by the engine).
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool CompareObjects(Object first, Object second);

        public static bool operator ==(Object first, Object second)
        {
            return CompareObjects(first, second);
        }

        public static bool operator !=(Object first, Object second)
        {
            return !CompareObjects(first, second);
        }

        public override bool Equals(object other)
        {
            if (other != null && !(other is Object))
            {
                return false;
            }
            return CompareObjects(this, other as Object);
        }

        public override int GetHashCode()
        {
            return instanceId;
        }

        // True while the object stands for a live engine object.
        public static implicit operator bool(Object exists)
        {
            return !CompareObjects(exists, null);
        }

        // Destroys the object after delay seconds (at the end of this frame for 0); a behaviour, or every
        // behaviour of an entity and of its direct children, stops at once when there is no delay.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Destroy(Object obj, float delay);

        public static void Destroy(Object obj)
        {
            Destroy(obj, 0.0f);
        }

        // Destroys the object now. Assets are never destroyed this way, whatever allowDestroyingAssets says.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyNow(Object obj, bool allowDestroyingAssets);

        public static void DestroyNow(Object obj)
        {
            DestroyNow(obj, false);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string DescribeObject(Object obj);

        public override string ToString()
        {
            return DescribeObject(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Object CloneObject(Object original);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Object CloneObjectAtByRef(Object original, ref Vector3 position, ref Quaternion rotation);

        // A copy of the object (of its whole entity hierarchy for an entity or a component), named after the
        // original with a suffix.
        public static Object Clone(Object original)
        {
            return CloneObject(original);
        }

        // As Instantiate, with the copy's transform placed at position and rotation.
        public static Object Clone(Object original, Vector3 position, Quaternion rotation)
        {
            return CloneObjectAtByRef(original, ref position, ref rotation);
        }

        public extern string Name
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The four hide-flag bits.
        public extern int PersistenceFlags
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
