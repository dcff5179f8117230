using VireoEngine;

// The physics yard's trigger box at the foot of the ramp: the first time a body enters it (the ball rolling
// down the ramp) it adds its points to the game's score. A ball that rolls back in wins nothing more.
public class YardTrigger : ScriptComponent
{
    // tools/builder/SamplePhysicsLayout.h holds the same number for the whole-run test.
    public int points = 15;

    bool entered;

    void OnTriggerEnter()
    {
        if (entered)
        {
            return;
        }
        entered = true;
        GameScore.Add(points, "the ball in the yard's trigger");
    }
}
