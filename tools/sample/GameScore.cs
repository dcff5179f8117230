using VireoEngine;

// The game's score: the points the player wins (reaching a clicked point, pressing the HUD's button), shown
// by the HUD and written to the log with what won them. Every run with the same input wins the same points.
// In a network game the score is the server's: the server sends each change to the client, whose own
// points count for nothing.
public static class GameScore
{
    public static int Points { get; private set; }

    public static void Add(int points, string reason)
    {
        if (NetworkGame.FollowsServer)
        {
            return;
        }
        Points += points;
        ScriptLog.Info("Score: +" + points + " for " + reason + ", " + Points + " in all");
        NetworkGame.ScoreChanged(Points, reason);
    }

    // The score as the server has it.
    public static void SetFromServer(int points, string reason)
    {
        if (points == Points)
        {
            return;
        }
        Points = points;
        ScriptLog.Info("Score: " + Points + " in all from the server, for " + reason);
    }

    // The line the game ends with; the sample game's tests read the score from it.
    public const string FinalLine = "Final score: ";

    public static void LogFinal()
    {
        ScriptLog.Info(FinalLine + Points);
    }
}
