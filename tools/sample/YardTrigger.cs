using VireoEngine;

// The physics yard's trigger box at the foot of the ramp: when the ball rolling down the ramp first enters
// it, it adds its points to the game's score. The ball rolling back in wins nothing more.
public class YardTrigger : ScriptComponent
{
    public string ballName = "Yard Rolling Ball";
    // tools/builder/SamplePhysicsLayout.h holds the same number for the whole-run test.
    public int points = 15;

    bool entered;

    void triggerEntered(Component other)
    {
        if (entered || other == null || other.Entity.Name != ballName)
        {
            return;
        }
        entered = true;
        GameScore.Add(points, "the ball in the yard's trigger");
    }
}
