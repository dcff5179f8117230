using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.CompilerServices;
using VireoEngine;

namespace VireoEngineTests
{
    // Managed stand-ins that the entity binding tests map to engine classes: a class matched only exactly,
    // one matched with its derived classes, and a derived class of each.
    public class ProbeCamera : Component
    {
    }

    public class ProbeWideCamera : ProbeCamera
    {
    }

    public class ProbeRenderer : Component
    {
    }

    // A script that records the messages it receives as "<label>:<method>[:<value>];".
    public class EntityProbeScript : ScriptComponent
    {
        public static string log = "";
        public string label = "";

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void DestroyEntityNow(VireoEngine.Object self);

        public void Ping()
        {
            log += label + ":Ping;";
        }

        public void Take(object value)
        {
            log += label + ":Take:" + (value == null ? "null" : value.ToString()) + ";";
        }

        // Destroys its own entity at once.
        public void Leave()
        {
            log += label + ":Leave;";
            DestroyEntityNow(this);
        }

        public void Leave(object value)
        {
            Leave();
        }
    }

    public class OtherProbeScript : EntityProbeScript
    {
    }

    public static class EntityProbe
    {
        static string Run(Func<string> call)
        {
            try
            {
                return call();
            }
            catch (Exception e)
            {
                return e.GetType().Name;
            }
        }

        static string Id(VireoEngine.Object value)
        {
            return value == null ? "null" : value.GetId().ToString();
        }

        static string Ids(VireoEngine.Object[] values)
        {
            if (values == null)
            {
                return "null";
            }
            var parts = new List<string>();
            foreach (VireoEngine.Object value in values)
            {
                parts.Add(Id(value));
            }
            return values.GetType().GetElementType().Name + "[" + string.Join(",", parts.ToArray()) + "]";
        }

        public static void ResetLog()
        {
            EntityProbeScript.log = "";
        }

        public static string Log()
        {
            return EntityProbeScript.log;
        }

        public static void Label(EntityProbeScript script, string label)
        {
            script.label = label;
        }

        public static Entity Create(string name)
        {
            return name == null ? new Entity() : new Entity(name);
        }

        public static string Find(string path)
        {
            return Run(() => Id(Entity.Find(path)));
        }

        public static string FindAllWithTag(string tag)
        {
            return Run(() => Ids(Entity.FindAllByTag(tag)));
        }

        public static string SetLayer(Entity entity, int layer)
        {
            return Run(() => { entity.Layer = layer; return entity.Layer.ToString(); });
        }

        public static string GetTag(VireoEngine.Object target)
        {
            return Run(() => target is Entity ? ((Entity)target).Tag : ((Component)target).Tag);
        }

        public static string SetTag(VireoEngine.Object target, string tag)
        {
            return Run(() => {
                if (target is Entity)
                    ((Entity)target).Tag = tag;
                else
                    ((Component)target).Tag = tag;
                return "set";
            });
        }

        public static string HasTag(VireoEngine.Object target, string tag)
        {
            return Run(() => (target is Entity ? ((Entity)target).HasTag(tag)
                                                : ((Component)target).HasTag(tag)).ToString());
        }

        // "self/hierarchy" after the call: "SetActive", "SetActiveRecursively" or "" (read only).
        public static string Activation(Entity entity, string call, bool value)
        {
            return Run(() => {
                if (call == "SetActive")
                    entity.SetActive(value);
                else if (call == "SetActiveRecursively")
                    entity.SetActiveInTree(value);
                return entity.IsActiveSelf + "/" + entity.IsActiveInTree;
            });
        }

        public static string GetComponent(VireoEngine.Object target, Type type)
        {
            return Run(() => Id(target is Entity ? ((Entity)target).GetComponent(type)
                                                  : ((Component)target).GetComponent(type)));
        }

        public static string GetComponentByName(Entity entity, string name)
        {
            return Run(() => Id(entity.GetComponent(name)));
        }

        // The fixed-class getters of an entity or a component, by property name.
        public static string Getter(VireoEngine.Object target, string property)
        {
            return Run(() => {
                PropertyInfo info = target.GetType().GetProperty(property);
                if (info == null)
                    info = (target is Entity ? typeof(Entity) : typeof(Component)).GetProperty(property);
                try
                {
                    return Id((VireoEngine.Object)info.GetValue(target, null));
                }
                catch (TargetInvocationException e)
                {
                    throw e.InnerException;
                }
            });
        }

        // kind: "own", "children", "parents"; typed arrays come from the generic forms.
        public static string GetComponents(Entity entity, string kind, bool includeInactive)
        {
            return Run(() => {
                if (kind == "own")
                    return Ids(entity.GetComponents(typeof(ProbeRenderer)));
                if (kind == "ownTyped")
                    return Ids(entity.GetComponents<ProbeRenderer>());
                if (kind == "children")
                    return Ids(entity.GetComponentsInDescendants<ProbeRenderer>(includeInactive));
                return Ids(entity.GetComponentsInAncestors<ProbeRenderer>(includeInactive));
            });
        }

        public static string ComponentArrays(Component component)
        {
            return Run(() => Ids(component.GetComponents(typeof(ProbeRenderer))) + " " +
                             Ids(component.GetComponents<ProbeRenderer>()));
        }

        // Fills a list that already holds filler entries (so its item array is longer than the result):
        // "count version-step [items of the whole array]".
        public static string FillList(VireoEngine.Object target, int filler, bool children)
        {
            return Run(() => {
                var list = new List<ProbeRenderer>();
                for (int i = 0; i < filler; ++i)
                    list.Add(new ProbeRenderer());
                FieldInfo versionField = typeof(List<ProbeRenderer>).GetField(
                    "_version", BindingFlags.NonPublic | BindingFlags.Instance);
                FieldInfo itemsField = typeof(List<ProbeRenderer>).GetField(
                    "_items", BindingFlags.NonPublic | BindingFlags.Instance);
                int before = (int)versionField.GetValue(list);
                if (target is Entity)
                {
                    if (children)
                        ((Entity)target).GetComponentsInDescendants<ProbeRenderer>(true, list);
                    else
                        ((Entity)target).GetComponents<ProbeRenderer>(list);
                }
                else if (children)
                    ((Component)target).GetComponentsInDescendants<ProbeRenderer>(true, list);
                else
                    ((Component)target).GetComponents<ProbeRenderer>(list);
                int after = (int)versionField.GetValue(list);
                return list.Count + " " + (after - before) + " " + Ids((ProbeRenderer[])itemsField.GetValue(list));
            });
        }

        public static string FillNullList(Entity entity)
        {
            return Run(() => {
                entity.GetComponents<ProbeRenderer>((List<ProbeRenderer>)null);
                return "filled";
            });
        }

        // form: "to", "upwards", "broadcast"; value null sends none.
        public static string Send(VireoEngine.Object target, string form, string method, object value)
        {
            return Run(() => {
                var entity = target as Entity;
                var component = target as Component;
                if (form == "to")
                {
                    if (entity != null) entity.SendMessage(method, value); else component.SendMessage(method, value);
                }
                else if (form == "upwards")
                {
                    if (entity != null)
                        entity.SendMessageToAncestors(method, value, MessageDelivery.ReceiverOptional);
                    else
                        component.SendMessageToAncestors(method, value, MessageDelivery.ReceiverOptional);
                }
                else if (entity != null)
                    entity.SendMessageToDescendants(method, value);
                else
                    component.SendMessageToDescendants(method, value);
                return "sent";
            });
        }

        public static string AddByName(Entity entity, string name)
        {
            return Run(() => {
                return Id(entity.AddComponent(name));
            });
        }

        public static string AddByType(Entity entity, Type type)
        {
            return Run(() => {
                return Id(entity.AddComponent(type));
            });
        }

        public static string AddScript(Entity entity)
        {
            return Run(() => {
                OtherProbeScript added = entity.AddComponent<OtherProbeScript>();
                return added == null ? "null" : added.label + Id(added);
            });
        }

        public static string StaticFlag(Entity entity)
        {
            return Run(() => { entity.IsStatic = true; return entity.IsStatic.ToString(); });
        }

        public static string Transform(VireoEngine.Object target)
        {
            return Run(() => Id(target is Entity ? (VireoEngine.Object)((Entity)target).Transform
                                                  : ((Component)target).Transform));
        }

        // What a component says of its owner: "entity active".
        public static string Owner(Component component)
        {
            return Run(() => Id(component.Entity)) + " " + Run(() => component.Active.ToString());
        }

        public static string SetOwnerActive(Component component, bool value)
        {
            return Run(() => { component.Active = value; return component.Active.ToString(); });
        }

        public static string SetLightLimit(int value)
        {
            return Run(() => { CurrentQualityLevel.SetLightLimit(value); return "set"; });
        }
    }
}
