#pragma once
// The texture runtime's entry points as the procedural texture service calls them: one table of function
// pointers, the runtime's own functions unless another table is installed. Tests install a double of the
// runtime here to record the calls and deliver known images.

#include <cstddef>
#include <cstdint>

namespace vireo {

struct TexgenInstance;
struct TexgenPackage;
struct TexgenSettings;
struct TexgenOutputInfo;
struct TexgenOutputData;
struct TexgenInputInfo;
using TexgenCallback = void (*)();

struct ProceduralRuntimeCalls {
    int32_t (*createInstance)(TexgenInstance** out, void* user, uint32_t version, int32_t flags);
    int32_t (*destroyInstance)(TexgenInstance* instance);
    int32_t (*setCallback)(TexgenInstance* instance, int32_t index, TexgenCallback callback);
    int32_t (*createPackage)(TexgenPackage** out, TexgenInstance* instance, const void* data, uint32_t size,
                             const TexgenSettings* settings);
    int32_t (*releasePackage)(TexgenPackage* package);
    int32_t (*getInputInfo)(TexgenPackage* package, uint32_t index, TexgenInputInfo* out);
    int32_t (*setInput)(TexgenPackage* package, uint32_t flags, uint32_t index, uint32_t type,
                        const void* value, uint32_t tag);
    int32_t (*getOutputInfo)(TexgenPackage* package, uint32_t index, TexgenOutputInfo* out);
    int32_t (*queueRender)(TexgenPackage* package, uint32_t flags, const uint32_t* outputs, uint32_t count,
                           uint32_t tag);
    int32_t (*cancelRenders)(TexgenPackage* package);
    int32_t (*run)(TexgenPackage* package, uint32_t flags);
    int32_t (*applySettings)(TexgenPackage* package, uint32_t noWait, const TexgenSettings* now,
                             const TexgenSettings* later, uint32_t delay);
    int32_t (*fetchOutput)(TexgenPackage* package, uint32_t flags, uint32_t first, uint32_t count,
                           TexgenOutputData* out);
};

// The table in use (the runtime's own functions by default).
const ProceduralRuntimeCalls& proceduralRuntime();
// Installs calls (copied), or the runtime's own functions again when calls is null. Only while no
// service exists.
void setProceduralRuntimeCalls(const ProceduralRuntimeCalls* calls);
// The runtime's own functions.
const ProceduralRuntimeCalls& defaultProceduralRuntimeCalls();

} // namespace vireo
