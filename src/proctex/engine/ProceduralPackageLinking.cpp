/*
 * Links the packages of a batch of procedural materials into one runtime package, which they then
 * share as a counted instance. linkMaterialPackages makes one linker job, linkAddMaterial puts
 * each usable material's bytes, outputs and baked inputs into it, and linkFinish selects the
 * outputs, writes the result, opens it in the runtime and attaches it. While materials are added,
 * the linker's rename callback finds its target through g_linkMaterialBeingLinked, so that pointer
 * has to be set before the linker is called for a material. The package assets carry marks that
 * hold for one batch and are cleared at its end. A material that fails a step is flagged broken,
 * and later batches pass over it while the flag is set.
 */
#include "proctex/engine/ProceduralPackageLinking.h"

#include "core/containers/NumericHelpers.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "proctex/engine/ProceduralMaterial.h"
#include "proctex/engine/ProceduralPackageAsset.h"
#include "proctex/engine/ProceduralTextureAsset.h"
#include "proctex/engine/ProceduralTextureService.h"
#include "proctex/linker/PackageLinker.h"
#include "proctex/runtime/TexgenApi.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

namespace vireo {

// Formats without a case of their own, kTextureFormatA8R8G8B8 among them, give 0. The two Bits4
// formats share one code, so the code alone does not tell whether alpha is present.
int32_t proceduralLinkerFormatCode(TextureFormat format) {
    switch (format) {
    case kTextureFormatDxt1:
        return 1;
    case kTextureFormatDxt5:
        return 17;
    case kTextureFormatBits4Rgb:
    case kTextureFormatBits4Rgba:
        return 7;
    case kTextureFormatBits4BlockRgb:
        return 11;
    default:
        return 0;
    }
}

// Chooses, for each of the four channels of an output, the output uid and channel it is read from
// and the range it is given. The usage mode decides first; an alpha source is looked at only when
// neither special mode applies.
ProceduralChannelBlock buildProceduralChannelBlock(const ProceduralOutputChannels& output) {
    const uint32_t own = output.ownUid;
    // The plain case: each channel reads the output's own channel of the same position. The ranges
    // stay 0 to 0 here, and rangesGiven 0 goes with them to show that they carry no meaning.
    ProceduralChannelSource red{own, 0, 0.0f, 0.0f};
    ProceduralChannelSource green{own, 1, 0.0f, 0.0f};
    ProceduralChannelSource blue{own, 2, 0.0f, 0.0f};
    ProceduralChannelSource alpha{own, 3, 0.0f, 0.0f};
    uint32_t rangesGiven = 0;
    // All four channels need a real range once rangesGiven is 1, so the unchanged ones get 0 to 1
    // and only green runs from 1 to 0.
    if (output.usage == kProceduralUsageInvertGreen) {
        red = {own, 0, 0.0f, 1.0f};
        green = {own, 1, 1.0f, 0.0f};
        blue = {own, 2, 0.0f, 1.0f};
        alpha = {own, 3, 0.0f, 1.0f};
        rangesGiven = 1;
    } else if (output.usage == kProceduralUsageSpreadSecond) {
        // Red, green and blue all read channel 1 with the range turned round, and alpha reads
        // channel 0 unchanged.
        red = {own, 1, 1.0f, 0.0f};
        green = red;
        blue = red;
        alpha = {own, 0, 0.0f, 1.0f};
        rangesGiven = 1;
    } else {
        // A source with uid 0 counts as no source. The choice of channel is separate from the
        // choice of output: with source uid 42 and alphaFromFirstChannel set, alpha reads channel
        // 0 of 42; without a source but with the flag set, it reads channel 0 of the output
        // itself.
        const bool ownAlpha = !output.hasAlphaSource || output.alphaSourceUid == 0;
        alpha = {ownAlpha ? own : output.alphaSourceUid, output.alphaFromFirstChannel ? 0 : 3, 0.0f, 0.0f};
    }
    ProceduralChannelBlock block;
    // Position in the block follows the texture's byte order, so alpha moves to the front for this
    // format. With plain sources, the source channels then read 3, 0, 1, 2 instead of 0, 1, 2, 3.
    if (output.format == kTextureFormatA8R8G8B8) {
        block.channels[0] = alpha;
        block.channels[1] = red;
        block.channels[2] = green;
        block.channels[3] = blue;
    } else {
        block.channels[0] = red;
        block.channels[1] = green;
        block.channels[2] = blue;
        block.channels[3] = alpha;
    }
    block.rangesGiven = rangesGiven;
    return block;
}

} // namespace vireo

// ---- linking a batch of materials ----

namespace vireo {

namespace {

// The kinds of id the linker's rename callback is told of.
constexpr int32_t kLinkRenameOutput = 0;
constexpr int32_t kLinkRenameInput = 1;
// The conversion mode of a channel output: each channel from its source's channel.
constexpr int32_t kLinkConversionChannels = 2;

// The material whose outputs and inputs the linker's rename callback renames: one link at a time.
ProceduralMaterial* g_linkMaterialBeingLinked = nullptr;

// Used both when values are baked and when missing inputs are judged. The two uses must agree, or
// an input that was baked away would make its material broken.
bool linkIsRelinkName(std::string_view name) {
    return name == kProceduralRelinkInputSize || name == kProceduralRelinkInputSeed;
}

bool linkIsBroken(const ProceduralMaterial* material) {
    return (material->getProceduralFlags() & kProceduralMaterialBroken) != 0;
}

void linkMarkBroken(DynamicArray<ProceduralMaterial*>& materials) {
    for (ProceduralMaterial* material : materials) {
        material->setProceduralFlags(kProceduralMaterialBroken);
    }
}

// snprintf cuts a message that is too long for the buffer and still ends it with a null character.
void linkReportCode(const char* what, int32_t code, int32_t instanceId) {
    char text[160];
    std::snprintf(text, sizeof(text), "The procedural package linker failed %s (result %d)", what,
                  static_cast<int>(code));
    VIREO_REPORT(text, kDiagnosticError, instanceId);
}

// Called by the linker when it gives an id a new value. Inputs and outputs are matched by their
// stored uid or key, not by the current linked one, so a second rename of the same id still finds
// its target. The return value is 0 in every case, also when no material is set.
int32_t linkOnIdRemapped(LinkJob*, int32_t kind, uint32_t oldUid, uint32_t newUid) {
    ProceduralMaterial* material = g_linkMaterialBeingLinked;
    if (material == nullptr) {
        return 0;
    }
    if (kind == kLinkRenameInput) {
        for (ProceduralInputDesc& input : material->inputs) {
            if (input.uid == oldUid) {
                input.linkedUid = newUid;
                break;
            }
        }
    } else if (kind == kLinkRenameOutput) {
        for (ProceduralTextureAsset* texture : material->outputTextures) {
            if (texture == nullptr) {
                continue;
            }
            // The loop does not stop at a match, because one id can be the key of one texture and
            // the alpha source of others. With keys 5 and 9, where 9 takes its alpha from 5, a
            // rename of 5 to 12 updates both textures.
            if (texture->outputKey == oldUid) {
                texture->setOutputUid(newUid);
            }
            if (texture->alphaSourceKey == oldUid) {
                texture->alphaSourceUid = newUid;
            }
        }
    }
    return 0;
}

// A linker with the rename callback and one job; false (both released) when either cannot be made.
bool linkCreateLinker(PackageLinker*& linker, LinkJob*& job) {
    // The pointers are cleared first so that the failure path can tell which of the two was made
    // and release just that.
    linker = nullptr;
    job = nullptr;
    if (linkerCreate(&linker, kLinkerInterfaceVersion, kLinkerEnginePlatform) != kLinkOk ||
        linkerSetCallback(linker, kLinkerCallbackRename,
                          reinterpret_cast<LinkerCallback>(&linkOnIdRemapped)) != kLinkOk ||
        linkerCreateJob(&job, linker) != kLinkOk) {
        if (job != nullptr) {
            linkerReleaseJob(job);
        }
        if (linker != nullptr) {
            linkerRelease(linker);
        }
        job = nullptr;
        linker = nullptr;
        return false;
    }
    return true;
}

// The job was made from the linker, so it is released before it. Either pointer may be null.
void linkReleaseLinker(PackageLinker* linker, LinkJob* job) {
    if (job != nullptr) {
        linkerReleaseJob(job);
    }
    if (linker != nullptr) {
        linkerRelease(linker);
    }
}

TexgenInstance* linkRuntimeInstance() {
    ProceduralTextureService* service = getProceduralTextureService();
    return service != nullptr ? service->getRuntimeInstance() : nullptr;
}

// Learns the uids of the material's inputs from its package linked alone: the runtime reports the uid of
// each input at its stored runtime input index.
bool linkLearnInputUids(ProceduralMaterial& material, const uint8_t* bytes, uint32_t size) {
    PackageLinker* linker = nullptr;
    LinkJob* job = nullptr;
    if (!linkCreateLinker(linker, job)) {
        return false;
    }
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    // The result is written only when the bytes were accepted. The data belongs to the job, so the
    // runtime package opened from it is released before the job is.
    bool linked = linkerAddPackageData(job, bytes, size) == kLinkOk &&
                  linkerWriteResult(job, &data, &dataSize) == kLinkOk;
    TexgenPackage* package = nullptr;
    TexgenInstance* instance = linkRuntimeInstance();
    const ProceduralRuntimeCalls& runtime = proceduralRuntime();
    if (linked && instance != nullptr &&
        runtime.createPackage(&package, instance, data, dataSize, nullptr) == kTexgenSuccess) {
        for (ProceduralInputDesc& input : material.inputs) {
            TexgenInputInfo info{};
            if (runtime.getInputInfo(package, input.runtimeInputIndex, &info) == kTexgenSuccess) {
                input.uid = info.id;
            }
        }
        runtime.releasePackage(package);
    }
    linkReleaseLinker(linker, job);
    // Tells whether the package could be linked, not whether the runtime could open it; an input
    // that could not be queried keeps the uid it had.
    return linked;
}

// Adds one material to the link in progress (its package bytes once per name tag's first material, its
// outputs, its baked relink inputs); false, with the material broken and reported, when a step fails.
bool linkAddMaterial(LinkJob* job, ProceduralMaterial& material) {
    ProceduralPackageAsset& package = *material.package;
    const uint8_t* bytes = package.packageBytes.empty() ? nullptr : package.packageBytes.data();
    const uint32_t size = static_cast<uint32_t>(package.packageBytes.size());
    g_linkMaterialBeingLinked = &material;
    for (ProceduralTextureAsset* texture : material.outputTextures) {
        texture->setOutputUid(texture->outputKey);
    }
    // A uid of 0 on the first input is taken to mean that no uids have been learned yet. Once they
    // are filled in, later links skip the extra pass.
    if (!material.inputs.empty() && material.inputs[0].uid == 0 &&
        !linkLearnInputUids(material, bytes, size)) {
        VIREO_REPORT("The inputs of a procedural material's package could not be learned", kDiagnosticError,
                     material.getInstanceId());
        material.setProceduralFlags(kProceduralMaterialBroken);
        return false;
    }
    // This and the alpha reset below must come before linkerAddPackageData, whose rename callback
    // writes the same fields; done later, they would undo the renames.
    for (ProceduralInputDesc& input : material.inputs) {
        input.linkedUid = input.uid;
    }
    for (ProceduralTextureAsset* texture : material.outputTextures) {
        texture->alphaSourceUid = texture->alphaSourceKey;
    }
    // Materials of one package with different name tags share a single addition of its bytes. When
    // a tag comes up a second time, the bytes are added again, and the ids renamed by that
    // addition go to the material now being linked. Tags A, B, A therefore add the bytes twice:
    // for the first A and for the second.
    const bool tagLinked = package.linkedNameTags.count(material.nameTag) != 0;
    if (!package.addedToLink || tagLinked) {
        if (linkerAddPackageData(job, bytes, size) != kLinkOk) {
            VIREO_REPORT("A procedural material's package could not be added to the link", kDiagnosticError,
                         material.getInstanceId());
            material.setProceduralFlags(kProceduralMaterialBroken);
            return false;
        }
        package.addedToLink = true;
    }
    package.linkedNameTags.insert(material.nameTag);
    const int32_t added = addMaterialOutputsToLink(job, material.outputTextures, material.inputs);
    if (added != 0) {
        linkReportCode("to add a procedural material's outputs", added, material.getInstanceId());
        material.setProceduralFlags(kProceduralMaterialBroken);
        return false;
    }
    // Baking fixes the value in the linked package, so the input may be gone from the result;
    // linkAttachInstance allows for that. The linkedUid is used because the id may have been
    // renamed when the bytes were added.
    if ((material.getProceduralFlags() & kProceduralMaterialBakedRelinkInputs) != 0) {
        for (ProceduralInputDesc& input : material.inputs) {
            if (!linkIsRelinkName(input.name.view())) {
                continue;
            }
            int32_t words[4];
            for (int32_t i = 0; i < 4; ++i) {
                words[i] = truncateToInt(input.value[i]);
            }
            if (linkerSetInputValue(job, input.linkedUid, words) != kLinkOk) {
                break;
            }
        }
    }
    return true;
}

// Deselects every output, then selects the outputs of the linked materials from the last to the first; a
// material whose output cannot be selected leaves the list. False when nothing could be deselected.
bool linkSelectOutputs(LinkJob* job, DynamicArray<ProceduralMaterial*>& linked) {
    const int32_t cleared = linkerSelectOutput(job, kSelectDeselectAll, 0);
    if (cleared != kLinkOk) {
        linkReportCode("to deselect the outputs", cleared, 0);
        linkMarkBroken(linked);
        linked.clear();
        return false;
    }
    // Going from the last to the first keeps erase(i) from disturbing the walk: it shifts only
    // entries that were already visited. With three materials and a failure at index 1, the old
    // index 2 moves to 1, and the loop goes on with 0.
    for (size_t i = linked.size(); i-- > 0;) {
        ProceduralMaterial* material = linked[i];
        for (ProceduralTextureAsset* texture : material->outputTextures) {
            const int32_t selected = linkerSelectOutput(job, kSelectSelect, texture->preLinkUid);
            if (selected != kLinkOk) {
                linkReportCode("to select an output", selected, material->getInstanceId());
                material->setProceduralFlags(kProceduralMaterialBroken);
                linked.erase(i);
                break;
            }
        }
    }
    // True is also returned when every material has been taken out, which is why linkFinish tests
    // the list again after this call.
    return true;
}

void* linkCopyData(const void* data, uint32_t size) {
    // At least 1 byte is requested, so null means a failed allocation even for size 0.
    void* copy = allocateLabeled(size != 0 ? size : 1, 32, kMemLabelProceduralTexture, kAllocMayFail,
                                 __FILE__, __LINE__);
    if (copy != nullptr && size != 0) {
        std::memcpy(copy, data, size);
    }
    return copy;
}

// The linked data of the instance: a copied material linked alone uses (or makes) its package asset's
// shared copy, every other link gets a copy of its own. False, reported, when there is none.
bool linkTakeResult(LinkJob* job, DynamicArray<ProceduralMaterial*>& linked,
                    ProceduralPackageInstance& instance, uint32_t& size) {
    // The list must not be empty. Sharing depends on how many materials are left in it, not on the
    // size of the batch: a copied material whose neighbours all failed still counts as linked
    // alone.
    ProceduralMaterial& first = *linked[0];
    const bool shared =
        linked.size() == 1 && (first.getProceduralFlags() & kProceduralMaterialSharedLinkedData) != 0;
    // With a copy already kept under the tag, the linker's result is not written at all; the data
    // and size come from the asset. So the first copied material of a tag pays for the write, and
    // the next ones reuse it.
    if (shared && first.package->hasLinkedData(first.nameTag)) {
        instance.data = const_cast<void*>(first.package->findLinkedData(first.nameTag));
        size = first.package->findLinkedDataSize(first.nameTag);
        instance.dataIsShared = true;
        return true;
    }
    const uint8_t* data = nullptr;
    const int32_t written = linkerWriteResult(job, &data, &size);
    if (written != kLinkOk) {
        linkReportCode("to write the linked package", written, first.getInstanceId());
        return false;
    }
    // The instance outlives the job, so it must not keep the linker's buffer. It points at the
    // asset's copy instead, and dataIsShared stops linkFreeInstance from freeing memory that the
    // asset's destructor frees.
    if (shared && first.package->addLinkedData(first.nameTag, data, size)) {
        instance.data = const_cast<void*>(first.package->findLinkedData(first.nameTag));
        instance.dataIsShared = true;
        return true;
    }
    // When the asset could not take the data, the link still succeeds with a private copy, and
    // dataIsShared is left unset so that the instance frees it.
    if (shared) {
        char text[200];
        std::snprintf(text, sizeof(text), "The linked package of procedural material %s is not shared",
                      first.getName());
        VIREO_REPORT(text, kDiagnosticWarning, first.getInstanceId());
    }
    instance.data = linkCopyData(data, size);
    if (instance.data == nullptr) {
        VIREO_REPORT("Could not keep the linked procedural package", kDiagnosticError, first.getInstanceId());
        return false;
    }
    return true;
}

// The first runtime input whose uid is the input's linked uid; -1 (as the unsigned word) when none.
uint32_t linkFindRuntimeInput(TexgenPackage* package, uint32_t linkedUid) {
    const ProceduralRuntimeCalls& runtime = proceduralRuntime();
    // The loop has no upper bound of its own: it ends when the runtime refuses an index, which
    // happens past the last input.
    for (uint32_t index = 0;; ++index) {
        TexgenInputInfo info{};
        if (runtime.getInputInfo(package, index, &info) != kTexgenSuccess) {
            return kProceduralInputNotInPackage;
        }
        if (info.id == linkedUid) {
            return index;
        }
    }
}

// Gives each linked material the instance once every input it needs is in the package.
void linkAttachInstance(DynamicArray<ProceduralMaterial*>& linked, ProceduralPackageInstance* instance) {
    for (ProceduralMaterial* material : linked) {
        bool complete = true;
        for (ProceduralInputDesc& input : material->inputs) {
            // Indices are looked up afresh after each link, since inputs from several packages now
            // sit in one list. An input that is missing is tolerated only if it is a relink input
            // of a material with baked values.
            input.runtimeInputIndex = linkFindRuntimeInput(instance->handle, input.linkedUid);
            const bool baked = (material->getProceduralFlags() & kProceduralMaterialBakedRelinkInputs) != 0 &&
                               linkIsRelinkName(input.name.view());
            if (input.runtimeInputIndex == kProceduralInputNotInPackage && !baked) {
                complete = false;
            }
        }
        if (!complete) {
            VIREO_REPORT("A procedural material's input is not in its linked package", kDiagnosticError,
                         material->getInstanceId());
            material->setProceduralFlags(kProceduralMaterialBroken);
            continue;
        }
        // A material linked again lets go of its earlier instance, which would otherwise never be freed.
        ProceduralPackageInstance* earlier = material->packageInstance;
        // The new instance is set before the earlier one is released, so the material does not
        // point at freed memory in between.
        material->setPackageInstance(instance);
        if (earlier != nullptr) {
            releaseProceduralPackageInstance(earlier);
        }
        // Each attached material adds one to the count, so it ends as the number of holders.
        // Broken materials are left out and must not release this instance.
        ++instance->count;
    }
}

ProceduralPackageInstance* linkNewInstance() {
    void* block = allocateLabeled(sizeof(ProceduralPackageInstance), 32, kMemLabelProceduralTexture,
                                  kAllocMayFail, __FILE__, __LINE__);
    return block != nullptr ? new (block) ProceduralPackageInstance() : nullptr;
}

// Frees the data and the block but not the runtime handle, which the caller has to release first
// when it is open. The destructor is called by hand because the object was built in place in
// labelled memory.
void linkFreeInstance(ProceduralPackageInstance* instance) {
    if (!instance->dataIsShared && instance->data != nullptr) {
        VIREO_FREE(kMemLabelProceduralTexture, instance->data);
    }
    instance->~ProceduralPackageInstance();
    VIREO_FREE(kMemLabelProceduralTexture, instance);
}

// Without this, addedToLink would stay true and the next batch would leave out the package's
// bytes.
void linkClearPackageMarks(DynamicArray<ProceduralMaterial*>& materials) {
    for (ProceduralMaterial* material : materials) {
        if (material->package != nullptr) {
            material->package->addedToLink = false;
            material->package->linkedNameTags.clear();
        }
    }
}

// Writes the link of the materials that were added and opens it as their shared package instance.
void linkFinish(LinkJob* job, DynamicArray<ProceduralMaterial*>& materials,
                DynamicArray<ProceduralMaterial*>& linked) {
    // The first test avoids deselecting outputs for nothing; the last one catches a list that
    // linkSelectOutputs has emptied. Past this point linked[0] exists, as linkTakeResult and the
    // error report require.
    if (linked.empty() || !linkSelectOutputs(job, linked) || linked.empty()) {
        return;
    }
    ProceduralPackageInstance* instance = linkNewInstance();
    if (instance == nullptr) {
        VIREO_REPORT("Could not allocate a procedural package instance", kDiagnosticError, 0);
        linkMarkBroken(linked);
        return;
    }
    uint32_t size = 0;
    if (!linkTakeResult(job, linked, *instance, size)) {
        linkMarkBroken(linked);
        linkFreeInstance(instance);
        return;
    }
    linkClearPackageMarks(materials);
    TexgenInstance* runtimeInstance = linkRuntimeInstance();
    // A missing runtime is turned into an error code so that it takes the same failure path as a
    // package the runtime refuses.
    const int32_t opened = runtimeInstance != nullptr
                               ? proceduralRuntime().createPackage(&instance->handle, runtimeInstance,
                                                                   instance->data, size, nullptr)
                               : kTexgenInvalidPackage;
    if (opened != kTexgenSuccess) {
        linkReportCode("to open the linked package in the runtime", opened, linked[0]->getInstanceId());
        linkMarkBroken(linked);
        instance->handle = nullptr;
        linkFreeInstance(instance);
        return;
    }
    linkAttachInstance(linked, instance);
    // No material took the instance, so nobody would release it later; the handle and the memory
    // are given back here.
    if (instance->count == 0) {
        proceduralRuntime().releasePackage(instance->handle);
        linkFreeInstance(instance);
    }
}

} // namespace

void linkMaterialPackages(DynamicArray<ProceduralMaterial*>& materials) {
    if (materials.empty()) {
        return;
    }
    // Held until the function returns, across the whole link, while input uids and runtime indices
    // are rewritten and the single g_linkMaterialBeingLinked is in use.
    MutexLock inputs(getProceduralInputLock());
    PackageLinker* linker = nullptr;
    LinkJob* job = nullptr;
    if (!linkCreateLinker(linker, job)) {
        VIREO_REPORT("The procedural package linker could not be started", kDiagnosticError, 0);
        linkMarkBroken(materials);
        return;
    }
    DynamicArray<ProceduralMaterial*> linked(kMemLabelProceduralTexture);
    for (ProceduralMaterial* material : materials) {
        // Skipped materials keep their state. The null test is needed because linkAddMaterial
        // dereferences the package at once.
        if (linkIsBroken(material) || material->package == nullptr) {
            continue;
        }
        if (linkAddMaterial(job, *material)) {
            linked.pushBack(material);
        }
    }
    // From here on no single material is being added, so a rename reported while the result is
    // written is ignored instead of landing on the last material.
    g_linkMaterialBeingLinked = nullptr;
    linkFinish(job, materials, linked);
    // linkFinish clears the marks only after it has a result; this second call covers its earlier
    // returns.
    linkClearPackageMarks(materials);
    linkReleaseLinker(linker, job);
}

void linkProceduralServiceMaterials(DynamicArray<ProceduralServiceMaterial*>& materials) {
    DynamicArray<ProceduralMaterial*> batch(kMemLabelProceduralTexture);
    for (ProceduralServiceMaterial* material : materials) {
        // The cast gives null for a null entry or another kind of service material, and both are
        // left out of the batch.
        if (auto* procedural = dynamic_cast<ProceduralMaterial*>(material)) {
            batch.pushBack(procedural);
        }
    }
    linkMaterialPackages(batch);
}

// Returns 0 or the linker's code of the first output that fails. Outputs handled before the
// failure keep their new uids. The uids must already be those of the current link, since they go
// into the channel blocks as sources.
int32_t addMaterialOutputsToLink(LinkJob* job, DynamicArray<ProceduralTextureAsset*>& outputs,
                                 DynamicArray<ProceduralInputDesc>& inputs) {
    for (ProceduralTextureAsset* texture : outputs) {
        // Kept because setOutputUid below replaces the texture's uid with that of the new channel
        // output, while linkSelectOutputs selects by the uid from before.
        texture->preLinkUid = texture->linkedUid;
        ProceduralOutputChannels channels;
        channels.ownUid = texture->linkedUid;
        channels.usage = texture->usageMode;
        channels.format = texture->textureFormat;
        channels.hasAlphaSource = texture->alphaSourceIdentifier != 0;
        channels.alphaSourceUid = texture->alphaSourceUid;
        channels.alphaFromFirstChannel = texture->alphaFromFirstChannel != 0;
        const ProceduralChannelBlock block = buildProceduralChannelBlock(channels);
        ChannelBlock linkerBlock;
        for (int32_t c = 0; c < 4; ++c) {
            linkerBlock.channels[c].sourceOutputId = block.channels[c].sourceOutputId;
            linkerBlock.channels[c].sourceChannel = block.channels[c].sourceChannel;
            linkerBlock.channels[c].low = block.channels[c].low;
            linkerBlock.channels[c].high = block.channels[c].high;
        }
        linkerBlock.rangesGiven = block.rangesGiven;
        uint32_t uid = 0;
        const int32_t result =
            linkerAddChannelOutput(job, &uid, proceduralLinkerFormatCode(texture->textureFormat),
                                   texture->linkOption, kLinkConversionChannels, &linkerBlock);
        if (result != kLinkOk) {
            return result;
        }
        texture->setOutputUid(uid);
        // The alpha of this texture comes from another output, so an input that changes that
        // output changes this one too. With alphaSourceKey 5 and outputKey 9, an input affecting
        // {5} now affects {5, 9}. The keys form a set, so linking again adds nothing twice.
        if (texture->alphaSourceIdentifier != 0) {
            for (ProceduralInputDesc& input : inputs) {
                if (input.affectedOutputs.count(texture->alphaSourceKey) != 0) {
                    input.affectedOutputs.insert(texture->outputKey);
                }
            }
        }
    }
    return 0;
}

// Each holder calls this once. With a count of 3, two calls only lower it and the third closes the
// package and frees the instance. The handle goes first, because the runtime package was opened on
// the data that linkFreeInstance may free.
void releaseProceduralPackageInstance(ProceduralPackageInstance* instance) {
    if (instance->count > 1) {
        --instance->count;
        return;
    }
    if (instance->handle != nullptr) {
        proceduralRuntime().releasePackage(instance->handle);
    }
    linkFreeInstance(instance);
}

} // namespace vireo
