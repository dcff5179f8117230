using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // What a component reaches through the entity it belongs to. Every call but entity and active raises
    // EngineException when the component belongs to no entity.
    public partial class Component
    {
        public extern Transform Transform { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // The first component of each of these engine classes on the entity; null when it has none.
        public extern Component RigidBody { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Component PlanarRigidBody { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Component Camera { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Component Light { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Component SimpleAnimation { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Component SteadyForce { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Component Renderer { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Component AudioSource { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Component ScreenLabel { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Component Replication { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Component ScreenGuiElement { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Component ScreenImage { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Component Collider { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Component PlanarCollider { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Component HingeJoint { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Component SimpleParticleEmitter { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Component ParticleSystem { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // The entity this component belongs to; null when none.
        public extern Entity Entity { [MethodImpl(MethodImplOptions.InternalCall)] get; }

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
        private extern void GetComponentsIntoList(Type searchType, Type elementType, bool recursive,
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
            GetComponentsIntoList(typeof(T), typeof(T), false, true, results);
        }

        public void GetComponentsInDescendants<T>(bool includeInactive, List<T> results) where T : Component
        {
            GetComponentsIntoList(typeof(T), typeof(T), true, includeInactive, results);
        }

        // Whether the entity is active in the hierarchy (false without an entity); setting it switches
        // the entity on or off.
        public extern bool Active
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern string Tag
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool HasTag(string tag);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SendMessageToAncestors(string methodName, object value, MessageDelivery delivery);

        public void SendMessageToAncestors(string methodName, object value = null)
        {
            SendMessageToAncestors(methodName, value, MessageDelivery.ReceiverRequired);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SendMessage(string methodName, object value, MessageDelivery delivery);

        public void SendMessage(string methodName, object value = null)
        {
            SendMessage(methodName, value, MessageDelivery.ReceiverRequired);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SendMessageToDescendants(string methodName, object value, MessageDelivery delivery);

        public void SendMessageToDescendants(string methodName, object value = null)
        {
            SendMessageToDescendants(methodName, value, MessageDelivery.ReceiverRequired);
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
