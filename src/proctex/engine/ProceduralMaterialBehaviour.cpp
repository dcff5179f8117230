// What a procedural material does over its life: it resolves its package, image inputs and output textures
// when loaded, asks the procedural texture service for links and generations, reads and changes its inputs
// under the process-wide input lock, animates its time input, clones its outputs when it is a copy and lets
// go of its package instance. It is the service's material (ProceduralPassMaterial): the one record the
// worker generates from and the disk cache reads into.
#include "proctex/engine/ProceduralMaterial.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/StoredReference.h"
#include "gfx/images/PixelFormat.h"
#include "gfx/textures/Texture2D.h"
#include "proctex/engine/ProceduralPackageAsset.h"
#include "proctex/engine/ProceduralPackageLinking.h"
#include "proctex/engine/ProceduralTextureAsset.h"
#include "world/entities/ManagerTable.h"

#include <cstring>

namespace vireo {

namespace {

// The awake bit of a material read on the loading worker: its threaded step has resolved it already.
constexpr int32_t kMaterialAwakeResolvedOffMainThread = 0x2;

// These two inputs are the ones whose change can force a new link. applyInputValue uses the test
// to decide on relinking, and getPassInput passes it on as relinkInput.
bool behaviourIsRelinkName(std::string_view name) {
    return name == kProceduralRelinkInputSize || name == kProceduralRelinkInputSeed;
}

// Decides whether applyInputValue also records a change on the material itself, beyond the flag on
// the input.
bool behaviourUsesDiskCache(int32_t loadingBehaviour) {
    return loadingBehaviour == kProceduralLoadLinkWhileLoadingCached ||
           loadingBehaviour == kProceduralLoadOnRequestCached;
}

// For these two behaviours awakeFromLoad queues no generation, and a copy that gets its own
// outputs is flagged to generate after its link instead.
bool behaviourGeneratesOnRequestOnly(int32_t loadingBehaviour) {
    return loadingBehaviour == kProceduralLoadOnRequest || loadingBehaviour == kProceduralLoadOnRequestCached;
}

// While the game runs, behaviour 3 never generates.
bool behaviourNeverGenerates(int32_t loadingBehaviour) {
    // Outside a running game the same behaviour counts as generating, so rebuild still queues it
    // and cloneOutputTextures still clones.
    return loadingBehaviour == kProceduralLoadNever && isGameRunning();
}

void behaviourQueueGeneration(ProceduralMaterial& material) {
    if (ProceduralTextureService* service = getProceduralTextureService()) {
        service->queueGeneration(&material);
    }
}

// Resolves k-th image input's texture into its record (appended when missing); an id that does not
// resolve to a Texture2D is cleared.
void behaviourResolveImageInputs(ProceduralMaterial& material) {
    // k counts image inputs only, so the records line up with the images and not with all inputs.
    // With inputs float, image, float, image, the records 0 and 1 belong to inputs 1 and 3.
    // setInputTexture finds its record by the same kind of counting, so both must keep to the
    // order of the inputs.
    size_t k = 0;
    for (ProceduralInputDesc& input : material.inputs) {
        if (input.valueType != kProceduralValueTypeImage) {
            continue;
        }
        // k grows by one per image, so at most one record is missing at this point. A record that
        // already exists is kept and only its source is replaced.
        if (material.imageInputs.size() <= k) {
            material.imageInputs.pushBack(ProceduralImageInput{});
        }
        Texture2D* texture = resolveStored<Texture2D>(input.texture, &material, "input texture");
        if (texture == nullptr) {
            input.texture.instanceId = 0;
        }
        material.imageInputs[k].source = texture;
        ++k;
    }
}

} // namespace

// ---- resolving ----

void ProceduralMaterial::resolveReferences(bool fromAnyThread) {
    // Every resolve checks the class, on the main thread as off it: the ids come from stored data.
    (void)fromAnyThread;
    // A material without outputs has nothing to generate into. It is marked broken before anything
    // else is resolved, and rebuildAllProceduralMaterials passes over it.
    if (outputReferences.empty()) {
        setProceduralFlags(kProceduralMaterialBroken);
        return;
    }
    package = resolveStored<ProceduralPackageAsset>(packageReference, this, "package");
    if (package == nullptr) {
        packageReference.instanceId = 0;
        // Only the behaviour that never loads may go on without a package: its images and outputs
        // are still resolved, with package left null. For the others a missing package ends the
        // resolve here.
        if (loadingBehaviour != kProceduralLoadNever) {
            setProceduralFlags(kProceduralMaterialBroken);
            return;
        }
    }
    behaviourResolveImageInputs(*this);
    // outputTextures runs parallel to outputReferences, index by index. New slots start as null,
    // and a failing output returns from the loop early, so later slots can stay null. That is why
    // resolveAlphaSources and getPassOutput test each texture.
    outputTextures.resize(outputReferences.size(), nullptr);
    for (size_t i = 0; i < outputReferences.size(); ++i) {
        ProceduralTextureAsset* texture =
            resolveStored<ProceduralTextureAsset>(outputReferences[i], this, "output texture");
        outputTextures[i] = texture;
        if (texture == nullptr) {
            outputReferences[i].instanceId = 0;
            setProceduralFlags(kProceduralMaterialBroken);
            return;
        }
        texture->attachMaterial(this);
    }
}

void ProceduralMaterial::resolveAlphaSources() {
    for (ProceduralTextureAsset* texture : outputTextures) {
        // An identifier of 0 means the output takes no alpha from another one, and a key other
        // than 0 means it was resolved earlier, so repeated calls change nothing.
        if (texture == nullptr || texture->alphaSourceIdentifier == 0 || texture->alphaSourceKey != 0) {
            continue;
        }
        for (ProceduralTextureAsset* source : outputTextures) {
            // Translates the stored identifier into the key of the sibling output that carries it.
            // If a texture names identifier 7 and a sibling has outputIdentifier 7 and outputKey
            // 42, the texture gets 42. The first match wins; without a match the key stays 0.
            if (source != nullptr && source->outputIdentifier == texture->alphaSourceIdentifier) {
                texture->alphaSourceKey = source->outputKey;
                break;
            }
        }
    }
}

void ProceduralMaterial::awakeFromLoadThreaded() {
    // References come first, because the alpha sources are looked up among the textures resolved
    // here, and the link is scheduled only once both are in place.
    resolveReferences(true);
    resolveAlphaSources();
    if (loadingBehaviour == kProceduralLoadLinkWhileLoading ||
        loadingBehaviour == kProceduralLoadLinkWhileLoadingCached) {
        if (ProceduralTextureService* service = getProceduralTextureService()) {
            service->scheduleLink(this);
        }
    }
}

void ProceduralMaterial::awakeFromLoad(int32_t mode) {
    Material::awake(mode);
    // With the bit set, as in mode 2, the threaded step has resolved everything and only the
    // animation tracking below remains. With it clear, as in mode 0, this call resolves and also
    // queues the first generation, unless the material generates on request only.
    if ((mode & kMaterialAwakeResolvedOffMainThread) == 0) {
        resolveReferences(false);
        resolveAlphaSources();
        if (!behaviourGeneratesOnRequestOnly(loadingBehaviour)) {
            behaviourQueueGeneration(*this);
        }
    }
    if (ProceduralTextureService* service = getProceduralTextureService()) {
        service->trackAnimated(this);
    }
}

// The engine's loader has no awake step of its own off the main thread: a material read on the loading
// worker takes its threaded step here, just before the main-thread step that then skips resolving.
void ProceduralMaterial::awake(int32_t mode) {
    if (mode == kAwakeLoadedOnWorker) {
        awakeFromLoadThreaded();
    }
    awakeFromLoad(mode);
}

// ---- rebuilding, copies and the package instance ----

void ProceduralMaterial::rebuild() {
    // A copy still refers to its original's output textures, so it must get its own before it
    // generates. cloneOutputTextures clears the flag and schedules a link, so this call queues no
    // generation; the next rebuild takes the other branch.
    if ((getProceduralFlags() & kProceduralMaterialNeedsOwnOutputs) != 0) {
        cloneOutputTextures();
    } else if (!behaviourNeverGenerates(loadingBehaviour)) {
        behaviourQueueGeneration(*this);
    }
}

// ---- rebuilding every material ----

namespace {

// The material's output textures that resolve (a reference that does not is left out).
DynamicArray<ProceduralTextureAsset*> behaviourOutputTextures(ProceduralMaterial& material) {
    // Works from the stored references and not from outputTextures, so the result holds no nulls,
    // and its indices need not match those of outputReferences.
    DynamicArray<ProceduralTextureAsset*> textures(kMemLabelTemp);
    for (ObjectReference& reference : material.outputReferences) {
        if (ProceduralTextureAsset* texture =
                resolveStored<ProceduralTextureAsset>(reference, &material, "output texture")) {
            textures.pushBack(texture);
        }
    }
    return textures;
}

// With unload alone, uploads are reset and device textures released. With reload alone, uploads
// are reset and a rebuild follows. With both, a generating material is reset and rebuilt, while
// one that never loads has its textures released and then reloaded.
void behaviourRebuildForReload(ProceduralMaterial& material, bool unload, bool reload) {
    const DynamicArray<ProceduralTextureAsset*> textures = behaviourOutputTextures(material);
    bool regenerate = false;
    for (ProceduralTextureAsset* texture : textures) {
        // Only textures that had received pixels are reset, and one of them is enough to ask for a
        // rebuild. With reload false the flag stays false, however many were reset.
        if (texture->uploadState == kProceduralUploadStoredPixels ||
            texture->uploadState == kProceduralUploadGenerated) {
            texture->resetUpload();
            regenerate = reload;
        }
    }
    // Textures are released or reloaded directly in two cases: the material's behaviour is to
    // never load, or this is a pure unload with no rebuild to follow. In the other cases the
    // rebuild has to bring the contents back.
    if (material.loadingBehaviour == kProceduralLoadNever || (unload && !reload)) {
        for (ProceduralTextureAsset* texture : textures) {
            if (unload) {
                texture->releaseDeviceTexture();
            }
            if (reload) {
                texture->reload();
            }
        }
    }
    // Runs last, so that the generation is queued after every upload state has been reset.
    if (regenerate) {
        material.rebuild();
    }
}

} // namespace

void rebuildAllProceduralMaterials(bool unload, bool reload) {
    DynamicArray<Object*> found(kMemLabelTemp);
    findObjectsOfClass(ProceduralMaterial::kClassId, &found, true);
    if (found.empty()) {
        return;
    }
    ProceduralTextureService* service = getProceduralTextureService();
    if (service != nullptr) {
        // The service is waited for before any texture is reset or released, as its worker may be
        // busy with these same materials. The second wait, after the loop, covers the generations
        // that the loop queued.
        service->waitForEpoch(nullptr);
    }
    for (Object* object : found) {
        auto& material = static_cast<ProceduralMaterial&>(*object);
        // A broken material may lack its package or some of its outputs, so it is left as it is.
        if ((material.getProceduralFlags() & kProceduralMaterialBroken) == 0) {
            behaviourRebuildForReload(material, unload, reload);
        }
    }
    if (service != nullptr) {
        service->waitForEpoch(nullptr);
    }
}

// Turns the queued rebuild into a blocking one by waiting for this material. Without a service
// nothing is queued and the call returns at once. The result is false in every case, so it tells
// nothing about success.
bool ProceduralMaterial::rebuildNow() {
    rebuild();
    if (ProceduralTextureService* service = getProceduralTextureService()) {
        service->waitForMaterial(this);
    }
    return false;
}

void ProceduralMaterial::cloneOutputTextures() {
    // Cleared before the early return, so a material that never generates keeps the textures it
    // already refers to and is not asked to clone again.
    clearProceduralFlags(kProceduralMaterialNeedsOwnOutputs);
    if (behaviourNeverGenerates(loadingBehaviour)) {
        return;
    }
    for (ObjectReference& reference : outputReferences) {
        ProceduralTextureAsset* texture =
            resolveStored<ProceduralTextureAsset>(reference, this, "output texture");
        ProceduralTextureAsset* clone =
            texture != nullptr ? ProceduralTextureAsset::cloneForMaterial(*texture, this) : nullptr;
        // The reference now names the clone, or 0 when the original did not resolve or could not
        // be cloned. The resolve further down reads these ids, so they must be replaced first.
        reference.instanceId = clone != nullptr ? clone->getInstanceId() : 0;
    }
    {
        // Every input is marked for sending, not just changed ones, because the link scheduled
        // below starts the copy afresh. The inner block drops the lock before the resolve and the
        // link.
        MutexLock lock(getProceduralInputLock());
        for (ProceduralInputDesc& input : inputs) {
            input.flags |= kProceduralInputFlagSendToRuntime;
        }
    }
    // Fills outputTextures with the clones and attaches them to this material; until then the
    // array may still point at the original's textures.
    resolveReferences(false);
    if (behaviourGeneratesOnRequestOnly(loadingBehaviour)) {
        // Set before the link is scheduled, so that the flag is already there when the link runs.
        setProceduralFlags(kProceduralMaterialGenerateAfterLink);
    }
    if (ProceduralTextureService* service = getProceduralTextureService()) {
        service->scheduleLink(this);
    }
}

void ProceduralMaterial::setPackageInstance(ProceduralPackageInstance* instance) {
    // The instance is written before the handle, and the handle is stored with release order. A
    // thread that reads the new handle with acquire order therefore also sees the matching
    // packageInstance. Passing null clears both.
    packageInstance = instance;
    std::atomic_ref<TexgenPackage*>(packageHandle)
        .store(instance != nullptr ? instance->handle : nullptr, std::memory_order_release);
}

void ProceduralMaterial::releasePackageInstance() {
    MutexLock lock(getProceduralInputLock());
    if (packageInstance != nullptr) {
        ProceduralPackageInstance* held = packageInstance;
        // Both pointers are cleared before the instance is let go, so the material no longer names
        // it by the time of the release.
        setPackageInstance(nullptr);
        releaseProceduralPackageInstance(held);
    }
    // Done even when no instance was held. A later instance knows none of the values sent to this
    // one, so all of them have to be sent again.
    for (ProceduralInputDesc& input : inputs) {
        input.flags |= kProceduralInputFlagSendToRuntime;
    }
}

// ---- inputs ----

bool ProceduralMaterial::hasInput(std::string_view inputName) {
    MutexLock lock(getProceduralInputLock());
    return findInput(inputName) != nullptr;
}

// Gives the first component whatever the input's type, and 0 for an unknown name. hasInput tells a
// missing input from one whose value is 0.
float ProceduralMaterial::getInputFloat(std::string_view inputName) {
    MutexLock lock(getProceduralInputLock());
    const ProceduralInputDesc* input = findInput(inputName);
    return input != nullptr ? input->value[0] : 0.0f;
}

bool ProceduralMaterial::getInputBool(std::string_view inputName) {
    MutexLock lock(getProceduralInputLock());
    const ProceduralInputDesc* input = findInput(inputName);
    // The comparison is strict: a value exactly at the threshold reads as false, as does an
    // unknown name.
    return input != nullptr && input->value[0] > kProceduralBoolThreshold;
}

// Fills all four floats, with zeros for an unknown name. For an input of fewer components the rest
// is whatever is stored, since applyInputValue writes only the components the type has.
void ProceduralMaterial::getInputVector(std::string_view inputName, float out[4]) {
    MutexLock lock(getProceduralInputLock());
    const ProceduralInputDesc* input = findInput(inputName);
    for (int32_t i = 0; i < 4; ++i) {
        out[i] = input != nullptr ? input->value[i] : 0.0f;
    }
}

// Returns the position among the entries, not the entry's value. With entry values 5, 10 and 20, a
// stored 10 gives index 1. An unknown name, or a value that matches no entry, gives -1.
// setInputEnum goes the other way.
int32_t ProceduralMaterial::getInputEnum(std::string_view inputName) {
    MutexLock lock(getProceduralInputLock());
    const ProceduralInputDesc* input = findInput(inputName);
    if (input == nullptr) {
        return -1;
    }
    // The value is one the clamp let through, but a stored one may be anything: no undefined conversion.
    const float first = input->value[0];
    // Written as a negated range test so that NaN, for which both comparisons are false, is turned
    // away too.
    if (!(first > -2147483648.0f && first < 2147483648.0f)) {
        return -1;
    }
    const int32_t value = static_cast<int32_t>(first);
    for (size_t i = 0; i < input->enumEntries.size(); ++i) {
        if (input->enumEntries[i].value == value) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Resolves the id stored in the input rather than reading the source of its image record.
// setInputTexture changes that source at once but sends the id through the service, so the two can
// differ for a while.
Texture2D* ProceduralMaterial::getInputTexture(std::string_view inputName) {
    MutexLock lock(getProceduralInputLock());
    const ProceduralInputDesc* input = findInput(inputName);
    if (input == nullptr || input->valueType != kProceduralValueTypeImage) {
        return nullptr;
    }
    return resolveStored<Texture2D>(input->texture, this, "input texture");
}

void ProceduralMaterial::setInputVector(std::string_view inputName, const float values[4]) {
    MutexLock lock(getProceduralInputLock());
    const ProceduralInputDesc* input = findInput(inputName);
    // An image input takes its texture through setInputTexture only: a vector would clear its texture.
    if (input == nullptr || input->kind == kProceduralInputKindImage) {
        return;
    }
    ProceduralInputValue value;
    std::memcpy(value.components, values, sizeof(value.components));
    // Checked before queueing, so the caller's mistake is reported on the spot and the bad value
    // never enters the queue. applyInputValue checks again, as it can be given values by another
    // route.
    if (!proceduralValueIsFinite(input->valueType, value.components)) {
        reportProceduralValueNotFinite(getName(), getInstanceId(), input->name.c_str(),
                                       "the input keeps its value");
        return;
    }
    // With a service the value is handed to its queue, so a getter called right afterwards may
    // still return the old value. Without one it is applied here, before the call returns.
    if (ProceduralTextureService* service = getProceduralTextureService()) {
        service->queueInputValue(this, String(inputName), value);
    } else {
        applyInputValue(String(inputName), value);
    }
}

void ProceduralMaterial::setInputFloat(std::string_view inputName, float x) {
    // setInputVector copies from a four-float array whatever the input's type, so a single number
    // has to be padded.
    const float values[4] = {x, 0.0f, 0.0f, 0.0f};
    setInputVector(inputName, values);
}

void ProceduralMaterial::setInputBool(std::string_view inputName, bool on) {
    setInputFloat(inputName, on ? 1.0f : 0.0f);
}

void ProceduralMaterial::setInputEnum(std::string_view inputName, int32_t index) {
    // setInputVector takes this lock again further down the call, so it must be one that the
    // holding thread can take a second time. Holding it throughout keeps the entry list unchanged
    // between the index check and the use.
    MutexLock lock(getProceduralInputLock());
    const ProceduralInputDesc* input = findInput(inputName);
    if (input == nullptr || index < 0 || static_cast<size_t>(index) >= input->enumEntries.size()) {
        return;
    }
    // What is stored is the entry's value, not its index: with entry values 5, 10 and 20, index 2
    // stores 20.
    setInputFloat(inputName, static_cast<float>(input->enumEntries[static_cast<size_t>(index)].value));
}

void ProceduralMaterial::setInputTexture(std::string_view inputName, Texture2D* texture) {
    MutexLock lock(getProceduralInputLock());
    // Counts the image inputs that stand before the named one, which is the index of its record.
    // With inputs float A, image B and image C, naming C stops at a count of 1, hence
    // imageInputs[1].
    size_t imageCount = 0;
    ProceduralInputDesc* named = nullptr;
    for (ProceduralInputDesc& input : inputs) {
        if (input.name.view() == inputName) {
            named = &input;
            break;
        }
        if (input.kind == kProceduralInputKindImage) {
            ++imageCount;
        }
    }
    if (named == nullptr || named->kind != kProceduralInputKindImage || imageInputs.size() <= imageCount) {
        return;
    }
    // The record is updated straight away, while the id follows through the queue. A null texture
    // clears the source and sends id 0.
    imageInputs[imageCount].source = texture;
    ProceduralInputValue value;
    value.textureInstanceId = texture != nullptr ? texture->getInstanceId() : 0;
    if (ProceduralTextureService* service = getProceduralTextureService()) {
        service->queueInputValue(this, String(inputName), value);
    } else {
        applyInputValue(String(inputName), value);
    }
}

bool ProceduralMaterial::isInputMarked(std::string_view inputName) {
    MutexLock lock(getProceduralInputLock());
    const ProceduralInputDesc* input = findInput(inputName);
    return input != nullptr && (input->flags & kProceduralInputFlagMarkedByScript) != 0;
}

ProceduralInputDesc* ProceduralMaterial::setInputMarked(std::string_view inputName, bool on) {
    MutexLock lock(getProceduralInputLock());
    ProceduralInputDesc* input = findInput(inputName);
    if (input != nullptr) {
        // Only the script mark changes; the bits for sending and for changed values in the same
        // field are kept.
        input->flags = on ? input->flags | kProceduralInputFlagMarkedByScript
                          : input->flags & ~kProceduralInputFlagMarkedByScript;
    }
    return input;
}

void ProceduralMaterial::clearMarksAndRegenerate() {
    {
        // The lock covers just the clearing and is dropped before the service is asked for a
        // generation.
        MutexLock lock(getProceduralInputLock());
        for (ProceduralInputDesc& input : inputs) {
            input.flags &= ~kProceduralInputFlagMarkedByScript;
        }
    }
    if (ProceduralTextureService* service = getProceduralTextureService()) {
        service->queueForcedGeneration(this);
    }
}

// Here a value reaches the input itself: it is checked, clamped, compared with the current one
// and, if different, stored and flagged. An unknown name is ignored. The lock is taken again
// because callers may or may not hold it already.
void ProceduralMaterial::applyInputValue(const String& name, const ProceduralInputValue& given) {
    MutexLock lock(getProceduralInputLock());
    ProceduralInputDesc* input = findInput(name.view());
    if (input == nullptr) {
        return;
    }
    ProceduralInputValue value = given;
    // An image input is excused from the check because its value is the texture id, not the
    // components.
    if (input->kind != kProceduralInputKindImage &&
        !proceduralValueIsFinite(input->valueType, value.components)) {
        reportProceduralValueNotFinite(getName(), getInstanceId(), input->name.c_str(),
                                       "the input keeps its value");
        return;
    }
    DynamicArray<int32_t> enumValues(kMemLabelProceduralTexture);
    for (const ProceduralEnumEntry& entry : input->enumEntries) {
        enumValues.pushBack(entry.value);
    }
    // Clamping precedes the comparison, so a value that lands on the current one is no change. If
    // an input limited to 1 already holds 1, setting 5 is clamped to 1 and sets no changed flag.
    clampProceduralValue(input->kind, input->valueType, input->flags, input->minimum, input->maximum,
                         enumValues.empty() ? nullptr : enumValues.data(), enumValues.size(),
                         value.components);
    bool changed = false;
    if (input->kind != kProceduralInputKindImage) {
        // Only the components the type has are compared and copied. For a two-component input, a
        // difference in the third or fourth float is neither noticed nor stored.
        const int32_t count = proceduralInputComponentCount(input->valueType);
        for (int32_t i = 0; i < count; ++i) {
            changed = changed || input->value[i] != value.components[i];
        }
        if (changed) {
            std::memcpy(input->value, value.components, sizeof(float) * static_cast<size_t>(count));
        }
    } else if (input->texture.instanceId != value.textureInstanceId) {
        input->texture.instanceId = value.textureInstanceId;
        changed = true;
    }
    if (changed) {
        input->flags |= kProceduralInputFlagValueChanged;
        if (behaviourUsesDiskCache(loadingBehaviour)) {
            setProceduralFlags(kProceduralMaterialInputChanged);
        }
    }
    // Input size and seed may be fixed into the linked package, in which case a new value needs a
    // new link. This step does not depend on changed. The flag is cleared first, so a further set
    // does not relink until something sets it again.
    if ((getProceduralFlags() & kProceduralMaterialBakedRelinkInputs) != 0 &&
        behaviourIsRelinkName(name.view())) {
        clearProceduralFlags(kProceduralMaterialBakedRelinkInputs);
        // Drops the old instance before linking and marks every input for sending, so the newly
        // linked package receives the full set of values.
        releasePackageInstance();
        DynamicArray<ProceduralServiceMaterial*> alone(kMemLabelProceduralTexture);
        alone.pushBack(this);
        if (ProceduralTextureService* service = getProceduralTextureService()) {
            service->linkMaterialsNow(alone);
        }
    }
}

// ---- animation ----

void ProceduralMaterial::updateAnimation(float now) {
    if (animationRate <= 0) {
        return;
    }
    const float interval = static_cast<float>(animationRate) / kProceduralAnimationDivisor;
    // Passes when more than one interval has gone by, or when the clock has moved back. With a
    // last time of 10 and an interval of 0.5, 10.5 is skipped, 10.6 passes and 3 passes too.
    // Without the backward case, a restarted clock would freeze the animation until it caught up.
    // A NaN time is skipped.
    if (!(lastAnimationTime > now || now > lastAnimationTime + interval)) {
        return;
    }
    lastAnimationTime = now;
    const float values[4] = {now, 0.0f, 0.0f, 0.0f};
    // The time is handed over before the rebuild, so that the generation queued next can use it.
    // If the package has no time input this does nothing, yet the rebuild still follows.
    setInputVector(kProceduralTimeInput, values);
    rebuild();
}

// ---- what the generation reads ----

bool ProceduralMaterial::runGeneration(ProceduralOutputImageMap& images) {
    // The generation reads and touches the inputs: scripts wait meanwhile.
    MutexLock lock(getProceduralInputLock());
    return runProceduralGeneration(*this, images);
}

void ProceduralMaterial::uploadOutput(ProceduralTextureAsset* texture, const ProceduralOutputImage& image) {
    if (texture == nullptr || image.data == nullptr) {
        return;
    }
    texture->uploadOutput(image.data, image.width, image.height, image.mipCount);
}

// The view points into the input instead of copying it, so flags changed through it change the
// material. It holds only as long as the inputs array is not resized, and index must be within it.
ProceduralPassInputView ProceduralMaterial::getPassInput(size_t index) {
    ProceduralInputDesc& input = inputs[index];
    ProceduralPassInputView view;
    view.valueType = input.valueType;
    // Turns the marker for an input the package lacks into -1, so a reader of the view can test
    // for a negative index.
    view.runtimeIndex = input.runtimeInputIndex == kProceduralInputNotInPackage
                            ? -1
                            : static_cast<int32_t>(input.runtimeInputIndex);
    view.value = input.value;
    view.flags = &input.flags;
    view.affectedOutputs = &input.affectedOutputs;
    view.relinkInput = behaviourIsRelinkName(input.name.view());
    view.name = input.name.c_str();
    return view;
}

ProceduralPassOutputView ProceduralMaterial::getPassOutput(size_t index) const {
    ProceduralTextureAsset* texture = outputTextures[index];
    // A slot whose texture did not resolve gives an empty view, which keeps the indices in step
    // with outputReferences.
    if (texture == nullptr) {
        return ProceduralPassOutputView{};
    }
    return ProceduralPassOutputView{
        texture, texture->outputKey, texture->linkedUid,
        static_cast<uint32_t>(texture->uploadedWidth.load(std::memory_order_acquire))};
}

int32_t ProceduralMaterial::readImageInputSource(const ProceduralImageInput& record, ImageView& image) {
    // The record's source is used without a null test and taken to be a Texture2D, so the caller
    // has to pass a record that has one.
    const auto* texture = static_cast<const Texture2D*>(record.source);
    if (!texture->getIsReadable() || texture->getImageData(0) == nullptr) {
        return kProceduralSourceUnreadableWithoutPixels;
    }
    ImageView source;
    // Reached when pixel data exists but no view of it can be made, so the result differs from the
    // one above, where the texture is unreadable or holds no pixels.
    if (!texture->getImageView(source, 0, 0)) {
        return kProceduralSourceUnreadableWithPixels;
    }
    image.copyFrom(source, kPixelScaleFiltered);
    return kProceduralSourceRead;
}

bool ProceduralMaterial::loadOutputsFromCache(ProceduralOutputKeySet& cached) {
    ProceduralOutputImageMap images;
    TreeSet<uint32_t> keys;
    const bool all = loadOutputsFromCache(*this, images, keys);
    // Keys found are reported even when some outputs are missing, so the caller can tell which
    // ones remain to be generated; the result is true only if all were loaded.
    cached.insert(keys.begin(), keys.end());
    ProceduralTextureService* service = getProceduralTextureService();
    // Images go to the running job only if that job is for this material. Otherwise nobody takes
    // them over and they are released below. Clearing the map after the hand-over keeps the
    // release from freeing images the job now owns.
    if (service != nullptr && service->getCurrentMaterial() == this && !images.empty()) {
        // The job takes the images over and frees them after their upload.
        service->setCurrentJobOutputs(images);
        images.clear();
    }
    releaseProceduralCachedOutputs(images);
    return all;
}

void ProceduralMaterial::storeOutputsInCache(ProceduralOutputImageMap& images,
                                             const ProceduralOutputKeySet& cached) {
    // The keys are copied into the set type that the cache function takes; they name the outputs
    // that came from the cache.
    TreeSet<uint32_t> keys(cached.begin(), cached.end());
    storeOutputsInCache(*this, images, keys);
}

} // namespace vireo
