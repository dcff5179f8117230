using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.CompilerServices;

namespace VireoEngineTests
{
    // Calls the framework's test thunks and reports what reached the script.
    public static class BindingFrameworkProbe
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int ReceiverId(VireoEngine.Object receiver);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int ArgumentId(VireoEngine.Object argument);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int AfterTheEnd();

        public static string CallReceiver(VireoEngine.Object receiver)
        {
            try
            {
                return ReceiverId(receiver).ToString();
            }
            catch (Exception e)
            {
                return e.GetType().Name;
            }
        }

        public static int CallArgument(VireoEngine.Object argument)
        {
            return ArgumentId(argument);
        }

        public static string CallAfterTheEnd()
        {
            try
            {
                return AfterTheEnd().ToString();
            }
            catch (Exception e)
            {
                return e.GetType().Name;
            }
        }

        // A wrapper that stands for nothing: made by the script, never bound.
        public static VireoEngine.Entity UnboundEntity()
        {
            return (VireoEngine.Entity)System.Runtime.Serialization.FormatterServices.GetUninitializedObject(
                typeof(VireoEngine.Entity));
        }
    }

    public static class GarbageProbe
    {
        public static void CollectAndFinalize()
        {
            GC.Collect();
            GC.WaitForPendingFinalizers();
        }
    }

    // The engine assembly's internal calls, as the runtime names them: "Namespace.Class::Method".
    public static class BindingCatalog
    {
        public static string[] EngineInternalCalls()
        {
            const BindingFlags flags = BindingFlags.Instance | BindingFlags.Static | BindingFlags.Public |
                                       BindingFlags.NonPublic | BindingFlags.DeclaredOnly;
            var names = new List<string>();
            foreach (Type type in typeof(VireoEngine.Object).Assembly.GetTypes())
            {
                var methods = new List<MethodBase>(type.GetMethods(flags));
                methods.AddRange(type.GetConstructors(flags));
                foreach (MethodBase method in methods)
                {
                    if ((method.GetMethodImplementationFlags() & MethodImplAttributes.InternalCall) != 0)
                    {
                        names.Add(type.FullName.Replace('+', '/') + "::" + method.Name);
                    }
                }
            }
            names.Sort(StringComparer.Ordinal);
            return names.ToArray();
        }
    }
}
