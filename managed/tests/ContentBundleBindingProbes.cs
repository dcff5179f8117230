using System;
using VireoEngine;

namespace VireoEngineTests
{
    // Drives the content-bundle calls from a script: each probe returns what the call gave as text, or "!"
    // and the type name of the exception it raised.
    public static class ContentBundleBindingProbe
    {
        public static ContentBundleLoad lastLoad;

        static string Caught(Exception e)
        {
            return "!" + e.GetType().Name;
        }

        static string Text(VireoEngine.Object value)
        {
            return (object)value == null ? "null" : (value ? value.Name : "dead");
        }

        static Type TypeNamed(string typeName)
        {
            switch (typeName)
            {
                case "Entity":
                    return typeof(Entity);
                case "Transform":
                    return typeof(Transform);
                case "Object":
                    return typeof(VireoEngine.Object);
                default:
                    return null;
            }
        }

        public static string Call(BundleAsset bundle, string operation, string name, string typeName)
        {
            try
            {
                switch (operation)
                {
                    case "Contains":
                        return bundle.Contains(name) ? "1" : "0";
                    case "Load":
                        return Text(bundle.Load(name, TypeNamed(typeName)));
                    case "LoadAll":
                    {
                        VireoEngine.Object[] all = bundle.LoadAll(TypeNamed(typeName));
                        if (all == null)
                        {
                            return "null";
                        }
                        string text = "[";
                        foreach (VireoEngine.Object item in all)
                        {
                            text += Text(item) + ";";
                        }
                        return text + "]";
                    }
                    case "mainAsset":
                        return Text(bundle.MainAsset);
                    case "Unload":
                        bundle.Unload(name == "all");
                        return "done";
                    default:
                        return "unknown operation";
                }
            }
            catch (Exception e)
            {
                return Caught(e);
            }
        }

        // Loads from bytes at once ("now") or in the background ("later"); a null array when bytes is null.
        public static string FromMemory(byte[] bytes, string how)
        {
            try
            {
                if (how == "now")
                {
                    return Text(BundleAsset.FromBytesNow(bytes));
                }
                lastLoad = BundleAsset.FromBytes(bytes);
                if (lastLoad == null)
                {
                    return "no load";
                }
                lastLoad.SkipValidation();
                return "load:" + Text(lastLoad.Bundle);
            }
            catch (Exception e)
            {
                return Caught(e);
            }
        }

        public static string BundleOfLastLoad()
        {
            try
            {
                return Text(lastLoad.Bundle);
            }
            catch (Exception e)
            {
                return Caught(e);
            }
        }

        public static string FromFile(string path)
        {
            try
            {
                return Text(BundleAsset.FromFile(path));
            }
            catch (Exception e)
            {
                return Caught(e);
            }
        }
    }
}
