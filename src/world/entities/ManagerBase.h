#pragma once
// The bases of the process-wide managers kept in the manager table: ManagerBase with its two abstract
// children, GlobalManager (lives for the whole process, read from the start-up data) and
// SceneSettingsManager (comes with each loaded scene).

#include "core/objects/Object.h"

namespace vireo {

class ManagerBase : public Object {
public:
    static constexpr int32_t kClassId = 9;
    static constexpr char kClassName[] = "ManagerBase";

    ManagerBase(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    // Empties every manager-table slot that holds this manager.
    ~ManagerBase() override;
    int32_t getClassId() const override { return kClassId; }
    // The registered name of the object's class.
    const char* getName() const override;
    template <typename Kind> void transfer(Kind& kind) { Object::transfer(kind); }
};

class GlobalManager : public ManagerBase {
public:
    static constexpr int32_t kClassId = 6;
    static constexpr char kClassName[] = "GlobalManager";

    GlobalManager(MemoryLabel label, ObjectCreationMode mode) : ManagerBase(label, mode) {}
    int32_t getClassId() const override { return kClassId; }
    template <typename Kind> void transfer(Kind& kind) { ManagerBase::transfer(kind); }
};

class SceneSettingsManager : public ManagerBase {
public:
    static constexpr int32_t kClassId = 3;
    static constexpr char kClassName[] = "SceneSettingsManager";

    SceneSettingsManager(MemoryLabel label, ObjectCreationMode mode) : ManagerBase(label, mode) {}
    int32_t getClassId() const override { return kClassId; }
    template <typename Kind> void transfer(Kind& kind) { ManagerBase::transfer(kind); }
};

// Registration of the three classes (each registers its bases first when they are missing).
void registerManagerBaseClass();
void registerGlobalManagerClass();
void registerSceneSettingsManagerClass();

} // namespace vireo
