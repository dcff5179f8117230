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
            INTERNAL_CreateEntity(this, null);
        }

        public Entity(string name)
        {
            INTERNAL_CreateEntity(this, name);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CreateEntity(Entity self, string name);

        // The active entities that carry the tag; an undefined tag raises EngineException.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Entity[] FindAllWithTag(string tag);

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

        public extern bool isStatic
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void GetComponentsForListInternal(Type searchType, Type elementType, bool recursive,
                                                         bool includeInactive, bool upwards, object results);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Component[] GetComponentsInternal(Type type, bool typedArray, bool recursive,
                                                         bool includeInactive, bool upwards);

        public Component[] GetComponents(Type type)
        {
            return GetComponentsInternal(type, false, false, true, false);
        }

        public T[] GetComponents<T>() where T : Component
        {
            return (T[])GetComponentsInternal(typeof(T), true, false, true, false);
        }

        public void GetComponents<T>(List<T> results) where T : Component
        {
            GetComponentsForListInternal(typeof(T), typeof(T), false, true, false, results);
        }

        public Component[] GetComponentsInChildren(Type type, bool includeInactive = false)
        {
            return GetComponentsInternal(type, false, true, includeInactive, false);
        }

        public T[] GetComponentsInChildren<T>(bool includeInactive = false) where T : Component
        {
            return (T[])GetComponentsInternal(typeof(T), true, true, includeInactive, false);
        }

        public void GetComponentsInChildren<T>(bool includeInactive, List<T> results) where T : Component
        {
            GetComponentsForListInternal(typeof(T), typeof(T), true, includeInactive, false, results);
        }

        public Component[] GetComponentsInParent(Type type, bool includeInactive = false)
        {
            return GetComponentsInternal(type, false, true, includeInactive, true);
        }

        public T[] GetComponentsInParent<T>(bool includeInactive = false) where T : Component
        {
            return (T[])GetComponentsInternal(typeof(T), true, true, includeInactive, true);
        }

        public void GetComponentsInParent<T>(bool includeInactive, List<T> results) where T : Component
        {
            GetComponentsForListInternal(typeof(T), typeof(T), true, includeInactive, true, results);
        }

        public extern Transform transform { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // The first component of each of these engine classes; null when the entity has none.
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

        // 0 to 31; other values are refused with an error report.
        public extern int layer
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool activeInHierarchy { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetActive(bool value);

        public extern bool activeSelf { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetActiveRecursively(bool state);

        // Undefined tags raise EngineException.
        public extern string tag
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool CompareTag(string tag);

        // Calls the named method of every script on this entity and then on each parent in turn.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SendMessageUpwards(string methodName, object value, MessageDelivery delivery);

        public void SendMessageUpwards(string methodName, object value = null)
        {
            SendMessageUpwards(methodName, value, MessageDelivery.ReceiverRequired);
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
        public extern void BroadcastMessage(string methodName, object value, MessageDelivery delivery);

        public void BroadcastMessage(string methodName, object value = null)
        {
            BroadcastMessage(methodName, value, MessageDelivery.ReceiverRequired);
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
