using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

// The hit flag and the path's second word are written by the engine, never by managed code.
#pragma warning disable 0649, 0169

namespace VireoEngine
{
    // A point found on the navigation mesh: where, the wall's normal (zero when none), the distance from the
    // query's start, the flags of the polygon involved, and whether something was hit.
    [StructLayout(LayoutKind.Sequential)]
    public struct NavSurfaceHit
    {
        public Vector3 Position;
        public Vector3 Normal;
        public float Distance;
        public int Mask;
        int hitFlag;
        public bool Hit { get { return hitFlag != 0; } }
    }

    // An off-mesh link an agent crosses or will cross: Valid is 1 when the record was filled; OwnerId is the
    // instance id of the link component that owns the link (0 for none).
    [StructLayout(LayoutKind.Sequential)]
    public struct NavLinkCrossingInfo
    {
        public int Valid;
        public int Activated;
        public int OwnerId;
        public int LinkValue;
        public Vector3 Start;
        public Vector3 End;
    }

    public enum NavPathState
    {
        Complete = 0,
        Partial = 1,
        Invalid = 2,
    }

    // A path over the navigation mesh, held in a native record (its first field) that the constructor makes
    // and the finalizer frees; a new path is invalid.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class NavPath
    {
        internal IntPtr nativeRecord;
        IntPtr reserved;

        public NavPath()
        {
            Init();
        }

        ~NavPath()
        {
            Cleanup();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Init();
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Cleanup();

        // Forgets the path's polygons.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ClearCorners();

        public extern NavPathState Status
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The corner points from the start to the end (empty without a mesh or polygons).
        public extern Vector3[] Corners
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }

    // The queries of the scene's navigation mesh. An area mask selects the areas a query may cross (AllAreas:
    // every one). Without a mesh every query returns false, empty arrays or a reset hit.
    public static class Navigation
    {
        public const int AllAreas = -1;

        public static bool Raycast(Vector3 start, Vector3 end, out NavSurfaceHit hit, int areaMask)
        {
            return RaycastByRef(ref start, ref end, out hit, areaMask);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool RaycastByRef(ref Vector3 start, ref Vector3 end, out NavSurfaceHit hit, int areaMask);

        // The path must not be null.
        public static bool CalculatePath(Vector3 start, Vector3 end, int areaMask, NavPath path)
        {
            return CalculatePathByRef(ref start, ref end, areaMask, path);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool CalculatePathByRef(ref Vector3 start, ref Vector3 end, int areaMask, NavPath path);

        public static bool FindClosestEdge(Vector3 position, out NavSurfaceHit hit, int areaMask)
        {
            return FindClosestEdgeByRef(ref position, out hit, areaMask);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool FindClosestEdgeByRef(ref Vector3 position, out NavSurfaceHit hit, int areaMask);

        public static bool SamplePosition(Vector3 position, out NavSurfaceHit hit, float maxDistance, int areaMask)
        {
            return SamplePositionByRef(ref position, out hit, maxDistance, areaMask);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool SamplePositionByRef(ref Vector3 position, out NavSurfaceHit hit, float maxDistance,
                                               int areaMask);

        // The mesh's triangles: vertices, three indices a triangle, and the area of each triangle.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Triangulate(out Vector3[] vertices, out int[] indices, out int[] areas);
        public static void Triangulate(out Vector3[] vertices, out int[] indices)
        {
            TriangulateShort(out vertices, out indices);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void TriangulateShort(out Vector3[] vertices, out int[] indices);

        // The link component whose instance id an off-mesh link carries as its owner, or null.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern NavLinkComponent GetLinkComponentOfOwner(int instanceId);

        // Areas are 0 to 31; others are refused with a report.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetAreaCost(int area, float cost);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float GetAreaCost(int area);
        // -1 when no area has the name.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetAreaFromName(string name);
    }

    // Connects two places of the navigation mesh between the positions of two transforms (a run-time link),
    // or controls a baked off-mesh link.
    public sealed partial class NavLinkComponent : EnableableComponent
    {
        public extern Transform Start
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern Transform End
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        // 0 to 31; others are refused with a report. Area 1 never gets a run-time link.
        public extern int Area
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        // Below 0: the area's cost applies.
        public extern float CostFactor
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        // Takes effect at the next rebuild.
        public extern bool TwoWay
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern bool Passable
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        // Rebuild the link when an end moves.
        public extern bool AutoUpdate
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern bool Occupied
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Rebuild();
    }

    // A cylinder agents keep away from: avoided by the crowd, or, with Carving on, cut out of the mesh's
    // tiles (cut again once it moved by more than CarveMoveThreshold). A velocity that is not finite and a
    // NaN threshold are refused with a report.
    public sealed partial class NavObstacleComponent : EnableableComponent
    {
        public extern float Height
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern float Radius
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public Vector3 Velocity
        {
            get { Vector3 value; GetVelocityByRef(out value); return value; }
            set { SetVelocityByRef(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetVelocityByRef(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetVelocityByRef(ref Vector3 value);
        public extern bool Carving
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern float CarveMoveThreshold
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }

    // Makes its entity walk on the navigation mesh, moving and turning its transform each frame. Setters
    // refuse NaN speeds and ground offsets and avoidance levels outside 0 to 4 with a report.
    public sealed partial class NavAgentComponent : EnableableComponent
    {
        public extern float Radius
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern float Height
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern float GroundOffset
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern float Speed
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern float TurnSpeed
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern float Acceleration
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern float ArrivalDistance
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern int AvoidanceLevel
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern int Precedence
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern int AllowedAreaMask
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern bool CrossLinksAutomatically
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern bool BrakeBeforeEnd
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern bool ReplanWhenInvalid
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern bool DrivesPosition
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
        public extern bool DrivesRotation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // False (the destination unchanged) when the agent is not in the crowd, the point is off the mesh or
        // the crowd refuses it.
        public bool TravelTo(Vector3 target) { return TravelToByRef(ref target); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool TravelToByRef(ref Vector3 target);
        public Vector3 Destination
        {
            get { Vector3 value; GetDestinationByRef(out value); return value; }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetDestinationByRef(out Vector3 value);
        // The end of the path the agent follows (zero while not in the crowd).
        public Vector3 PathEnd
        {
            get { Vector3 value; GetPathEndByRef(out value); return value; }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetPathEndByRef(out Vector3 value);
        public Vector3 SimulatedPosition
        {
            get { Vector3 value; GetSimulatedPositionByRef(out value); return value; }
            set { SetSimulatedPositionByRef(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetSimulatedPositionByRef(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetSimulatedPositionByRef(ref Vector3 value);
        public Vector3 NextCorner
        {
            get { Vector3 value; GetNextCornerByRef(out value); return value; }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetNextCornerByRef(out Vector3 value);
        public Vector3 Velocity
        {
            get { Vector3 value; GetVelocityByRef(out value); return value; }
            set { SetVelocityByRef(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetVelocityByRef(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetVelocityByRef(ref Vector3 value);
        public Vector3 PlannedVelocity
        {
            get { Vector3 value; GetPlannedVelocityByRef(out value); return value; }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetPlannedVelocityByRef(out Vector3 value);
        public extern float DistanceLeft
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
        public extern bool IsCrossingLink
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetCurrentLinkUsable(bool usable);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool GetCurrentLinkInfo(out NavLinkCrossingInfo info);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool GetNextLinkInfo(out NavLinkCrossingInfo info);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void FinishLinkCrossing();
        public extern bool HasPath
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
        public extern bool IsPlanning
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
        public extern bool IsPathOutdated
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
        public extern NavPathState PathState
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
        public bool Teleport(Vector3 position) { return TeleportByRef(ref position); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool TeleportByRef(ref Vector3 position);
        public void Displace(Vector3 offset) { DisplaceByRef(ref offset); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void DisplaceByRef(ref Vector3 offset);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Halt(bool freeze);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Proceed();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ClearPath();
        // The path must not be null.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool AssignPath(NavPath path);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void CopyPath(NavPath path);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool NearestBoundaryEdge(out NavSurfaceHit hit);
        public bool CastRay(Vector3 target, out NavSurfaceHit hit) { return CastRayByRef(ref target, out hit); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool CastRayByRef(ref Vector3 target, out NavSurfaceHit hit);
        public bool PlanPathTo(Vector3 target, NavPath path) { return PlanPathToByRef(ref target, path); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool PlanPathToByRef(ref Vector3 target, NavPath path);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool ProbeAlongPath(int areaMask, float maxDistance, out NavSurfaceHit hit);
        // Areas are 0 to 31; others are refused with a report.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetAreaTravelCost(int area, float cost);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetAreaTravelCost(int area);
    }
}
