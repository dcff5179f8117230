using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // What a component reaches through the entity it belongs to. Every call but entity and active raises
    // EngineException when the component belongs to no entity.
    public partial class Component
    {
        public extern Transform transform { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // The first component of each of these engine classes on the entity; null when it has none.
        public extern Component rigidBody { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Component planarRigidBody { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Component camera { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Component light { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Component simpleAnimation { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Component steadyForce { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Component renderer { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Component audioSource { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Component screenLabel { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Component replication { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Component screenGuiElement { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Component screenImage { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Component collider { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Component planarCollider { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Component hingeJoint { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Component simpleParticleEmitter { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Component particleSystem { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // The entity this component belongs to; null when none.
        public extern Entity entity { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Component GetComponent(Type type);

        public T GetComponent<T>() where T : Component
        {
            return GetComponent(typeof(T)) as T;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Component[] GetComponentsUntyped(Type type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Component[] GetComponentsTyped(Type type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void GetComponentsForListInternal(Type searchType, Type elementType, bool recursive,
                                                         bool includeInactive, object results);

        public Component[] GetComponents(Type type)
        {
            return GetComponentsUntyped(type);
        }

        public T[] GetComponents<T>() where T : Component
        {
            return (T[])GetComponentsTyped(typeof(T));
        }

        public void GetComponents<T>(List<T> results) where T : Component
        {
            GetComponentsForListInternal(typeof(T), typeof(T), false, true, results);
        }

        public void GetComponentsInChildren<T>(bool includeInactive, List<T> results) where T : Component
        {
            GetComponentsForListInternal(typeof(T), typeof(T), true, includeInactive, results);
        }

        // Whether the entity is active in the hierarchy (false without an entity); setting it switches
        // the entity on or off.
        public extern bool active
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern string tag
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool CompareTag(string tag);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SendMessageUpwards(string methodName, object value, MessageDelivery delivery);

        public void SendMessageUpwards(string methodName, object value = null)
        {
            SendMessageUpwards(methodName, value, MessageDelivery.ReceiverRequired);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SendMessage(string methodName, object value, MessageDelivery delivery);

        public void SendMessage(string methodName, object value = null)
        {
            SendMessage(methodName, value, MessageDelivery.ReceiverRequired);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void BroadcastMessage(string methodName, object value, MessageDelivery delivery);

        public void BroadcastMessage(string methodName, object value = null)
        {
            BroadcastMessage(methodName, value, MessageDelivery.ReceiverRequired);
        }
    }

    // The current graphics quality level.
    public static partial class CurrentQualityLevel
    {
        // Stores the level's light limit; nothing is applied again until the level is.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetLightLimit(int value);
    }
}
