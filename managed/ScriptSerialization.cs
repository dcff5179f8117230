using System;

namespace VireoEngine
{
    // Marks a private field of a script class for storage.
    [AttributeUsage(AttributeTargets.Field)]
    public sealed class SavedField : Attribute
    {
    }

    // A script class that implements it is told before its fields are stored and after they are loaded.
    public interface ISerializationHooks
    {
        void BeforeStore();
        void AfterLoad();
    }
}
