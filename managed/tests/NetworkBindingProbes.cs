using VireoEngine;

namespace VireoEngineTests
{
    // Calls of the network bindings for the tests, each giving what it saw as text where there is a result.
    public static class NetworkBindingProbes
    {
        public static void EnableGroup33() { Network.SetSendingEnabled(33, true); }

        public static string CompareViewIds()
        {
            NetViewId a = new NetViewId { Prefix = 0, Number = 5, Kind = 0 };
            NetViewId b = new NetViewId { Prefix = 0, Number = 5, Kind = 1 };
            NetViewId c = new NetViewId { Prefix = 0, Number = 5, Kind = 0 };
            return Network.ViewIdsEqual(ref a, ref b) + "," + Network.ViewIdsEqual(ref a, ref c);
        }

        public static string UnknownPlayerPort() { return Network.GetPlayerPort(42).ToString(); }

        public static string LimitToPlayers() { return Network.SetMaxConnections(-1).ToString(); }

        public static string CachedTest() { return Network.TestConnection(false) + "," + Network.TestConnectionNat(false); }

        public static string SendRates()
        {
            Network.SendRate = 30;
            string first = Network.SendRate.ToString();
            Network.SendRate = 0;
            return first + "," + Network.SendRate;
        }

        public static string PingAfterDispose()
        {
            NetworkPing ping = new NetworkPing("127.0.0.1");
            string host = ping.Host;
            ping.Dispose();
            return host + "," + ping.IsDone + "," + ping.Time + "," + ping.Host.Length;
        }

        public static string ViewIdText()
        {
            NetViewId scene = new NetViewId { Prefix = 2, Number = 7, Kind = 1 };
            NetViewId allocated = new NetViewId { Prefix = 0, Number = 9, Kind = 0 };
            return Network.ViewIdText(ref scene) + "|" + Network.ViewIdText(ref allocated);
        }

        public static void SetReceiver() { Network.SetEventReceiver("the receiver"); }
        public static void ClearReceiver() { Network.SetEventReceiver(null); }
        public static string ListingReceiverIsNull() { return (ServerListing.EventReceiver == null).ToString(); }

        // Every record of the server list, its fields in order, records after one another.
        public static string ServerList()
        {
            string text = "";
            foreach (NetHostRecord record in ServerListing.GetServerList())
            {
                text += record.NatEnabled + "|" + record.Category + "|" + record.Title + "|" + record.PlayerCount +
                        "|" + record.PlayerCapacity + "|" + string.Join(",", record.LocalAddresses) + "|" +
                        record.Port + "|" + record.NeedsPassword + "|" + record.Description + "|" +
                        record.ServiceText + ";";
            }
            return text;
        }
    }
}
