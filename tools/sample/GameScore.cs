using VireoEngine;

// The game's score: the points the player wins (reaching a clicked point, pressing the HUD's button), shown
// by the HUD and written to the log with what won them. Every run with the same input wins the same points.
public static class GameScore
{
    public static int Points { get; private set; }

    public static void Add(int points, string reason)
    {
        Points += points;
        ScriptLog.Info("Score: +" + points + " for " + reason + ", " + Points + " in all");
    }

    // The line the game ends with; the sample game's tests read the score from it.
    public const string FinalLine = "Final score: ";

    public static void LogFinal()
    {
        ScriptLog.Info(FinalLine + Points);
    }
}
