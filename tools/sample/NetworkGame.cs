using System;
using VireoEngine;

// The sample game for two programs. The program hosts or joins before its first frame (its -host-game and
// -join-game options); the game then sees its role here. On the server, the walker, the turning cube and
// every 3D physics body of the scene are replicated objects whose transforms the network sends (a full
// state once, then their changes); the client's copies of them follow, moved by nothing of the client's
// own: its bodies are kinematic, its director does not turn the cube nor does its clip raise it, its
// walker is not walked, and it replays no recorded input. The score is the server's: each change reaches
// the client by a remote call, and so does the final score when the server's game ends, which ends the
// client's too. A game with no session (one program, or a client whose server never answered) is the game
// for one.
public class NetworkGame : ScriptComponent
{
    public const string EntityName = "Network Game";
    public const string WalkerName = "Walker";

    // The ids of the replicas: the game's own (carrying the remote calls), then the cube, the walker and
    // the bodies in the order of their names. Both programs number them alike, as scene replicas.
    public const int GameReplicaNumber = 1;
    public const float MostStatePassesASecond = 1000.0f;

    static NetworkGame current;
    static readonly System.Collections.Generic.List<Entity> replicated = new System.Collections.Generic.List<Entity>();
    ReplicationComponent replica;
    bool ending;

    // True on a client that has joined: its replicated objects follow the server's.
    public static bool FollowsServer
    {
        get { return Network.IsClient; }
    }

    // Made by the director at its start when the program has a session.
    public static void Begin(Entity cube)
    {
        if (Network.Role == NetworkRole.None || current != null)
        {
            return;
        }
        // A state pass every frame (the rate is the most a second; a frame is never that short): the copies
        // are at most a frame behind, and the last frame's state goes out before the server's game ends.
        Network.SendRate = MostStatePassesASecond;
        Entity entity = new Entity(EntityName);
        current = entity.AddComponent<NetworkGame>();
        current.replica = Replicate(entity, GameReplicaNumber);
        int number = GameReplicaNumber;
        Replicate(cube, ++number);
        SimpleAnimation clip = cube.GetComponent<SimpleAnimation>();
        if (FollowsServer && clip != null)
        {
            // The server's clip raises the cube; the client's would move its copy between two states.
            clip.Enabled = false;
        }
        Entity walker = Entity.Find(WalkerName);
        if (walker == null)
        {
            ScriptLog.Error("NetworkGame: no walker named " + WalkerName);
        }
        else
        {
            Replicate(walker, ++number);
        }
        int bodies = 0;
        foreach (RigidBody body in BodiesByName())
        {
            Replicate(body.Entity, ++number);
            if (FollowsServer)
            {
                body.IsKinematic = true;
            }
            ++bodies;
        }
        ScriptLog.Info("NetworkGame: " + (Network.IsServer ? "server" : "client") + " of " + number +
                       " replicas (the game, the cube, the walker and " + bodies + " bodies)");
    }

    // Every 3D body of the scene, ordered by its entity's name (the same order in both programs).
    static RigidBody[] BodiesByName()
    {
        VireoEngine.Object[] found = PlayerInput.FindSceneObjectsOfType(typeof(RigidBody));
        RigidBody[] bodies = new RigidBody[found.Length];
        for (int i = 0; i < found.Length; ++i)
        {
            bodies[i] = (RigidBody)found[i];
        }
        Array.Sort(bodies, (a, b) => string.CompareOrdinal(a.Entity.Name, b.Entity.Name));
        for (int i = 1; i < bodies.Length; ++i)
        {
            if (bodies[i].Entity.Name == bodies[i - 1].Entity.Name)
            {
                ScriptLog.Error("NetworkGame: two bodies are named " + bodies[i].Entity.Name +
                                "; their replicas may be swapped");
            }
        }
        return bodies;
    }

    static ReplicationComponent Replicate(Entity entity, int number)
    {
        if (number != GameReplicaNumber)
        {
            replicated.Add(entity);
        }
        ReplicationComponent added = entity.AddComponent<ReplicationComponent>();
        added.StateSource = entity.Transform;
        added.Mode = ReplicationMode.GuaranteedDelta;
        NetViewId id = new NetViewId { Prefix = 0, Number = number, Kind = 1 };
        added.SetViewId(ref id);
        return added;
    }

    // The server's score change, sent to the client.
    public static void ScoreChanged(int points, string reason)
    {
        if (current != null && Network.IsServer)
        {
            current.replica.CallRemote("ScoreIs", RemoteCallMode.Others, new object[] { points, reason });
        }
    }

    // The server has asked for a screenshot of this frame: the client takes one of its copies of the
    // frame's objects (as soon as their state has come), under the same name.
    public static void ScreenshotTaken(int frame)
    {
        if (current != null && Network.IsServer)
        {
            current.replica.CallRemote("TakeScreenshot", RemoteCallMode.Others, new object[] { frame });
        }
    }

    [RemoteCall]
    void TakeScreenshot(int frame)
    {
        Screenshot.Capture(Spinner.ScreenshotFile(frame), 1);
    }

    // The game ends: the server's client hears the final score and ends too. Each program writes where its
    // replicated objects are at the end (a client's are where the server's were at its end).
    public static void End(int points)
    {
        if (current == null)
        {
            return;
        }
        if (Network.IsServer)
        {
            current.replica.CallRemote("GameOver", RemoteCallMode.Others, new object[] { points });
        }
        foreach (Entity entity in replicated)
        {
            Vector3 at = entity.Transform.Position;
            ScriptLog.Info("NetworkGame: at the end " + entity.Name + " is at " + Report(at.X) + " " + Report(at.Y) +
                           " " + Report(at.Z) + " turned " + Report(entity.Transform.LocalEulerAngles.Y));
        }
    }

    static string Report(float value)
    {
        return value.ToString("F4", System.Globalization.CultureInfo.InvariantCulture);
    }

    [RemoteCall]
    void ScoreIs(int points, string reason)
    {
        GameScore.SetFromServer(points, reason);
    }

    [RemoteCall]
    void GameOver(int points)
    {
        GameScore.SetFromServer(points, "the end of the server's game");
        EndWithServer("the server's game is over");
    }

    void EndWithServer(string why)
    {
        if (ending)
        {
            return;
        }
        ending = true;
        ScriptLog.Info("NetworkGame: " + why + "; the game ends");
        Application.Quit();
    }

    // A player of the server has gone (left or lost): the server's game goes on without it.
    void networkClientLeft(int player)
    {
        ScriptLog.Info("NetworkGame: player " + player + " is gone; the game goes on");
    }

    // The client's session has ended (the server left, or was lost): its game ends with it.
    void networkSessionEnded(int reason)
    {
        if (Network.IsClient)
        {
            EndWithServer("the session with the server ended (" + reason + ")");
        }
    }
}
