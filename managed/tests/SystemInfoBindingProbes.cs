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
            return MachineInfo.processorCount + " " + MachineInfo.memorySize + " | " + MachineInfo.graphicsVendorId + " " +
                   MachineInfo.graphicsDeviceId + " " + MachineInfo.graphicsShaderLevel + " " +
                   MachineInfo.knownGraphicsValue + " " + MachineInfo.maxTextureSize + " | " +
                   Flag(MachineInfo.supportsShadows) + Flag(MachineInfo.supportsCubeRenderTargets) +
                   Flag(MachineInfo.supportsNonPowerOfTwoRenderTargets) + Flag(MachineInfo.supportsVolumeTextures) +
                   Flag(MachineInfo.supportsCompute) + Flag(MachineInfo.supportsInstancing) +
                   Flag(MachineInfo.supportsTiledTextures) + " | " + MachineInfo.renderTargetCount + " " +
                   MachineInfo.multisampledRenderTargets + " " + MachineInfo.nonPowerOfTwoSupport + " | " +
                   Flag(MachineInfo.supportsVibration) + " " + MachineInfo.deviceKind;
        }

        // "same bound again": a data object made with 'new' gets its component (the answer is the object,
        // now with an id), and a second call keeps that id.
        public static string BindDataObject()
        {
            var data = new VireoEngineTests.SettingsData();
            VireoEngine.Object bound = MachineInfo.CreateScriptComponentFor(data);
            int id = data.GetInstanceID();
            VireoEngine.Object again = MachineInfo.CreateScriptComponentFor(data);
            return Flag(ReferenceEquals(bound, data)) + " " + Flag(id != 0) + " " +
                   Flag(ReferenceEquals(again, data) && data.GetInstanceID() == id) + " " +
                   Flag(MachineInfo.CreateScriptComponentFor(null) == null);
        }

        public static string Texts()
        {
            return MachineInfo.deviceIdentifier + "|" + MachineInfo.computerName + "|" + MachineInfo.deviceModel + "|" +
                   MachineInfo.graphicsMemorySize;
        }

        // The format's answer, or "raised".
        public static string Format(int format)
        {
            try
            {
                return Flag(MachineInfo.SupportsRenderTextureFormat(format));
            }
            catch (ArgumentException)
            {
                return "raised";
            }
        }

        // "used reserved unused" non-negative and consistent, then the three reports and the raise.
        public static string Utilities()
        {
            long used = MachineInfo.usedMemory, reserved = MachineInfo.reservedMemory,
                 unused = MachineInfo.unusedReservedMemory;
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
