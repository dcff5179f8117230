#pragma once
// The opcodes of the threaded device's command stream. A command is its opcode word followed by its payload
// items; the front end (ThreadedGraphicsDevice) writes them and the CommandReplayer reads them back and calls
// the real device. Values without a command are unknown opcodes to the reader.

#include <cstdint>

namespace vireo {

enum DeviceCommandOpcode : uint32_t {
    kCmdInvalidateState = 10001,
    kCmdSetMaxBufferedFrames = 10003,
    kCmdClear = 10004,
    kCmdSetInvertCulling = 10005,
    kCmdSetInvertProjectionMatrix = 10006,
    kCmdCreateBlendState = 10008,
    kCmdCreateDepthState = 10009,
    kCmdCreateStencilState = 10010,
    kCmdCreateRasterState = 10011,
    kCmdSetBlendState = 10012,
    kCmdSetDepthState = 10013,
    kCmdSetStencilState = 10014,
    kCmdSetRasterState = 10015,
    kCmdSetSRGBWrite = 10016,
    kCmdSetWorldMatrix = 10017,
    kCmdSetViewMatrix = 10018,
    kCmdSetProjectionMatrix = 10019,
    kCmdSetStateVectorW = 10020,
    kCmdSetNormalizationAndBackface = 10021,
    kCmdSetFixedFunctionLighting = 10022,
    kCmdSetMaterial = 10023,
    kCmdSetColor = 10024,
    kCmdSetViewport = 10025,
    kCmdSetScissorRect = 10026,
    kCmdDisableScissor = 10027,
    kCmdCreateGpuProgram = 10028,
    kCmdDestroyGpuProgram = 10029,
    kCmdSetTexture = 10031,
    kCmdSetTextureParams = 10032,
    kCmdSetTextureCombiners = 10034,
    kCmdCreateShaderProgram = 10036,
    kCmdDisableLights = 10041,
    kCmdSetLight = 10042,
    kCmdSetAmbient = 10043,
    kCmdEnableFog = 10044,
    kCmdDisableFog = 10045,
    kCmdBeginSkinning = 10046,
    kCmdSkinMesh = 10047,
    kCmdEndSkinning = 10048,
    kCmdAddDrawStats = 10056,
    kCmdDeleteGpuSkinningBuffer = 10157,
    kCmdApplyGpuSkinning = 10158,
    kCmdUpdateGpuSkinningSource = 10159,
    kCmdSetGpuSkinningBones = 10160,
    kCmdCreateRenderColorSurface = 10057,
    kCmdCreateRenderDepthSurface = 10058,
    kCmdDestroyRenderSurface = 10059,
    kCmdDiscardContents = 10060,
    kCmdSetRenderTargetsWithoutFlags = 10061,
    kCmdSetRenderTargets = 10062,
    kCmdResolveColorSurface = 10063,
    kCmdResolveDepthSurface = 10064,
    kCmdSetSurfaceOption = 10065,
    kCmdUploadTexture2D = 10066,
    kCmdUploadTextureSubRect = 10067,
    kCmdUploadTextureCube = 10068,
    kCmdUploadTexture3D = 10069,
    kCmdDeleteTexture = 10070,
    kCmdCreateTiledTexture = 10071,
    kCmdUploadTextureTile = 10072,
    kCmdBeginFrame = 10073,
    kCmdEndFrame = 10074,
    kCmdPresentFrame = 10075,
    kCmdFinishRendering = 10077,
    kCmdCpuFence = 10078,
    kCmdImmediateVertex = 10079,
    kCmdImmediateNormal = 10080,
    kCmdImmediateColor = 10081,
    kCmdImmediateTexCoordAll = 10082,
    kCmdImmediateTexCoord = 10083,
    kCmdImmediateBegin = 10084,
    kCmdImmediateEnd = 10085,
    kCmdReadPixels = 10086,
    kCmdGrabIntoRenderTexture = 10088,
    kCmdResetFrameStats = 10090,
    kCmdBeginRenderThreadTiming = 10091,
    kCmdEndRenderThreadTiming = 10092,
    kCmdSaveFrameStats = 10093,
    kCmdRestoreFrameStats = 10094,
    kCmdPublishFrameStats = 10095,
    kCmdSetWireframe = 10097,
    kCmdStop = 10099,
    kCmdUpdateVertexData = 10100,
    kCmdUpdateIndexData = 10101,
    kCmdDrawVertexBuffer = 10102,
    kCmdDrawCustomIndices = 10103,
    kCmdReleaseVertexBufferObjects = 10104,
    kCmdUploadVertexStream = 10105,
    kCmdSetStreamMode = 10107,
    kCmdSetIndexMode = 10108,
    kCmdCreateVertexBuffer = 10113,
    kCmdDeleteVertexBuffer = 10114,
    kCmdRestoreVertexBufferStorage = 10115,
    kCmdFillDynamicChunk = 10116,
    kCmdDrawDynamicChunk = 10117,
    kCmdCallCapturedList = 10118,
    kCmdReturnFromCapturedList = 10119,
    kCmdAcquireThreadOwnership = 10126,
    kCmdReleaseThreadOwnership = 10127,
    kCmdGetComputeBufferData = 10139,
    kCmdSetUnorderedAccessBuffer = 10142,
    kCmdCreateComputeBuffers = 10146,
    kCmdDestroyComputeBuffers = 10147,
    kCmdSetComputeConstants = 10150,
    kCmdSetComputeResources = 10151,
    kCmdDrawGeneratedVertices = 10153,
    kCmdDrawGeneratedVerticesIndirect = 10154,
    kCmdReplyCapabilities = 10155,
    kCmdSetStereoTarget = 10162,

    // Pass programs with their resolved values, and material property blocks.
    kCmdSetMaterialPropertyBlock = 10035,
    kCmdSetResolvedStagePrograms = 10037,
    // Surfaces and textures shared with outside code.
    kCmdTouchRenderSurface = 10170,
    kCmdUpdateExternalTexture = 10171,
    // The OpenGL devices' drop of the current context's bindings.
    kCmdUnbindResources = 10172,
    // A desktop OpenGL context switch of the main thread, replayed in its place.
    kCmdMakeContextCurrent = 10173,
};

inline constexpr uint32_t kFirstDeviceCommandOpcode = 10001;
inline constexpr uint32_t kLastDeviceCommandOpcode = 10173;

// True for a value of the opcode range that has a command (whether or not this build replays it).
constexpr bool isAssignedDeviceCommandOpcode(uint32_t opcode) {
    if (opcode < kFirstDeviceCommandOpcode || opcode > kLastDeviceCommandOpcode) {
        return false;
    }
    switch (opcode) {
    case 10002:
    case 10007:
    case 10096:
    case 10098:
    case 10106:
    case 10156:
    case 10161:
        return false;
    default:
        break;
    }
    return !((opcode >= 10109 && opcode <= 10112) || (opcode >= 10120 && opcode <= 10125) ||
             (opcode >= 10128 && opcode <= 10136) || (opcode >= 10163 && opcode <= 10169));
}

// The largest count of the commands whose entries the reader collects into a fixed array of 16.
inline constexpr int32_t kMaxCommandArrayEntries = 16;
// Chunks of a streamed array and the marker word after each.
inline constexpr uint32_t kStreamedArrayChunkSize = 4096;
inline constexpr uint32_t kStreamedArrayMarker = 1234;
// The longest texture-combiner text a command carries, its terminator included.
inline constexpr uint32_t kMaxCombinerTextBytes = 0x10000;

} // namespace vireo
