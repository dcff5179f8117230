using VireoEngine;

namespace VireoEngineTests
{
    // The script of the replicated script-state tests: its serialisation callback writes the outgoing
    // values and reads into the incoming ones through the network stream, and counts its calls.
    public class ReplicatedStateScript : ScriptComponent
    {
        static int outgoingCount;
        static Vector3 outgoingPlace;
        static string outgoingName = "";
        static int incomingCount;
        static Vector3 incomingPlace;
        static string incomingName = "";
        static int calls;
        static bool wasReading;

        public static void Reset()
        {
            outgoingCount = incomingCount = calls = 0;
            outgoingPlace = incomingPlace = new Vector3();
            outgoingName = incomingName = "";
        }

        public static void SetFirst()
        {
            outgoingCount = 5;
            outgoingPlace.X = 1; outgoingPlace.Y = 2; outgoingPlace.Z = 3;
            outgoingName = "the red tank";
        }

        public static void SetCountOnly() { outgoingCount = 6; }

        public static string Received()
        {
            return incomingCount + "|" + incomingPlace.X + "," + incomingPlace.Y + "," + incomingPlace.Z + "|" +
                   incomingName + "|" + calls + "|" + (wasReading ? "read" : "wrote");
        }

        void OnNetworkSerialize(NetworkStream stream)
        {
            ++calls;
            wasReading = stream.IsReading;
            int count = stream.IsWriting ? outgoingCount : -1;
            Vector3 place = stream.IsWriting ? outgoingPlace : new Vector3();
            string name = stream.IsWriting ? outgoingName : "";
            stream.Serialize(ref count);
            stream.Serialize(ref place, 0.01f);
            stream.Serialize(ref name);
            if (stream.IsReading)
            {
                incomingCount = count;
                incomingPlace = place;
                incomingName = name;
            }
        }
    }

    // A serialisation callback of two parameters: it keeps the call information's time stamp beside the
    // value it read or wrote.
    public class InformedStateScript : ScriptComponent
    {
        static int outgoing;
        static string seen = "";

        public static void Reset() { outgoing = 0; seen = ""; }
        public static void SetOutgoing() { outgoing = 41; }
        public static string Seen() { return seen; }

        void OnNetworkSerialize(NetworkStream stream, NetCallInfo info)
        {
            int value = stream.IsWriting ? outgoing : -1;
            stream.Serialize(ref value);
            seen += (stream.IsReading ? "read " : "wrote ") + value + " at " + info.Timestamp.ToString(System.Globalization.CultureInfo.InvariantCulture) + ";";
        }
    }
}
