using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VireoEngine
{
    public enum NetworkRole
    {
        None = 0,
        Server = 1,
        Client = 2,
    }

    // How a replica sends its state: not at all, its changes after one full state (guaranteed, in order),
    // or its full state every pass (the latest one only).
    public enum ReplicationMode
    {
        Off = 0,
        GuaranteedDelta = 1,
        BestEffortFull = 2,
    }

    // Who a remote call reaches: the server, everyone else, everyone including the caller; the buffered
    // forms are also replayed to players who join later.
    public enum RemoteCallMode
    {
        Server = 0,
        Others = 1,
        All = 2,
        OthersBuffered = 5,
        AllBuffered = 6,
    }

    // The network game of this process: a server of several clients or the client of one server.
    public static class Network
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetPlayerPort(int player);
        public static extern int OwnPort { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // This process's port as the other side sees it (0 when none has said).
        public static extern int ExternalPort { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ClearViewId(out NetViewId id);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsViewIdMine(ref NetViewId id);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetViewIdOwner(ref NetViewId id, out int player);
        // All three words compared.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool ViewIdsEqual(ref NetViewId a, ref NetViewId b);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern ReplicationComponent FindReplica(ref NetViewId id);
        // 0 when started; the outcome arrives as the server-started event.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int StartServerWithNat(int connections, int port, bool natTraversal);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int StartServer(int connections, int port);
        public static extern int LogDetail
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        // Only before a server starts or a connection is made; -1 when refused.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int EnableSecureJoin();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Disconnect(int blockMilliseconds);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CloseConnection(int player, bool sendNotification);
        public static extern int OwnPlayerId { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void AllocateViewId(out NetViewId id);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyViewObject(NetViewId id);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyPlayerObjects(int player);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int RemoveBufferedCalls(int player, ref NetViewId id, int groupMask);
        public static extern bool IsClient { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool IsServer { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern NetworkRole Role { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // Kept by the manager until replaced (null lets it go); the network's events still reach every active
        // entity.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetEventReceiver(object receiver);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetAveragePing(int player);
        // State passes a second.
        public static extern float SendRate
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public static extern bool IsMessageQueueRunning
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetReceivingEnabled(int player, int group, bool enabled);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetSendingEnabled(int group, bool enabled);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetPlayerSendingEnabled(int player, int group, bool enabled);
        // The network clock in seconds.
        public static extern double Time { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // How many replica ids this process keeps at hand (1 or more).
        public static extern int ViewIdReserve
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public static extern bool UseNat
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public static extern string FacilitatorAddress { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int FacilitatorPort
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public static extern int MaxConnections { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // -1: the current number of players. Gives the limit set.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int SetMaxConnections(int count);
        public static extern int RelayPort
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public static extern bool UseRelay
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern NetPlayer[] Players { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string GetPlayerAddress(int player);
        public static extern string OwnAddress { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string GetPlayerPeerId(int player);
        public static extern string OwnPeerId { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string ViewIdText(ref NetViewId id);
        public static extern string JoinPassword { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // An empty text sets none.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int SetJoinPassword(string password);
        // 0 when started; the outcome arrives as the joined-server or join-failed event.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int Connect(string host, int remotePort, int localPort, string password);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int ConnectThroughNat(string peerId, string password);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetFacilitatorHost(string host);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetRelayHost(string host);
        public static extern string RelayPassword
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public static extern string FacilitatorAddressAsSet { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int ConnectToHosts(string[] hosts, int remotePort, int localPort, string password);
        // The connection test's result: -1 while it runs, -2 on an error; force starts a new test.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int TestConnection(bool force);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int TestConnectionNat(bool force);
        public static extern string TesterAddress { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int TesterPort { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int SetTesterPort(int port);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int SetTesterHost(string host);
        public static extern bool HasPublicAddress { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // The local address this machine uses toward the internet.
        public static extern string AddressTowardInternet { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // A copy of one of the network's spawn templates, made on every process.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object Spawn(Object prefab, ref Vector3 position, ref Quaternion rotation, int group);
    }

    // The listing of game servers on the master server.
    public static class ServerListing
    {
        public static extern int Port
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void WithdrawServer();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ClearServerList();
        public static extern int RefreshSeconds
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public static extern bool ExcludeHostPlayer
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RequestServerList(string category);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void PublishServer(string category, string title, string description);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetHost(string host);
        public static extern string HostAddress { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // The servers of the last list received, one record each.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern NetHostRecord[] GetServerList();
        // The listing's events reach every active entity; it keeps no receiver of its own, so this is null.
        public static extern object EventReceiver { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    // One server of the listing, as the master server described it. Filled by the engine in this order.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class NetHostRecord
    {
        public int NatEnabled;
        // The category the list was asked for.
        public string Category;
        public string Title;
        public int PlayerCount;
        public int PlayerCapacity;
        public string[] LocalAddresses;
        public int Port;
        // 1 when joining needs a password.
        public int NeedsPassword;
        public string Description;
        // The text the listing service adds to every row.
        public string ServiceText;
    }

    // One echo request to a host, run on the network's ping thread. The first field is the native request;
    // Dispose gives it back.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class NetworkPing : IDisposable
    {
        internal IntPtr nativePing;

        public NetworkPing(string host)
        {
            Start(host);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Dispose();
        public extern bool IsDone { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // The round trip in milliseconds; -1 without an answer.
        public extern int Time { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern string Host { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Start(string host);
    }

    // What a replica's script serialisation callback reads and writes its state through; only valid during
    // the callback. The first field is the native stream.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class NetworkStream
    {
        internal IntPtr nativeStream;

        NetworkStream()
        {
        }

        public bool Serialize(ref bool value) { return SerializeBool(ref value); }
        public bool Serialize(ref byte value) { return SerializeByte(ref value); }
        public void Serialize(ref short value) { SerializeShort(ref value); }
        public bool Serialize(ref int value) { return SerializeInt(ref value); }
        public bool Serialize(ref float value, float tolerance) { return SerializeFloat(ref value, tolerance); }
        public bool Serialize(ref Quaternion value, float tolerance)
        {
            return SerializeQuaternion(ref value, tolerance);
        }
        public bool Serialize(ref Vector3 value, float tolerance) { return SerializeVector3(ref value, tolerance); }
        public void Serialize(ref NetViewId value) { SerializeViewId(ref value); }
        public void Serialize(ref string value) { SerializeString(ref value); }

        public extern bool IsReading { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool IsWriting { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool SerializeBool(ref bool value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool SerializeByte(ref byte value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SerializeShort(ref short value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool SerializeInt(ref int value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool SerializeFloat(ref float value, float tolerance);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool SerializeQuaternion(ref Quaternion value, float tolerance);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool SerializeVector3(ref Vector3 value, float tolerance);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SerializeViewId(ref NetViewId value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SerializeString(ref string value);
    }

    // The component that makes its entity take part in the network game.
    public sealed partial class ReplicationComponent : EnableableComponent
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void CallRemote(string name, RemoteCallMode mode, object[] arguments);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void CallRemoteOnPlayer(string name, int player, object[] arguments);
        // The component whose state is sent: the transform, or a script with a serialisation callback.
        public extern Component StateSource
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern ReplicationMode Mode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void GetViewId(out NetViewId id);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetViewId(ref NetViewId id);
        // 0 to 31.
        public extern int Group
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        // Whether the player receives this replica's state; false for a player who is not connected.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool SetVisibleTo(int player, bool visible);
    }
}
