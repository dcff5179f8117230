using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // Whether a message needs a receiver. The engine accepts it and delivers the same way either way.
    public enum MessageDelivery
    {
        ReceiverRequired = 0,
        ReceiverOptional = 1,
    }

    public sealed partial class Entity
    {
        // A new active entity with a transform.
        public Entity()
        {
            CreateNative(this, null);
        }

        public Entity(string name)
        {
            CreateNative(this, name);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void CreateNative(Entity self, string name);

        // The active entities that carry the tag; an undefined tag raises EngineException.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Entity[] FindAllByTag(string tag);

        // The active entity named by a name or a path of names ("Root/Child"); a leading "/" matches from
        // root entities only. Null when nothing matches.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Entity Find(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Component GetComponent(Type type);

        public T GetComponent<T>() where T : Component
        {
            return GetComponent(typeof(T)) as T;
        }

        // By engine class name or script class name.
        public Component GetComponent(string type)
        {
            return GetComponentByName(type);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Component GetComponentByName(string type);

        public extern bool IsStatic
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void GetComponentsIntoList(Type searchType, Type elementType, bool recursive,
                                                         bool includeInactive, bool upwards, object results);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Component[] GetComponentsNative(Type type, bool typedArray, bool recursive,
                                                         bool includeInactive, bool upwards);

        public Component[] GetComponents(Type type)
        {
            return GetComponentsNative(type, false, false, true, false);
        }

        public T[] GetComponents<T>() where T : Component
        {
            return (T[])GetComponentsNative(typeof(T), true, false, true, false);
        }

        public void GetComponents<T>(List<T> results) where T : Component
        {
            GetComponentsIntoList(typeof(T), typeof(T), false, true, false, results);
        }

        public Component[] GetComponentsInDescendants(Type type, bool includeInactive = false)
        {
            return GetComponentsNative(type, false, true, includeInactive, false);
        }

        public T[] GetComponentsInDescendants<T>(bool includeInactive = false) where T : Component
        {
            return (T[])GetComponentsNative(typeof(T), true, true, includeInactive, false);
        }

        public void GetComponentsInDescendants<T>(bool includeInactive, List<T> results) where T : Component
        {
            GetComponentsIntoList(typeof(T), typeof(T), true, includeInactive, false, results);
        }

        public Component[] GetComponentsInAncestors(Type type, bool includeInactive = false)
        {
            return GetComponentsNative(type, false, true, includeInactive, true);
        }

        public T[] GetComponentsInAncestors<T>(bool includeInactive = false) where T : Component
        {
            return (T[])GetComponentsNative(typeof(T), true, true, includeInactive, true);
        }

        public void GetComponentsInAncestors<T>(bool includeInactive, List<T> results) where T : Component
        {
            GetComponentsIntoList(typeof(T), typeof(T), true, includeInactive, true, results);
        }

        public extern Transform Transform { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // The first component of each of these engine classes; null when the entity has none.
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

        // 0 to 31; other values are refused with an error report.
        public extern int Layer
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool IsActiveInTree { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetActive(bool value);

        public extern bool IsActiveSelf { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetActiveInTree(bool state);

        // Undefined tags raise EngineException.
        public extern string Tag
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool HasTag(string tag);

        // Calls the named method of every script on this entity and then on each parent in turn.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SendMessageToAncestors(string methodName, object value, MessageDelivery delivery);

        public void SendMessageToAncestors(string methodName, object value = null)
        {
            SendMessageToAncestors(methodName, value, MessageDelivery.ReceiverRequired);
        }

        // Calls the named method of every script on this entity.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SendMessage(string methodName, object value, MessageDelivery delivery);

        public void SendMessage(string methodName, object value = null)
        {
            SendMessage(methodName, value, MessageDelivery.ReceiverRequired);
        }

        // Calls the named method of every script on this entity and on all its descendants.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SendMessageToDescendants(string methodName, object value, MessageDelivery delivery);

        public void SendMessageToDescendants(string methodName, object value = null)
        {
            SendMessageToDescendants(methodName, value, MessageDelivery.ReceiverRequired);
        }

        // The new component, or null (with a log line) when it cannot be added.
        public Component AddComponent(string className)
        {
            return AddComponentByName(className);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Component AddComponentByName(string className);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Component AddComponent(Type componentType);

        public T AddComponent<T>() where T : Component
        {
            return AddComponent(typeof(T)) as T;
        }
    }
}
