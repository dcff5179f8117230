#pragma once
// What shader passes need of a device beyond the device front end: making device programs from the
// compiled program texts, binding the selected variants with their values, the fixed-function program of
// a pass's texture stages, and the capabilities that decide whether a pass can be drawn. One back end per
// renderer type is installed (the OpenGL family's live in gfx/shaders/devices); the null renderer has a
// built-in one that accepts every program.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "gfx/device/DeviceTypes.h"
#include "gfx/shaders/GpuProgramParameters.h"
#include "math/VertexInputBindings.h"

#include <cstdint>

namespace vireo {

class GpuProgram;
class GraphicsDevice;
class PropertySheet;
struct GpuProgramVariant;
struct SubProgramNode;
struct TextureStage;

inline constexpr int32_t kPassProgramSlotCount = 6;

// What a device tells of a program it made: its parameters (when it lists them itself), whether each fog
// mode needs a table of its own, the vertex inputs it reads, and its compile errors.
struct GpuProgramOutput {
    GpuProgramParameters parameters;
    bool listsParameters = false;
    bool separateFogTables = false;
    VertexInputBindings inputBindings;
    bool hasInputBindings = false;
    DynamicArray<String> errors{kMemLabelShaderArrays};
};

struct ShaderDeviceCapabilities {
    // Passes without a vertex and a fragment program can be drawn.
    bool canDrawWithoutPrograms = true;
    // Source factors 3 and 6 and destination factors 2 and 4.
    bool blendFactorGroup = true;
    bool separateAlphaBlend = true;
    bool blendSubtract = true;
    bool blendMinMax = true;
    bool blendLogicOps = false;
    int32_t maxProgramTextureCount = 16;
    // Variants with the shadow-compile keyword may be compiled.
    bool shadowCompile = false;
    // Capture passes can copy the screen.
    bool captures = false;
    // The device binds the fixed-function program itself (the pass then does not).
    bool bindsFixedFunctionItself = false;
};

class ShaderProgramBackEnd {
public:
    virtual ~ShaderProgramBackEnd() = default;

    // False for a device this back end cannot drive directly (a recording front end reports its back
    // end's renderer type but is another class); such a device gets no back end.
    virtual bool drivesDevice(GraphicsDevice*) const { return true; }
    virtual ShaderDeviceCapabilities capabilities(GraphicsDevice* device) = 0;
    // A device program for the sub-program's (tagged) text; null when the text is not for this device.
    // A program that the driver refuses comes back marked failed, with its errors in output.
    virtual GpuProgram* createShaderProgram(GraphicsDevice* device, const SubProgramNode& program,
                                            GpuProgramOutput& output) = 0;
    virtual bool isProgramValid(const GpuProgram& program) const;
    virtual void deleteShaderProgram(GraphicsDevice* device, GpuProgram* program) = 0;
    // Binds the variants (null slots: none; all null: back to fixed function) with the sheet's values.
    virtual void setPrograms(GraphicsDevice* device, GpuProgramVariant* const variants[kPassProgramSlotCount],
                             const PropertySheet* sheet) = 0;
    // The fixed-function program of a pass's texture stages; null when the device cannot run them.
    virtual GpuProgram* createFixedFunctionProgram(GraphicsDevice* device, int32_t stageCount,
                                                   const TextureStage* stages, const PropertySheet* sheet,
                                                   bool lightingFlag, bool separateSpecular) = 0;
    virtual void destroyFixedFunctionProgram(GraphicsDevice* device, GpuProgram* program) = 0;
    virtual void setFixedFunctionProgram(GraphicsDevice* device, GpuProgram* program,
                                         const PropertySheet* sheet) = 0;
};

// ---- resolved values a back end hands to its device ----
// A program stage's block in setResolvedStagePrograms: this head, then valueBytes bytes of the values the
// table lays out (resolved from a sheet). A front end copies the block as it records; the table orders
// itself at its first prepareValues, before any recorded call names it, and stays as it is from then on, so
// a render thread reads it unchanged.
struct ResolvedStageValues {
    const GpuProgramParameters* table = nullptr;
    uint64_t valueBytes = 0;
};
// The table's values resolved from the sheet after their head into out (room is left for the table's
// largest value past its buffer size); returns the block's size.
int32_t resolveStageValues(GpuProgramParameters& table, const PropertySheet* sheet,
                           DynamicArray<uint8_t>& out);
// The table and values of a block; false, with a report, when the block is shorter than its head or its
// values shorter than the table lays out. The head is copied out: a recorded block lies 8-aligned only.
bool readResolvedStageValues(const void* block, int32_t size, const GpuProgramParameters*& table,
                             const uint8_t*& values);

// The back end of a renderer type (null uninstalls); the null renderer's is built in.
void setShaderProgramBackEnd(RendererType rendererType, ShaderProgramBackEnd* backEnd);
// The device's back end, or null when none is installed for its type; without a device (shaders compiled
// before any device exists, as tools and tests do) the null renderer's.
ShaderProgramBackEnd* getShaderProgramBackEnd(GraphicsDevice* device);

// The device's program factory (GraphicsDevice::createProgramFromSource): the text goes to the back end of
// the device behind any front end, whose language tags pick the program class. Null when the text is not
// for that device or the device has no back end. Installed at start-up with the back ends.
GpuProgram* createGpuProgramFromSource(const String& source, int32_t kind);
void installGpuProgramFactory();

// The current device (or null) with its back end, as passes are built and drawn.
struct ShaderTarget {
    GraphicsDevice* device = nullptr;
    ShaderProgramBackEnd* backEnd = nullptr;
    bool nullRenderer = true;
};
ShaderTarget getCurrentShaderTarget();

} // namespace vireo
