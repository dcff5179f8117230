using System;
using System.Collections;
using System.Globalization;
using VireoEngine;

namespace VireoEngineTests
{
    // Scripts of the remote-call argument tests. Every call a script receives is recorded in log as
    // "<script>.<method>(<values>);" with the values in invariant text, so a test can compare them with the
    // values it sent.
    public class RemoteCallScript : ScriptComponent
    {
        public static string log = "";

        public static void Reset() { log = ""; }
        public static string Log() { return log; }

        static string Text(float value) { return value.ToString("R", CultureInfo.InvariantCulture); }
        static string Text(Vector3 v) { return Text(v.X) + "/" + Text(v.Y) + "/" + Text(v.Z); }
        static string Text(Quaternion q) { return Text(q.X) + "/" + Text(q.Y) + "/" + Text(q.Z) + "/" + Text(q.W); }
        static string Text(NetViewId id) { return id.Prefix + ":" + id.Number + ":" + id.Kind; }

        [RemoteCall]
        void Everything(bool flag, int count, float speed, string name, NetPlayer player, NetViewId view,
                        Vector3 position, Quaternion rotation, int[] numbers, byte[] bytes, bool[] flags,
                        float[] speeds, string[] names, NetPlayer[] players, NetViewId[] views, Vector3[] points,
                        Quaternion[] turns, NetCallInfo info)
        {
            string text = "Everything(" + flag + "," + count + "," + Text(speed) + "," + name + "," + player.Id + "," +
                          Text(view) + "," + Text(position) + "," + Text(rotation) + ",";
            text += string.Join("|", Array.ConvertAll(numbers, n => n.ToString())) + ",";
            text += string.Join("|", Array.ConvertAll(bytes, n => n.ToString())) + ",";
            text += string.Join("|", Array.ConvertAll(flags, n => n.ToString())) + ",";
            text += string.Join("|", Array.ConvertAll(speeds, n => Text(n))) + ",";
            text += string.Join("|", names) + ",";
            text += string.Join("|", Array.ConvertAll(players, p => p.Id.ToString())) + ",";
            text += string.Join("|", Array.ConvertAll(views, n => Text(n))) + ",";
            text += string.Join("|", Array.ConvertAll(points, n => Text(n))) + ",";
            text += string.Join("|", Array.ConvertAll(turns, n => Text(n))) + ",";
            text += info.Timestamp.ToString("R", CultureInfo.InvariantCulture) + ":" + info.Sender.Id + ":" +
                    Text(info.ViewId);
            log += "A." + text + ");";
        }

        [RemoteCall]
        void Arrays(int[] numbers, byte[] bytes) { log += "A.Arrays(" + numbers.Length + "," + bytes.Length + ");"; }

        [RemoteCall]
        void Numbers(int a, float b) { log += "A.Numbers(" + a + "," + Text(b) + ");"; }

        [RemoteCall]
        void Named(string name) { log += "A.Named(" + name.Length + ");"; }

        [RemoteCall]
        void Names(string[] names) { log += "A.Names(" + names.Length + ");"; }

        [RemoteCall]
        void Precise(double value) { log += "A.Precise;"; }

        [RemoteCall]
        void Turn(Quaternion rotation) { log += "A.Turn;"; }

        [RemoteCall]
        void Informed(int a, NetCallInfo info, int b) { log += "A.Informed;"; }

        [RemoteCall]
        IEnumerator Later(int a)
        {
            log += "A.Later(" + a + ");";
            yield return null;
            log += "A.Later.resumed;";
        }

        void NotMarked(int a) { log += "A.NotMarked;"; }

        // Arguments a script would pass, built here so that the test holds real boxed values.
        public static object[] EverythingArguments()
        {
            return new object[] {
                true, -42, 2.5f, "the red tank", new NetPlayer { Id = 3 },
                new NetViewId { Prefix = 0, Number = 77, Kind = 0 }, new Vector3 { X = 1, Y = -2, Z = 3.25f },
                new Quaternion { X = 0, Y = 0.5f, Z = 0, W = 0.75f }, new int[] { 1, -2, 300000 },
                new byte[] { 0, 255, 7, 8, 9 }, new bool[] { true, false, true }, new float[] { 0.125f, -8 },
                new string[] { "alpha", "", "gamma" }, new NetPlayer[] { new NetPlayer { Id = 5 } },
                new NetViewId[] { new NetViewId { Prefix = 2, Number = 9, Kind = 1 } },
                new Vector3[] { new Vector3 { X = 4, Y = 5, Z = 6 } },
                new Quaternion[] { new Quaternion { X = 0, Y = 0, Z = 0, W = 1 } },
            };
        }

        public static object[] ArraysArguments() { return new object[] { new int[] { 1, 2, 3 }, new byte[] { 1, 2, 3, 4, 5 } }; }
        public static object[] NumbersArguments() { return new object[] { 7, 0.5f }; }
        public static object[] NullArguments() { return new object[] { 7, null }; }
        public static object[] TextForNumbers() { return new object[] { "seven", 0.5f }; }
        public static object[] OneNumber() { return new object[] { 7 }; }
        public static object[] OneDouble() { return new object[] { 1.0 }; }
        public static object[] VectorForTurn() { return new object[] { new Vector3 { X = 1, Y = 2, Z = 3 } }; }
        public static object[] FloatArrayForNumbers() { return new object[] { new float[] { 1 }, 0.5f }; }
        public static object[] LongText() { return new object[] { new string('x', 5000) }; }
        public static object[] InformedArguments() { return new object[] { 1, new NetCallInfo(), 2 }; }
        public static object[] OverlargeView()
        {
            return new object[] { new NetViewId { Prefix = 0, Number = 0x20000000, Kind = 0 } };
        }
    }

    // A second script with the same call: it throws, so the receiver passes the call on.
    public class ThrowingRemoteCallScript : ScriptComponent
    {
        [RemoteCall]
        void Numbers(int a, float b)
        {
            RemoteCallScript.log += "T.Numbers;";
            throw new InvalidOperationException("refused");
        }
    }

    // A second script whose call of the same name takes other parameters.
    public class MismatchedRemoteCallScript : ScriptComponent
    {
        [RemoteCall]
        void Numbers(int a, int b) { RemoteCallScript.log += "M.Numbers;"; }
    }

    // Takes a view id whose number is too large for the network.
    public class ViewRemoteCallScript : ScriptComponent
    {
        [RemoteCall]
        void View(NetViewId view) { RemoteCallScript.log += "V.View;"; }
    }
}
