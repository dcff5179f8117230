namespace VireoTestAbsent
{
    // A type that the test scripts' broken signatures name; its library is never put beside them.
    public class Missing
    {
    }
}
