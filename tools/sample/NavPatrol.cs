using VireoEngine;

// The sample game's walker: a navigation agent that this script sends along a lane behind the player, from
// one end to the other and back, round the carving cylinder on the way. It writes where it sends the
// walker to the log, and four times a second the walker's position (as its transform holds it) and its
// distance from the cylinder's axis.
public class NavPatrol : ScriptComponent
{
    public string walkerName = "Walker";
    public string obstacleName = "Nav Obstacle";
    public float laneStart = -3.0f;
    public float laneEnd = 4.5f;
    public float laneDepth = 1.5f;
    // Seconds between two reports.
    public float reportInterval = 0.25f;
    // How near the end of the lane counts as there.
    public const float ArrivalDistance = 0.1f;

    NavAgentComponent agent;
    Transform walker;
    Transform obstacle;
    bool outward = true;
    float nextReport;

    void OnStart()
    {
        Entity found = Entity.Find(walkerName);
        agent = found != null ? found.GetComponent<NavAgentComponent>() : null;
        Entity pillar = Entity.Find(obstacleName);
        obstacle = pillar != null ? pillar.Transform : null;
        if (agent == null || obstacle == null)
        {
            ScriptLog.Error("NavPatrol: no navigation agent named " + walkerName + " or no " + obstacleName);
            agent = null;
            return;
        }
        walker = found.Transform;
        SendTo(laneEnd);
    }

    void SendTo(float x)
    {
        Vector3 target = new Vector3 { X = x, Y = 0.0f, Z = laneDepth };
        bool sent = agent.TravelTo(target);
        ScriptLog.Info("NavPatrol: walker sent to x " + Report(x) + " z " + Report(laneDepth) +
                       (sent ? "" : " (refused)"));
    }

    void OnFrame()
    {
        if (agent == null)
        {
            return;
        }
        if (!agent.IsPlanning && agent.DistanceLeft <= ArrivalDistance)
        {
            outward = !outward;
            SendTo(outward ? laneEnd : laneStart);
        }
        if (Time.Now < nextReport)
        {
            return;
        }
        nextReport = Time.Now + reportInterval;
        Vector3 at = walker.Position;
        Vector3 centre = obstacle.Position;
        float dx = at.X - centre.X;
        float dz = at.Z - centre.Z;
        ScriptLog.Info("NavPatrol: time " + Report(Time.Now) + " walker at x " + Report(at.X) + " z " +
                       Report(at.Z) + " obstacle distance " + Report((float)System.Math.Sqrt(dx * dx + dz * dz)));
    }

    static string Report(float value)
    {
        return value.ToString("F2", System.Globalization.CultureInfo.InvariantCulture);
    }
}
