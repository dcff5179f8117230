using VireoEngine;

// The walker's figure: each frame its animator's Speed parameter is the navigation agent's speed over the
// ground, which takes the figure's state machine from standing into its walk cycle and back. It writes to
// the log each time the figure starts walking or stands still.
public class CharacterAnimation : ScriptComponent
{
    public string speedParameter = "Speed";
    public string walkState = "Walk";

    Animator animator;
    NavAgentComponent agent;
    int speedId;
    bool walking;

    void OnStart()
    {
        animator = GetComponent<Animator>();
        agent = GetComponent<NavAgentComponent>();
        if (animator == null || agent == null)
        {
            ScriptLog.Error("CharacterAnimation: the walker has no animator or no navigation agent");
            animator = null;
            return;
        }
        speedId = Animator.StringToHash(speedParameter);
    }

    void OnFrame()
    {
        if (animator == null)
        {
            return;
        }
        Vector3 velocity = agent.Velocity;
        float speed = (float)System.Math.Sqrt(velocity.X * velocity.X + velocity.Z * velocity.Z);
        animator.SetFloat(speedId, speed);
        bool walkingNow = animator.GetCurrentState(0).IsName(walkState);
        if (walkingNow != walking)
        {
            walking = walkingNow;
            ScriptLog.Info("CharacterAnimation: the walker " + (walking ? "walks" : "stands") + " at time " +
                           Time.Now.ToString("F2", System.Globalization.CultureInfo.InvariantCulture));
        }
    }
}
