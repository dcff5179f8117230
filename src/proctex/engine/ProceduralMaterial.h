#pragma once
// ProceduralMaterial (class 185): a material whose textures the procedural texture runtime generates from a
// graph of a procedural package. This file holds what the class keeps, its input records and their stored
// forms (ProceduralMaterialTransfer.cpp), its registration, construction and run-time copies.
//
// A material names its package by a stored reference, keeps its output textures (ProceduralTextureAsset)
// by stored references in output order, and keeps every input of the graph as a ProceduralInputDesc with its
// current value. Reading never fails on its own: a package or output that is missing shows when the
// material resolves its references.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/containers/StringVector.h"
#include "core/containers/TreeMap.h"
#include "core/objects/ObjectReference.h"
#include "core/threads/Mutex.h"
#include "gfx/shaders/Material.h"
#include "proctex/engine/GenerationPass.h"
#include "proctex/engine/OutputDiskCache.h"
#include "proctex/engine/ProceduralTextureService.h"

#include <atomic>
#include <cstdint>
#include <string_view>

namespace vireo {

class ProceduralPackageAsset;
class ProceduralTextureAsset;
class Texture2D;
struct ProceduralPackageInstance;

// ---- material flags ----
// The material has a time input and is kept in the service's animated list.
inline constexpr uint32_t kProceduralMaterialAnimated = 0x4;
// The material needs output textures of its own: they are cloned at the next rebuild.
inline constexpr uint32_t kProceduralMaterialNeedsOwnOutputs = 0x8;
// The two relink inputs are baked into the link; changing one forces a new link.
inline constexpr uint32_t kProceduralMaterialBakedRelinkInputs = 0x20;
// Generate after linking.
inline constexpr uint32_t kProceduralMaterialGenerateAfterLink = 0x40;
// The linked package data is shared through the package asset under the name tag.
inline constexpr uint32_t kProceduralMaterialSharedLinkedData = 0x80;
// Broken: never linked or generated.
inline constexpr uint32_t kProceduralMaterialBroken = 0x800;
// Keep readable copies of generated pixels in the output textures.
inline constexpr uint32_t kProceduralMaterialKeepReadable = 0x1000;
// The final pass is pending.
inline constexpr uint32_t kProceduralMaterialFinalPassPending = 0x2000;
// Forgotten by the service.
inline constexpr uint32_t kProceduralMaterialForgotten = 0x4000;
// The outputs were stored in the disk cache during this run.
inline constexpr uint32_t kProceduralMaterialOutputsCached = 0x8000;
// An input changed since loading; never stored.
inline constexpr uint32_t kProceduralMaterialInputChanged = 0x10000;
// In stored flags only: the loading behaviour of data written before it had a field of its own.
inline constexpr uint32_t kProceduralMaterialStoredLoadingBit = 0x1;

// ---- loading behaviours ----
// Not generated at awake; a generation request while the game runs sets kProceduralMaterialGenerateAfterLink.
inline constexpr int32_t kProceduralLoadOnRequest = 0;
// Linked during loading (threaded awake) and generated at awake.
inline constexpr int32_t kProceduralLoadLinkWhileLoading = 1;
// Generated at awake.
inline constexpr int32_t kProceduralLoadAtAwake = 2;
// Not generated while the game runs; a missing package is tolerated.
inline constexpr int32_t kProceduralLoadNever = 3;
// As kProceduralLoadLinkWhileLoading, with the disk cache.
inline constexpr int32_t kProceduralLoadLinkWhileLoadingCached = 4;
// As kProceduralLoadOnRequest, with the disk cache.
inline constexpr int32_t kProceduralLoadOnRequestCached = 5;

// ---- input records ----
// Presentation kinds of an input.
inline constexpr int32_t kProceduralInputKindDefault = 1;
inline constexpr int32_t kProceduralInputKindEnumeration = 7;
inline constexpr int32_t kProceduralInputKindImage = 8;

// Input flags. A read of the stored form clears the script's mark and sets the resend flag.
// The value changed since it was last sent.
inline constexpr uint32_t kProceduralInputFlagValueChanged = 0x2;
// Marked by a script.
inline constexpr uint32_t kProceduralInputFlagMarkedByScript = 0x4;
// Sent again at the next generation (after a new package instance).
inline constexpr uint32_t kProceduralInputFlagSendToRuntime = 0x8;

// The runtime input index of an input the linked package lacks.
inline constexpr uint32_t kProceduralInputNotInPackage = 0xFFFFFFFFu;

// The two inputs baked into a link under kProceduralMaterialBakedRelinkInputs; a text never sets the first.
inline constexpr char kProceduralRelinkInputSize[] = "$outputsize";
inline constexpr char kProceduralRelinkInputSeed[] = "$randomseed";

// The range of a new input, before its package gives one.
inline constexpr float kProceduralInputDefaultMinimum = -1.0e10f;
inline constexpr float kProceduralInputDefaultMaximum = 1.0e10f;

// The components of a value type: 1-4 for the float types 0-3 and the integer types 4, 8, 9 and 10, -1 for
// the image type 5, the types 6 and 7 and anything else.
int32_t proceduralInputComponentCount(int32_t valueType);
// The integer value types, whose components are held as whole floats.
bool proceduralInputIsInteger(int32_t valueType);

// One allowed value of an enumeration input.
struct ProceduralEnumEntry {
    int32_t value = 0;
    String label;

    template <typename Kind> void transfer(Kind& kind);
};

// One input of the graph with its current value. Integers are held as floats in value.
struct ProceduralInputDesc {
    String name;
    String label;
    String group;
    int32_t kind = kProceduralInputKindDefault;
    float value[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The Texture2D of an image input; null for none.
    ObjectReference texture;
    // 0..10, the runtime's value types.
    int32_t valueType = 0;
    uint32_t runtimeInputIndex = kProceduralInputNotInPackage;
    // The input's uid in the package, 0 until learned; the uid in the linked package (not stored).
    uint32_t uid = 0;
    uint32_t linkedUid = 0;
    StringVector optionTexts;
    float minimum = kProceduralInputDefaultMinimum;
    float maximum = kProceduralInputDefaultMaximum;
    float step = 0.0f;
    DynamicArray<ProceduralEnumEntry> enumEntries;
    uint32_t flags = kProceduralInputFlagSendToRuntime;
    // Output keys of the outputs that change when this input changes.
    TreeSet<uint32_t, kMemLabelProceduralTexture> affectedOutputs;

    template <typename Kind> void transfer(Kind& kind);
};

// One output image read from the disk cache or to be stored there is the service's generated image (its
// data holds every level, from the runtime's allocator, ProceduralTextureService::onRuntimeAllocate): the
// cache reads into and writes from the job's own map, so that no second copy of an image exists.
using ProceduralCachedOutput = ProceduralOutputImage;
using ProceduralCachedOutputMap = ProceduralOutputImageMap;
// Frees the data of every image and empties the map.
void releaseProceduralCachedOutputs(ProceduralCachedOutputMap& images);

// The time input that animated materials set to the current time (5 characters).
inline constexpr char kProceduralTimeInput[] = "$time";
// The animation rate is divided by this before it is compared with the time passed.
inline constexpr float kProceduralAnimationDivisor = 1000.0f;
// A boolean input is on when its first component is above this.
inline constexpr float kProceduralBoolThreshold = 0.5f;

// The package instance that the materials of one link share: the linked data (owned unless it is the
// package asset's shared copy), the runtime package made from it and the number of materials holding it.
struct ProceduralPackageInstance {
    void* data = nullptr;
    TexgenPackage* handle = nullptr;
    int32_t count = 0;
    // The data is the package asset's shared copy, freed with the asset.
    bool dataIsShared = false;
};

class ProceduralMaterial : public Material, public ProceduralPassMaterial {
public:
    static constexpr int32_t kClassId = 185;
    // 18 characters.
    static constexpr char kClassName[] = "ProceduralMaterial";
    // The transfer version; data of the version before the previous one had one size field.
    static constexpr int32_t kTransferVersion = 3;
    static constexpr int32_t kLastVersionWithOneSize = 2;
    static constexpr int32_t kContentHashBytes = 16;

    ProceduralMaterial(MemoryLabel label, ObjectCreationMode mode);
    ~ProceduralMaterial() override;
    int32_t getClassId() const override { return kClassId; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // A registered, reset material awoken with awakeMode.
    static ProceduralMaterial* createRuntime(int32_t awakeMode, MemoryLabel label);
    // A run-time copy (awake mode 4) of source's package, name tag, sizes, outputs, animation rate, inputs,
    // loading behaviour and flags; the copy shares linked data through the package asset and clones its
    // outputs at its first rebuild, so 0x20 is cleared and 0x8 and 0x80 are set.
    static ProceduralMaterial* createCopy(const ProceduralMaterial& source);

    // Stores q and the pass that reaches it: 1 for 0, 2 for 1, 3 for 2 and 3, 0 otherwise.
    void setTargetQuality(int32_t q);
    int32_t getPassIndex() const override { return passIndex; }
    void setPassIndex(int32_t index) override { passIndex = index; }
    int32_t getTargetQuality() const override { return targetQuality; }

    // The input of that name (equal bytes, equal length), or null. No lock of its own.
    ProceduralInputDesc* findInput(std::string_view inputName);

    // ---- life (ProceduralMaterialBehaviour.cpp) ----
    // Resolves the package, the image inputs' textures and the output textures; a missing output, or a
    // missing package unless the loading behaviour is 3, leaves the material broken (0x800). From any
    // thread every resolved object's class is checked.
    void resolveReferences(bool fromAnyThread);
    // Outputs that take their alpha from another output learn that output's key.
    void resolveAlphaSources();
    // The load step that may run off the main thread: resolves and, for behaviours 1 and 4, schedules the
    // link.
    void awakeFromLoadThreaded();
    // The main-thread load step: resolves (unless mode has bit 0x2), queues the generation for behaviours
    // other than 0 and 5, and lets the service track time-driven materials.
    void awakeFromLoad(int32_t mode);
    void awake(int32_t mode) override;
    // Asks for the outputs to be generated again (a material that needs own outputs clones them first).
    void rebuild();
    // As rebuild, then waits until the material is generated; false.
    bool rebuildNow();
    void cloneOutputTextures();
    // Lets go of the package instance (the last holder releases the runtime package and the linked data);
    // every input is sent again after the next link.
    void releasePackageInstance();

    // ---- inputs, under the input lock; unknown names do nothing and read as neutral values ----
    bool hasInput(std::string_view inputName);
    float getInputFloat(std::string_view inputName);
    bool getInputBool(std::string_view inputName);
    void getInputVector(std::string_view inputName, float out[4]);
    int32_t getInputEnum(std::string_view inputName);
    Texture2D* getInputTexture(std::string_view inputName);
    // Queues the value with the service (applied at once without one, or while the material has no
    // package instance).
    void setInputVector(std::string_view inputName, const float values[4]);
    void setInputFloat(std::string_view inputName, float x);
    void setInputBool(std::string_view inputName, bool on);
    void setInputEnum(std::string_view inputName, int32_t index);
    void setInputTexture(std::string_view inputName, Texture2D* texture);
    bool isInputMarked(std::string_view inputName);
    ProceduralInputDesc* setInputMarked(std::string_view inputName, bool on);
    void clearMarksAndRegenerate();

    // ---- what the service and the generation read (ProceduralMaterialBehaviour.cpp) ----
    // The flag word is read and changed by the main thread and the worker: atomically.
    uint32_t getProceduralFlags() const override {
        return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(flags)).load(std::memory_order_acquire);
    }
    void setProceduralFlags(uint32_t bits) override {
        std::atomic_ref<uint32_t>(flags).fetch_or(bits, std::memory_order_acq_rel);
    }
    void clearProceduralFlags(uint32_t bits) override {
        std::atomic_ref<uint32_t>(flags).fetch_and(~bits, std::memory_order_acq_rel);
    }
    int32_t getLoadEpoch() const override { return loadEpoch; }
    int32_t getLoadingBehaviour() const override { return loadingBehaviour; }
    int32_t getMaterialInstanceId() const override { return getInstanceId(); }
    // The runtime package of the instance the material holds, kept beside the instance so that the main
    // thread can compare it while the worker relinks.
    TexgenPackage* getPackageHandle() const override {
        return std::atomic_ref<TexgenPackage*>(const_cast<TexgenPackage*&>(packageHandle))
            .load(std::memory_order_acquire);
    }
    // Holds instance (or none); the caller holds the input lock or is the only user of the material.
    void setPackageInstance(ProceduralPackageInstance* instance);
    const void* getPackageAsset() const override { return package; }
    // Clamps and stores one value, marks the input changed when it differs and relinks a material whose
    // relink inputs are baked into its link when one of them changes.
    void applyInputValue(const String& name, const ProceduralInputValue& value) override;
    bool runGeneration(ProceduralOutputImageMap& images) override;
    void updateAnimation(float now) override;
    void uploadOutput(ProceduralTextureAsset* texture, const ProceduralOutputImage& image) override;
    size_t getPassInputCount() const override { return inputs.size(); }
    ProceduralPassInputView getPassInput(size_t index) override;
    const char* getMaterialName() const override { return getName(); }
    size_t getPassOutputCount() const override { return outputTextures.size(); }
    ProceduralPassOutputView getPassOutput(size_t index) const override;
    size_t getImageInputRecordCount() const override { return imageInputs.size(); }
    ProceduralImageInput& getImageInputRecord(size_t k) override { return imageInputs[k]; }
    int32_t readImageInputSource(const ProceduralImageInput& record, ImageView& image) override;
    bool loadOutputsFromCache(ProceduralOutputKeySet& cached) override;
    void storeOutputsInCache(ProceduralOutputImageMap& images, const ProceduralOutputKeySet& cached) override;

    // ---- the text form of the inputs (InputText.cpp) ----
    static String getInputsAsText(const ProceduralMaterial& material);
    // Applies the input lines of text and rebuilds; false, with nothing changed, for a text without the
    // header token.
    static bool setInputsFromText(ProceduralMaterial& material, std::string_view text);
    // The first output texture of that name (an equal byte count and equal bytes), or null.
    static ProceduralTextureAsset* findOutputTexture(const ProceduralMaterial& material,
                                                     std::string_view name);

    // ---- the disk cache of outputs (OutputDiskCache.cpp) ----
    // The material's cache entry folder; empty without a disk cache.
    static String cacheFolderPath(const ProceduralMaterial& material);
    // Reads the output file of texture in folder (outPath receives its path) into the texture's entry of
    // images, or with checkOnly only checks it. True only for a file that is whole and whose size is its
    // record's mip chain in the texture's format.
    static bool readCachedOutput(const ProceduralMaterial& material, String& outPath,
                                 ProceduralCachedOutputMap& images, const String& folder,
                                 ProceduralTextureAsset& texture, bool checkOnly);
    // Writes image as the output file of texture in folder (outPath receives its path); true without
    // writing when the file exists and the texture shows stored pixels or a generated image.
    static bool writeCachedOutput(const ProceduralMaterial& material, String& outPath, const String& folder,
                                  const ProceduralTextureAsset& texture, const ProceduralCachedOutput& image);
    // True when the entry names files and every output's file checks out.
    static bool isCached(const ProceduralMaterial& material);
    // Loads every output the cache holds into images (keys of the loaded ones into cached); a file that
    // does not read is deleted and dropped from the entry. True only when every output was loaded.
    static bool loadOutputsFromCache(ProceduralMaterial& material, ProceduralCachedOutputMap& images,
                                     TreeSet<uint32_t>& cached);
    // Stores the images whose output keys are not in cached, once per run.
    static void storeOutputsInCache(ProceduralMaterial& material, const ProceduralCachedOutputMap& images,
                                    const TreeSet<uint32_t>& cached);

    int32_t passIndex = 0;
    int32_t targetQuality = 4;
    ObjectReference packageReference;
    ProceduralPackageAsset* package = nullptr;
    ProceduralPackageInstance* packageInstance = nullptr;
    TexgenPackage* packageHandle = nullptr;
    // The material's identity within its package for linking; empty on load becomes the material's name.
    String nameTag;
    int32_t widthExponent = 9;
    int32_t heightExponent = 9;
    // Stored and copied; no behaviour of its own.
    uint8_t storedOption = 1;
    DynamicArray<ObjectReference> outputReferences;
    DynamicArray<ProceduralTextureAsset*> outputTextures;
    DynamicArray<ProceduralInputDesc> inputs;
    // One record per image input, in input order (not stored).
    DynamicArray<ProceduralImageInput> imageInputs;
    // The key of the material's disk-cache folder.
    uint8_t contentHash[kContentHashBytes] = {};
    // The time input's interval value; 0 or less disables animation.
    int32_t animationRate = 42;
    float lastAnimationTime = 0.0f;
    uint32_t flags = 0;
    int32_t loadingBehaviour = kProceduralLoadLinkWhileLoading;
    int32_t loadEpoch = 0;

private:
    template <typename Kind> void transferSizeExponents(Kind& kind);
    template <typename Kind> void transferFlags(Kind& kind);
};

// Class 185, derived from Material (registered first when missing).
void registerProceduralMaterialClass();

// The texture module's refresh after a quality change (true, true) or its unload and reload: every live
// material's uploaded outputs are forgotten and, with reload, generated again (copies clone their outputs
// instead); behaviour-3 materials, and every material when only unloading, have their output textures
// unloaded and reloaded as asked. Waits for the service's epoch before and after. Broken materials are
// skipped. Installed as the texture reload listener while the service exists.
void rebuildAllProceduralMaterials(bool unload, bool reload);

} // namespace vireo
