#pragma once
// RuntimeOptions: the global manager (slot 10 of the manager table) that the build writes into the start-up
// data: the project's scenes in build order, fifteen one-byte switches, a version text with its parsed
// number, one further text and the table of native class hashes that content bundles are checked against.
// After reading it derives the data file name of every scene: the first scene lives in the start-up data
// file, scene i (i >= 1) in its own numbered file.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/containers/StringVector.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/ManagerBase.h"

#include <cstdint>
#include <string_view>

namespace vireo {

// The start-up data file (the first scene's data) and the format of the other scenes' data files, filled
// with the build index less one.
inline constexpr char kStartupDataFileName[] = "mainData";
inline constexpr char kSceneDataFileFormat[] = "scene%d";
// The version text of options that were never read.
inline constexpr char kDefaultRuntimeVersionText[] = "1.0.0";

// One native class and the hash of its stored layout.
struct ClassHashEntry {
    uint32_t classId = 0;
    uint32_t hash = 0;
};

class RuntimeOptions : public GlobalManager {
public:
    static constexpr int32_t kClassId = 141;
    static constexpr char kClassName[] = "RuntimeConfig";
    static_assert(sizeof(kClassName) - 1 == 13);
    static constexpr int32_t kTransferVersion = 2;
    static constexpr int kSwitchCount = 15;

    RuntimeOptions(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }

    // Stored after the manager base (version 2): scenePaths, the fifteen bytes, alignment, versionText,
    // auxiliaryText and classHashes.
    VIREO_DECLARE_OBJECT_TRANSFERS();
    // Derives sceneFiles and versionNumber.
    void afterRead() override;

    int32_t sceneCount() const { return static_cast<int32_t>(scenePaths.size()); }
    // The file-name part of the scene's path without its extension; empty outside the list.
    String sceneNameAt(int32_t index) const;
    // The scene's data file name; empty outside the list.
    String sceneFileAt(int32_t index) const;
    // The first scene whose name equals name ignoring ASCII case; -1 when none.
    int32_t findSceneIndex(std::string_view name) const;
    // The stored hash of the class, 0 when it is not listed.
    uint32_t classHashFor(uint32_t classId) const;

    bool getSwitch3() const { return switch3 != 0; }
    bool getSwitch4() const { return switch4 != 0; }
    bool getSwitch5() const { return switch5 != 0; }
    bool getSwitch6() const { return switch6 != 0; }
    bool getSwitch7() const { return switch7 != 0; }
    bool getSwitch8() const { return switch8 != 0; }
    bool getSwitch9() const { return switch9 != 0; }
    bool getSwitch10() const { return switch10 != 0; }
    bool getSwitch12() const { return switch12 != 0; }
    bool getSwitch13() const { return switch13 != 0; }
    bool getSwitch14() const { return switch14 != 0; }
    bool getSwitch15() const { return switch15 != 0; }
    // The splash screen's two switches: switch 8 (set by default) leaves the splash out, switch 5 shows the
    // scene splash in place of the drawn one.
    bool noSplash() const { return switch8 != 0; }
    bool sceneSplash() const { return switch5 != 0; }
    // Switch 12 (set by default) lets navigation obstacles carve holes into the navigation mesh.
    bool allowsNavMeshCarving() const { return switch12 != 0; }
    uint32_t getVersionNumber() const { return versionNumber; }
    const String& getVersionText() const { return versionText; }
    const String& getAuxiliaryText() const { return auxiliaryText; }

    StringVector scenePaths;
    // Not stored: derived after reading.
    StringVector sceneFiles;
    // Sorted by class id.
    DynamicArray<ClassHashEntry> classHashes;
    // The fifteen stored bytes, in stored order; positions 1, 2 and 11 are reserved.
    uint8_t reserved1 = 1;
    uint8_t reserved2 = 1;
    uint8_t switch3 = 0;
    uint8_t switch4 = 0;
    uint8_t switch5 = 0;
    uint8_t switch6 = 0;
    uint8_t switch7 = 1;
    uint8_t switch8 = 1;
    uint8_t switch9 = 1;
    uint8_t switch10 = 1;
    uint8_t reserved11 = 1;
    uint8_t switch12 = 1;
    uint8_t switch13 = 1;
    uint8_t switch14 = 1;
    uint8_t switch15 = 0;
    String auxiliaryText;
    uint32_t versionNumber = 0;
    String versionText;

private:
    template <typename Kind> void transferSwitches(Kind& kind);
    template <typename Kind> void transferClassHashes(Kind& kind);
};

Object* createRuntimeOptionsObject(MemoryLabel label, ObjectCreationMode mode);
// Adds class 141 (and GlobalManager first when it is missing).
void registerRuntimeOptionsClass();
// Installs the class callbacks of class 141.
void registerRuntimeOptionsClassCallbacks();

// The manager of slot 10, or null.
RuntimeOptions* getRuntimeOptions();

} // namespace vireo
