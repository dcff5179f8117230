using System;
using VireoEngine;

namespace VireoEngineTests
{
    // The machine and graphics-device queries from a script.
    public static class SystemInfoBindingProbe
    {
        static string Flag(bool value)
        {
            return value ? "1" : "0";
        }

        // "processors memory | vendor device level known maxTexture | shadows cube npotTargets volume compute
        // instancing tiled | targets multisampled npot | vibration kind".
        public static string Read()
        {
            return MachineInfo.ProcessorCount + " " + MachineInfo.MemorySize + " | " + MachineInfo.GraphicsVendorId + " " +
                   MachineInfo.GraphicsDeviceId + " " + MachineInfo.GraphicsShaderLevel + " " +
                   MachineInfo.KnownGraphicsValue + " " + MachineInfo.MaxTextureSize + " | " +
                   Flag(MachineInfo.SupportsShadows) + Flag(MachineInfo.SupportsCubeRenderTargets) +
                   Flag(MachineInfo.SupportsNonPowerOfTwoRenderTargets) + Flag(MachineInfo.SupportsVolumeTextures) +
                   Flag(MachineInfo.SupportsCompute) + Flag(MachineInfo.SupportsInstancing) +
                   Flag(MachineInfo.SupportsTiledTextures) + " | " + MachineInfo.RenderTargetCount + " " +
                   MachineInfo.MultisampledRenderTargets + " " + MachineInfo.NonPowerOfTwoSupport + " | " +
                   Flag(MachineInfo.SupportsVibration) + " " + MachineInfo.DeviceKind;
        }

        // "same bound again": a data object made with 'new' gets its component (the answer is the object,
        // now with an id), and a second call keeps that id.
        public static string BindDataObject()
        {
            var data = new VireoEngineTests.SettingsData();
            VireoEngine.Object bound = MachineInfo.CreateScriptComponentFor(data);
            int id = data.GetId();
            VireoEngine.Object again = MachineInfo.CreateScriptComponentFor(data);
            return Flag(ReferenceEquals(bound, data)) + " " + Flag(id != 0) + " " +
                   Flag(ReferenceEquals(again, data) && data.GetId() == id) + " " +
                   Flag(MachineInfo.CreateScriptComponentFor(null) == null);
        }

        public static string Texts()
        {
            return MachineInfo.DeviceIdentifier + "|" + MachineInfo.ComputerName + "|" + MachineInfo.DeviceModel + "|" +
                   MachineInfo.GraphicsMemorySize;
        }

        // The format's answer, or "raised".
        public static string Format(int format)
        {
            try
            {
                return Flag(MachineInfo.SupportsRenderTargetFormat(format));
            }
            catch (ArgumentException)
            {
                return "raised";
            }
        }

        // "used reserved unused" non-negative and consistent, then the three reports and the raise.
        public static string Utilities()
        {
            long used = MachineInfo.UsedMemory, reserved = MachineInfo.ReservedMemory,
                 unused = MachineInfo.UnusedReservedMemory;
            string memory = (used > 0 && reserved >= used && unused >= 0) ? "memory" : "bad " + used + " " + reserved;
            MachineInfo.SendCrashReport();
            MachineInfo.TakeProfilerSample();
            MachineInfo.TakeMemorySnapshot();
            try
            {
                MachineInfo.AlwaysRaise();
                return memory + " returned";
            }
            catch (EngineException exception)
            {
                return memory + " " + exception.Message;
            }
        }

        public static int CountAllEntities()
        {
            return MachineInfo.FindAllObjectsOfType(typeof(Entity)).Length;
        }
    }
}
