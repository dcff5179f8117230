using System;
using System.Collections;
using VireoEngine;

namespace VireoEngineTests
{
    // Event methods with good and bad signatures, for the method tables of script class records.
    public class RecordEvents : ScriptComponent
    {
        void OnFrame() {}
        void OnFrameEnd(int ignored) {}
        IEnumerator OnFixedStep() { yield break; }
        IEnumerator OnValidated() { yield break; }
        void OnLateStart() {}
        IEnumerator OnStart() { yield break; }
        void OnAudioSamples(float[] samples, int channels) {}
    }

    public class RecordAudioShort : ScriptComponent
    {
        void OnAudioSamples(float[] samples) {}
    }

    public class RecordAudioWrong : ScriptComponent
    {
        void OnAudioSamples(int[] samples, int channels) {}
    }

    public class RecordBase : ScriptComponent
    {
        public virtual void OnFrame() {}
        void OnCreated() {}
    }

    public class RecordDerived : RecordBase
    {
        public override void OnFrame() {}
    }

    public class RecordMessages : ScriptComponent
    {
        void ZzRecordNoArgument() {}
        void ZzRecordNoArgumentTaken(int value) {}
        void ZzRecordInt(int value) {}
        void ZzRecordIntAsFloat(float value) {}
        void ZzRecordAnything(object value) {}
        void ZzRecordTwo(int a, int b) {}
        void ZzRecordComponent(Component value) {}
        void ZzRecordTransform(Transform value) {}
        void ZzRecordSkipped(int value) {}
    }

    public abstract class RecordAbstract : ScriptComponent
    {
    }

    public class RecordGeneric<T> : ScriptComponent
    {
    }

    // What invokeFixedNamedMethod calls.
    public class FixedMethodTarget
    {
        public static int Calls;
        void OnScriptEvent(int ignored) {}
        void OnScriptEvent() { Calls++; }
    }

    public class FixedMethodThrower
    {
        void OnScriptEvent() { throw new InvalidOperationException("fixed method"); }
    }

    public static class EngineStartupProbe
    {
        public static int StartCount() { return EngineStartup.StartCount; }
        public static string DataFolder() { return EngineStartup.DataFolder; }
    }
}
