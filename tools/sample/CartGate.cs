using VireoEngine;

// The trigger between the posts of the cart's gate in the yard: when the cart first drives into it, it adds
// its points to the game's score. Driving back through wins nothing more.
public class CartGate : ScriptComponent
{
    public string cartName = "Yard Cart";
    // tools/builder/SamplePhysicsLayout.h holds the same number for the whole-run test.
    public int points = 20;

    bool passed;

    void triggerEntered(Component other)
    {
        if (passed || other == null || other.Entity.Name != cartName)
        {
            return;
        }
        passed = true;
        GameScore.Add(points, "the cart through its gate");
    }
}
