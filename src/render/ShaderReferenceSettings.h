#pragma once
// ShaderReferenceSettings (class 30, manager slot 6): a process-wide settings object that keeps one list of
// shader references with the project's global-manager data. Nothing reads the list at run time but its
// transfers. Its class callbacks also bring up and tear down the render loop's registry of cameras and
// queued renderables (and the renderer scene the cameras cull).
//
// Stored form: the manager fields, then the list (a 32-bit count and the references), transfer version 2.

#include "core/containers/DynamicArray.h"
#include "core/objects/ObjectReference.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/ManagerBase.h"

namespace vireo {

// The stored field name of the list and the type name of its elements.
inline constexpr char kShaderReferenceSettingsListFieldName[] = "shaders";
inline constexpr char kShaderReferenceSettingsElementTypeName[] = "Link<Shader>";
inline constexpr int32_t kShaderReferenceSettingsTransferVersion = 2;
inline constexpr MemoryLabel kMemLabelShaderReferences = 42;

class ShaderReferenceSettings : public GlobalManager {
public:
    static constexpr int32_t kClassId = 30;
    static constexpr char kClassName[] = "ShaderReferenceSettings";

    ShaderReferenceSettings(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    DynamicArray<ObjectReference> references;
};

Object* createShaderReferenceSettingsObject(MemoryLabel label, ObjectCreationMode mode);
// Registers class 30 (class 6 first when missing).
void registerShaderReferenceSettingsClass();
// The class callbacks: the registration, the start-up hook that creates the render loop's registries and
// the shutdown hook that destroys them.
void registerShaderReferenceSettingsClassCallbacks();

} // namespace vireo
