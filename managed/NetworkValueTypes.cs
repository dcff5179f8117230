// The script values of the network layer that remote calls carry: a player, a replica id, the information a
// receiver gets about a call, and the attribute that marks a script method as callable across the network.
// Their layouts are read and written by the engine, so the field orders are fixed.
using System;
using System.Runtime.InteropServices;

namespace VireoEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public struct NetPlayer { public int Id; }

    // Three words: the scene prefix, the id number and the kind (1: numbered in a scene). All zero: no id.
    [StructLayout(LayoutKind.Sequential)]
    public struct NetViewId { public int Prefix, Number, Kind; }

    // Filled by the receiver of a remote call for a last parameter of this type; never sent.
    [StructLayout(LayoutKind.Sequential)]
    public struct NetCallInfo
    {
        public double Timestamp;
        public NetPlayer Sender;
        public NetViewId ViewId;
    }

    [AttributeUsage(AttributeTargets.Method)]
    public sealed class RemoteCallAttribute : Attribute { }
}
