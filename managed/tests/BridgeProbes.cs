using System;
using System.Runtime.CompilerServices;

namespace VireoEngineTests
{
    // Calls into the engine's raise functions and reports what reached the script.
    public static class RaiseProbe
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Raise(int kind, string text);

        public static string Catch(int kind, string text)
        {
            try
            {
                Raise(kind, text);
                return "returned";
            }
            catch (Exception e)
            {
                return e.GetType().FullName + "|" + e.Message;
            }
        }
    }

    public static class Strings
    {
        public static string Echo(string text)
        {
            return text;
        }

        public static int Length(string text)
        {
            return text == null ? -1 : text.Length;
        }

        public static string Repeat(char c, int count)
        {
            return new string(c, count);
        }

        public static string WithLastUnit(char last, int count)
        {
            return new string('a', count - 1) + last;
        }
    }

    public static class Arrays
    {
        public static int[] MakeInts(int count)
        {
            var values = new int[count];
            for (int i = 0; i < count; ++i)
            {
                values[i] = i * 3 + 1;
            }
            return values;
        }

        public static int Sum(int[] values)
        {
            int sum = 0;
            foreach (int v in values)
            {
                sum += v;
            }
            return sum;
        }

        public static string Join(string[] values)
        {
            return values == null ? "null" : string.Join(",", values);
        }

        public static string Describe(Array values)
        {
            var text = values.Rank.ToString();
            for (int d = 0; d < values.Rank; ++d)
            {
                text += ":" + values.GetLength(d);
            }
            return text;
        }

        public static object[] Pair(object first, object second)
        {
            return new object[] { first, second };
        }
    }

    public static class Thrower
    {
        // Kept out of line so both frames show in stack texts.
        [MethodImpl(MethodImplOptions.NoInlining)]
        public static void Throw(string message)
        {
            Inner(message);
        }

        [MethodImpl(MethodImplOptions.NoInlining)]
        static void Inner(string message)
        {
            throw new InvalidOperationException(message);
        }

        public static int Add(int a, int b)
        {
            return a + b;
        }
    }

    public class LookupBase
    {
        public void Inherited()
        {
        }

        public static void BaseStatic()
        {
        }
    }

    public class LookupDerived : LookupBase
    {
        // The overload with a parameter comes first.
        public void Pick(int value)
        {
        }

        public void Pick()
        {
        }

        public static void Pick(string text)
        {
        }
    }

    public abstract class LookupAbstract
    {
        public abstract void Run();
    }

    public static class BrokenSignatures
    {
        public static void Take(VireoTestAbsent.Missing value)
        {
        }

        public static void Fine()
        {
        }
    }

    public class WithConstructor
    {
        public int value;

        public WithConstructor()
        {
            value = 42;
        }

        public WithConstructor(int start)
        {
            value = start;
        }
    }

    public class OnlyCountedConstructor
    {
        public OnlyCountedConstructor(int count)
        {
        }
    }

    public class ThrowingConstructor
    {
        public ThrowingConstructor()
        {
            throw new NotSupportedException("constructor refused");
        }
    }

    public class PlayerScript : VireoEngine.ScriptComponent
    {
    }

    public class SettingsData : VireoEngine.ScriptDataAsset
    {
    }

    public class CustomTransform : VireoEngine.Transform
    {
    }

    public class PlainHelper
    {
    }
}

namespace VireoEngineTests
{
    public static class Probe
    {
        public static int ArgumentCount()
        {
            return System.Environment.GetCommandLineArgs().Length;
        }

        public static string Argument(int index)
        {
            return System.Environment.GetCommandLineArgs()[index];
        }
    }
}
