using System;

namespace VireoEngine
{
    // Misuse that the engine itself defines.
    public class EngineException : Exception
    {
        public EngineException()
        {
        }

        public EngineException(string message) : base(message)
        {
        }
    }
}
