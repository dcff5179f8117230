using System;
using System.Globalization;
using System.Reflection;
using VireoEngine;

namespace VireoEngineTests
{
    // Navigation driven from a script: an agent sent to a point, the mesh's path and its corners, the
    // queries with and without a mesh, a link component's settings, and bad input offered.
    public static class NavigationBindingProbe
    {
        static NavAgentComponent agent;
        static Entity walker;
        static NavLinkComponent link;
        static Transform linkStart, linkEnd;

        static Vector3 V(float x, float y, float z)
        {
            return new Vector3 { X = x, Y = y, Z = z };
        }

        static string F(float value)
        {
            return value.ToString("R", CultureInfo.InvariantCulture);
        }

        static string Points(Vector3[] points)
        {
            string text = points.Length.ToString();
            foreach (Vector3 p in points)
            {
                text += ";" + F(p.X) + "," + F(p.Z);
            }
            return text;
        }

        public static string Send(float x, float z, float tx, float tz)
        {
            walker = new Entity("walker");
            walker.Transform.Position = V(x, 0, z);
            agent = walker.AddComponent<NavAgentComponent>();
            agent.Speed = 4;
            agent.AvoidanceLevel = 2;
            bool sent = agent.TravelTo(V(tx, 0, tz));
            return sent + "," + agent.IsPlanning + "," + F(agent.Destination.X) + "," + F(agent.Destination.Z);
        }

        public static string Position()
        {
            Vector3 at = walker.Transform.Position;
            return F(at.X) + "," + F(at.Z);
        }

        public static string State()
        {
            NavPath copy = new NavPath();
            agent.CopyPath(copy);
            return agent.HasPath + "," + agent.PathState + "," + (agent.DistanceLeft < 0.1f) + "," + copy.Status;
        }

        // The mesh's corner path between two points, through a path object.
        public static string Corners(float x, float z, float tx, float tz)
        {
            NavPath path = new NavPath();
            string before = path.Status + "," + path.Corners.Length;
            bool found = Navigation.CalculatePath(V(x, 0, z), V(tx, 0, tz), Navigation.AllAreas, path);
            return before + "," + found + "," + path.Status + "|" + Points(path.Corners);
        }

        // Each bad value is refused (with a report) and leaves what was set before.
        public static string BadInput()
        {
            agent.Speed = 2;
            agent.GroundOffset = 0.25f;
            agent.AvoidanceLevel = 3;
            agent.SetAreaTravelCost(4, 3);
            agent.Speed = float.NaN;
            agent.GroundOffset = float.NaN;
            agent.AvoidanceLevel = 5;
            agent.AvoidanceLevel = -1;
            Vector3 before = agent.SimulatedPosition;
            agent.Displace(V(float.NaN, 0, 0));
            agent.SetAreaTravelCost(-1, 7);
            agent.SetAreaTravelCost(32, 7);
            Navigation.SetAreaCost(-1, 7);
            Navigation.SetAreaCost(32, 7);
            Vector3 after = agent.SimulatedPosition;
            return F(agent.Speed) + "," + F(agent.GroundOffset) + "," + agent.AvoidanceLevel + "," +
                   F(agent.GetAreaTravelCost(4)) + "," + (before.X == after.X) + "," + F(agent.GetAreaTravelCost(-1));
        }

        // The static queries (a mesh or none) and the area table.
        public static string Queries()
        {
            NavSurfaceHit hit;
            bool ray = Navigation.Raycast(V(2, 0, 2), V(30, 0, 2), out hit, Navigation.AllAreas);
            string rayText = ray + "," + hit.Hit + "," + F(hit.Position.X) + "," + F(hit.Distance);
            bool sample = Navigation.SamplePosition(V(3.2f, 1, 3.7f), out hit, 2, Navigation.AllAreas);
            string sampleText = sample + "," + F(hit.Position.Y);
            bool edge = Navigation.FindClosestEdge(V(3, 0, 0.5f), out hit, Navigation.AllAreas);
            string edgeText = edge + "," + F(hit.Distance);
            Vector3[] vertices;
            int[] indices;
            int[] areas;
            Navigation.Triangulate(out vertices, out indices, out areas);
            Vector3[] shortVertices;
            int[] shortIndices;
            Navigation.Triangulate(out shortVertices, out shortIndices);
            string triangles = vertices.Length + "," + indices.Length + "," + areas.Length + "," +
                               (shortVertices == null ? "null" : shortVertices.Length.ToString());
            NavPath path = new NavPath();
            bool found = Navigation.CalculatePath(V(2, 0, 2), V(20, 0, 9), Navigation.AllAreas, path);
            return rayText + "|" + sampleText + "|" + edgeText + "|" + triangles + "|" + found + "," + path.Status +
                   "," + path.Corners.Length + "|" + Navigation.GetAreaFromName("Jump") + "," +
                   F(Navigation.GetAreaCost(2)) + "," + Navigation.GetAreaFromName("no such area");
        }

        // A path whose record was freed raises instead of reaching it; freeing it again does nothing.
        public static string DestroyedPath()
        {
            NavPath path = new NavPath();
            MethodInfo cleanup = typeof(NavPath).GetMethod("Cleanup", BindingFlags.NonPublic | BindingFlags.Instance);
            cleanup.Invoke(path, null);
            cleanup.Invoke(path, null);
            string text = "";
            try
            {
                text += path.Status;
            }
            catch (NullReferenceException)
            {
                text += "raised";
            }
            try
            {
                agent.AssignPath(path);
                text += ",assigned";
            }
            catch (NullReferenceException)
            {
                text += ",raised";
            }
            try
            {
                agent.AssignPath(null);
                text += ",assigned";
            }
            catch (NullReferenceException)
            {
                text += ",raised";
            }
            return text;
        }

        public static string AfterDestroy()
        {
            try
            {
                return F(agent.Speed);
            }
            catch (NullReferenceException)
            {
                return "raised";
            }
        }

        public static string MakeLink()
        {
            Entity from = new Entity("from");
            from.Transform.Position = V(3, 0, 8);
            Entity to = new Entity("to");
            to.Transform.Position = V(20, 0, 8);
            linkStart = from.Transform;
            linkEnd = to.Transform;
            link = new Entity("link").AddComponent<NavLinkComponent>();
            link.Start = linkStart;
            link.End = linkEnd;
            link.CostFactor = 0.5f;
            link.AutoUpdate = true;
            link.TwoWay = false;
            link.Area = 3;
            link.Area = 40;
            return (link.Start == linkStart) + "," + (link.End == linkEnd) + "," + F(link.CostFactor) + "," +
                   link.AutoUpdate + "," + link.TwoWay + "," + link.Passable + "," + link.Area + "," +
                   (Navigation.GetLinkComponentOfOwner(link.GetId()) == link) + "," +
                   (Navigation.GetLinkComponentOfOwner(linkStart.GetId()) == null);
        }

        // A carving obstacle placed on the way; its bad values are refused and leave what was set.
        public static string MakeObstacle(float x, float z, float radius, float unused)
        {
            Entity pillar = new Entity("obstacle");
            pillar.Transform.Position = V(x, 0, z);
            NavObstacleComponent obstacle = pillar.AddComponent<NavObstacleComponent>();
            obstacle.Radius = radius;
            obstacle.Height = 2;
            obstacle.CarveMoveThreshold = 0.25f;
            obstacle.Velocity = V(1, 0, 0);
            obstacle.Velocity = V(float.NaN, 0, 0);
            obstacle.CarveMoveThreshold = float.NaN;
            obstacle.Carving = true;
            return F(obstacle.Radius) + "," + F(obstacle.Height) + "," + F(obstacle.CarveMoveThreshold) + "," +
                   F(obstacle.Velocity.X) + "," + obstacle.Carving;
        }

        public static string LinkState()
        {
            string text = link.Occupied + "," + (link.Start == linkStart);
            link.Start = null;
            return text + "," + (link.Start == null);
        }
    }
}
