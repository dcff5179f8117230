using System;
using VireoEngine;

namespace VireoEngineTests
{
    // Scripts of the camera image event tests. Each image event is recorded as
    // "<label>:<source id>><destination id>;" (0 for null, the back buffer) and start as "<label>.start;";
    // the classes differ in the image-effect attributes their event carries, and one throws.
    public class ImageEventScript : ScriptComponent
    {
        public static string log = "";

        public static string Log()
        {
            return log;
        }

        public static void Reset()
        {
            log = "";
        }

        protected virtual string Label
        {
            get { return "plain"; }
        }

        static int Id(VireoEngine.Object target)
        {
            return ReferenceEquals(target, null) ? 0 : target.GetId();
        }

        protected void Record(RenderTargetTexture source, RenderTargetTexture destination)
        {
            log += Label + ":" + Id(source) + ">" + Id(destination) + ";";
        }

        void OnStart()
        {
            log += Label + ".start;";
        }

        void OnImageRendered(RenderTargetTexture source, RenderTargetTexture destination)
        {
            Record(source, destination);
        }
    }

    public class LowRangeImageEventScript : ImageEventScript
    {
        protected override string Label
        {
            get { return "low"; }
        }

        [ImageEffectToLowRange]
        void OnImageRendered(RenderTargetTexture source, RenderTargetTexture destination)
        {
            Record(source, destination);
        }
    }

    public class OpaqueImageEventScript : ImageEventScript
    {
        protected override string Label
        {
            get { return "opaque"; }
        }

        [ImageEffectAfterOpaque]
        void OnImageRendered(RenderTargetTexture source, RenderTargetTexture destination)
        {
            Record(source, destination);
        }
    }

    public class BothImageEventScript : ImageEventScript
    {
        protected override string Label
        {
            get { return "both"; }
        }

        [ImageEffectToLowRange]
        [ImageEffectAfterOpaque]
        void OnImageRendered(RenderTargetTexture source, RenderTargetTexture destination)
        {
            Record(source, destination);
        }
    }

    public class ThrowingImageEventScript : ImageEventScript
    {
        protected override string Label
        {
            get { return "throwing"; }
        }

        void OnImageRendered(RenderTargetTexture source, RenderTargetTexture destination)
        {
            Record(source, destination);
            throw new InvalidOperationException("thrown in the image event");
        }
    }
}
