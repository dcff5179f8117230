// The three classes of a device plug-in's script library, in no namespace as the engine looks them up.
public static class SplashGate
{
    // The answers still to give "holding"; every question is counted.
    static int holdFor = 0;
    static int questions = 0;

    public static void Reset(int hold)
    {
        holdFor = hold;
        questions = 0;
    }

    public static int Questions()
    {
        return questions;
    }

    public static bool IsHoldingSplash()
    {
        ++questions;
        if (holdFor > 0)
        {
            --holdFor;
            return true;
        }
        return false;
    }
}

public class SplashView : VireoEngine.ScriptComponent
{
}

public class SplashCamera : VireoEngine.ScriptComponent
{
}
