using VireoEngine;

// The sample game's walker: a navigation agent that goes where the player clicks on the ground. A press of
// the left mouse button (away from the HUD) casts a ray from the camera through the pointer onto the ground
// plane and sends the walker to that point over the navigation mesh (round the carving cylinder when it
// stands in the way); reaching the point wins points. The agent plans and steers, and the walker's character
// mover walks it to where the agent's simulation has it each frame, sliding along what stands in the way. It
// writes each click, each arrival and, four times a second, the walker's position (as its transform holds it)
// and its distance from the cylinder's axis to the log.
public class NavPatrol : ScriptComponent
{
    public string walkerName = "Walker";
    public string obstacleName = "Nav Obstacle";
    public string cameraName = "Main Camera";
    // Units per second, and units per second squared to reach that speed.
    public float walkerSpeed = 5.0f;
    public float walkerAcceleration = 20.0f;
    public int pointsPerArrival = 10;
    // Seconds between two reports.
    public float reportInterval = 0.25f;
    // How near the clicked point counts as there.
    public const float ArrivalDistance = 0.1f;
    // The ground plane's height: the navigation mesh lies on it.
    public const float GroundHeight = 0.0f;

    NavAgentComponent agent;
    CharacterMover mover;
    Transform walker;
    Transform obstacle;
    Camera view;
    bool travelling;
    int sentFrame;
    float nextReport;

    void OnStart()
    {
        Entity found = Entity.Find(walkerName);
        agent = found != null ? found.GetComponent<NavAgentComponent>() : null;
        Entity pillar = Entity.Find(obstacleName);
        obstacle = pillar != null ? pillar.Transform : null;
        Entity cameraEntity = Entity.Find(cameraName);
        view = cameraEntity != null ? cameraEntity.GetComponent<Camera>() : null;
        if (agent == null || obstacle == null || view == null)
        {
            ScriptLog.Error("NavPatrol: no navigation agent named " + walkerName + ", no " + obstacleName +
                            " or no camera named " + cameraName);
            agent = null;
            return;
        }
        walker = found.Transform;
        mover = found.GetComponent<CharacterMover>();
        if (mover != null)
        {
            agent.DrivesPosition = false;
        }
        agent.Speed = walkerSpeed;
        agent.Acceleration = walkerAcceleration;
    }

    void OnFrame()
    {
        if (agent == null)
        {
            return;
        }
        if (NetworkGame.FollowsServer)
        {
            // A client's walker is where the server's is.
            Report();
            return;
        }
        if (PlayerInput.MouseButtonDown(0) && !SamplePanel.PointerOverHud())
        {
            SendToPointer();
        }
        else if (HasArrived())
        {
            travelling = false;
            GameScore.Add(pointsPerArrival, "reaching the clicked point");
        }
        Follow();
        Report();
    }

    // The mover walks the walker level to the agent's simulated point.
    void Follow()
    {
        if (mover == null)
        {
            return;
        }
        Vector3 target = agent.SimulatedPosition;
        Vector3 at = walker.Position;
        mover.Move(new Vector3 { X = target.X - at.X, Y = 0.0f, Z = target.Z - at.Z });
    }

    // The planner answers from the frame after the request on.
    bool HasArrived()
    {
        return travelling && Time.FrameCount > sentFrame && !agent.IsPlanning &&
               agent.DistanceLeft <= ArrivalDistance;
    }

    void SendToPointer()
    {
        Vector3 pointer = PlayerInput.PointerPosition;
        Vector3 ground;
        if (!GroundUnder(pointer, out ground))
        {
            ScriptLog.Info("NavPatrol: the click at " + Report(pointer.X) + ", " + Report(pointer.Y) +
                           " is not on the ground");
            return;
        }
        travelling = agent.TravelTo(ground);
        sentFrame = Time.FrameCount;
        ScriptLog.Info("NavPatrol: click at " + Report(pointer.X) + ", " + Report(pointer.Y) +
                       ": walker sent to x " + Report(ground.X) + " z " + Report(ground.Z) +
                       (travelling ? "" : " (refused)"));
    }

    // Where the camera's ray through a pixel meets the ground plane; false for a ray that rises or runs
    // level with it.
    bool GroundUnder(Vector3 pixel, out Vector3 ground)
    {
        Ray ray = view.ScreenPointToRay(new Vector3 { X = pixel.X, Y = pixel.Y, Z = 0.0f });
        ground = new Vector3();
        if (ray.Direction.Y > -1e-6f)
        {
            return false;
        }
        float distance = (GroundHeight - ray.Origin.Y) / ray.Direction.Y;
        ground = new Vector3 { X = ray.Origin.X + ray.Direction.X * distance, Y = GroundHeight,
                               Z = ray.Origin.Z + ray.Direction.Z * distance };
        return true;
    }

    void Report()
    {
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
