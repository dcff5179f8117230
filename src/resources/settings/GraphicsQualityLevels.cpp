/*
 * Keeps the list of graphics quality levels and the index of the current one, and pushes the
 * current level's values to the texture, detail-level and screen-mode services. Selecting a level
 * clamps the index, stores it as a user setting and then applies it; the screen mode is set again
 * only when asked for and when anti-aliasing or vertical sync may differ. Single-value setters
 * change the current level in place. The transfers read and write the list, and older layouts are
 * converted right after the present fields have been read. Services are looked up at each use, and
 * an absent one is skipped.
 */
#include "resources/settings/GraphicsQualityLevels.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "resources/settings/SettingsServices.h"
#include "serialize/StringTransfers.h"
#include "world/entities/ManagerTable.h"

#include <type_traits>
#include <utility>

namespace vireo {

namespace {

// Every member of a level is a plain setting; the second switch also carries bit 0.
constexpr uint32_t kQualityMetaFlags = 0x800;
// Used for sceneFeatureSwitch alone; a flag given to the wrong row would change the described
// type, not just the member.
constexpr uint32_t kQualitySecondSwitchMetaFlags = 0x801;

constexpr char kQualityLevelsFieldName[] = "levels";
// The boolean that version-1 levels kept in place of vsyncCount.
constexpr char kQualityOldVsyncFieldName[] = "waitForVerticalSync";
// Data before version 5 kept three default levels and the current level as plain ints.
constexpr char kQualityOldDefaultFieldNames[3][24] = {"standaloneDefaultLevel", "webPlayerDefaultLevel",
                                                      "handheldDefaultLevel"};
// Starting values for the three old defaults, in the order of their names above.
constexpr int32_t kQualityOldDefaultValues[3] = {3, 3, 2};
constexpr char kQualityOldCurrentFieldName[] = "currentLevel";

// Values of the built-in levels that differ from a new level's defaults, by level.
struct QualityBuiltinRow {
    // The table below fills these members by position, so the member order and every row must
    // change together. Several neighbours share a type, and a swap of those would still compile.
    int32_t renderLightLimit;
    int32_t shadowQuality;
    int32_t resolutionTier;
    int32_t shadowSplitCount;
    float shadowRange;
    int32_t skinWeightsPerVertex;
    int32_t textureMipLimit;
    int32_t anisotropicMode;
    int32_t antiAliasingSamples;
    int32_t vsyncCount;
    uint8_t cameraFeatureSwitch;
    uint8_t sceneFeatureSwitch;
    float lodBias;
    int32_t particleBudget;
};

// Row 3, for example, reads: 2 lights, shadow quality 2, resolution tier 1, 2 splits, range 40, 2
// skin weights, mip limit 0, anisotropic mode 1, no anti-aliasing, vsync 1, camera switch 0, scene
// switch 1, LOD bias 1.0 and 256 particles. shadowFitMode and maximumLodLevel have no column and
// keep a new level's defaults.
constexpr QualityBuiltinRow kQualityBuiltinRows[kBuiltinQualityLevelCount] = {
    {0, 0, 0, 1, kDefaultShadowRange, 1, 1, 0, 0, 0, 0, 0, kDefaultLodBias, 4},
    {0, 0, 0, 1, 20.0f, 2, 0, 0, 0, 0, 0, 0, 0.4f, 16},
    {1, 1, 0, 1, 20.0f, 2, 0, 1, 0, 0, 0, 0, 0.7f, 64},
    {2, 2, 1, 2, 40.0f, 2, 0, 1, 0, 1, 0, 1, 1.0f, 256},
    {3, 2, 2, 2, 70.0f, 4, 0, 2, 2, 1, 1, 1, 1.5f, 1024},
    {4, 2, 2, 4, 150.0f, 4, 0, 2, 2, 1, 1, 1, 2.0f, 4096},
};

// The bounds are inclusive and must satisfy low <= high. For an empty list a high bound of size -
// 1 would be -1, which is why callers deal with empty lists before clamping an index.
int32_t qualityClamp(int32_t value, int32_t low, int32_t high) {
    return value < low ? low : (value > high ? high : value);
}

// 1, 2 or 4: 0 and below give 1, above 4 gives 4, 3 gives 2.
int32_t qualityOneTwoFour(int32_t value) {
    if (value <= 0) {
        return 1;
    }
    if (value > 4) {
        return 4;
    }
    return value == 3 ? 2 : value;
}

// Rounds down to a supported count of 0, 2, 4 or 8: 1 gives 0, 3 gives 2, 6 gives 4 and 16 gives
// 8. One sample means no anti-aliasing, hence 0.
int32_t qualityAntiAliasingSamples(int32_t value) {
    if (value <= 1) {
        return 0;
    }
    if (value < 4) {
        return 2;
    }
    if (value < 8) {
        return 4;
    }
    return 8;
}

// Negative values and NaN become 0.
float qualityNotNegative(float value) {
    // A comparison with NaN is false, so writing the test as >= sends NaN to 0; testing value < 0
    // instead would let it through.
    return value >= 0.0f ? value : 0.0f;
}

// The list of levels as one field: a vector whose elements are level records.
template <typename Kind> void qualityTransferLevels(Kind& kind, DynamicArray<QualityLevel>& levels) {
    // Four cases: describe the type, read by matching stored names and types, skip, or move the
    // data directly. Each branch that handles data treats a level through QualityLevel::transfer,
    // so the fields of a level are listed in one place.
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(kQualityLevelsFieldName, kVectorTypeName, &levels, kQualityMetaFlags);
        kind.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
        // One default level stands for the element type. The description does not depend on how
        // many levels the list holds, so an empty list is described the same way.
        QualityLevel element;
        kind.beginNode(kArrayElementName, kQualityLevelTypeName, nullptr, 0);
        element.transfer(kind);
        kind.endNode();
        kind.endNodeVariableSize();
        kind.endNode();
        kind.align();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (kind.beginFieldOrConvert(&levels, kQualityLevelsFieldName, kVectorTypeName)) {
            // The three callbacks size the list, read one element of the present type, and convert
            // one element stored as another type. The sizing must come first, because the other
            // two index into the list.
            transferArrayConvertingRead(
                kind, kQualityLevelTypeName, true, [&](uint32_t count) { levels.resize(count); },
                [&](uint32_t k) { levels[k].transfer(kind); },
                [&](uint32_t k, TypeConverterFn converter) { converter(&levels[k], kind); });
            // Reached only when the field was opened for reading here, which keeps begin and end
            // paired.
            kind.endField();
        }
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        // Levels hold no references.
    } else {
        // When writing, this is the count that goes out. When reading, the stored count replaces
        // it, and the list is resized to it before the loop below.
        uint32_t count = static_cast<uint32_t>(levels.size());
        kind.transferElementCount(count, kQualityLevelMinStoredBytes);
        if constexpr (Kind::kIsReading) {
            levels.resize(count);
        }
        // Runs over the resized list when reading, so exactly as many records are consumed as the
        // count announced.
        for (QualityLevel& level : levels) {
            level.transfer(kind);
        }
        kind.align();
    }
}

} // namespace

// ---- QualityLevel ---------------------------------------------------------------------------------------

void QualityLevel::validate() {
    // Only a lower bound: any number of lights from 0 up is accepted.
    if (renderLightLimit < 0) {
        renderLightLimit = 0;
    }
    shadowQuality = qualityClamp(shadowQuality, 0, 2);
    resolutionTier = qualityClamp(resolutionTier, 0, 3);
    shadowFitMode = qualityClamp(shadowFitMode, 0, 1);
    // Snapped, not just clamped: a stored 3 lies between the bounds but becomes 2. The skin
    // weights below follow the same rule.
    shadowSplitCount = qualityOneTwoFour(shadowSplitCount);
    shadowRange = qualityNotNegative(shadowRange);
    skinWeightsPerVertex = qualityOneTwoFour(skinWeightsPerVertex);
    textureMipLimit = qualityClamp(textureMipLimit, 0, 10);
    anisotropicMode = qualityClamp(anisotropicMode, 0, 3);
    // Brings odd counts to a usable one, so 5 samples become 4.
    antiAliasingSamples = qualityAntiAliasingSamples(antiAliasingSamples);
    vsyncCount = qualityClamp(vsyncCount, 0, 2);
    lodBias = qualityNotNegative(lodBias);
    maximumLodLevel = qualityClamp(maximumLodLevel, 0, 7);
}

template <typename Kind> void QualityLevel::transfer(Kind& kind) {
    // The version of a single level record, counted separately from that of the whole manager. The
    // test for version 1 further down refers to this one.
    kind.setVersion(kQualityLevelVersion);
    transferStringField(kind, name, "name", kQualityMetaFlags);
    kind.transfer(renderLightLimit, "renderLightLimit", kQualityMetaFlags);
    kind.transfer(shadowQuality, "shadowQuality", kQualityMetaFlags);
    kind.transfer(resolutionTier, "resolutionTier", kQualityMetaFlags);
    kind.transfer(shadowFitMode, "shadowFitMode", kQualityMetaFlags);
    kind.transfer(shadowSplitCount, "shadowSplitCount", kQualityMetaFlags);
    kind.transfer(shadowRange, "shadowRange", kQualityMetaFlags);
    kind.transfer(skinWeightsPerVertex, "skinWeightsPerVertex", kQualityMetaFlags);
    kind.transfer(textureMipLimit, "textureMipLimit", kQualityMetaFlags);
    kind.transfer(anisotropicMode, "anisotropicMode", kQualityMetaFlags);
    kind.transfer(antiAliasingSamples, "antiAliasingSamples", kQualityMetaFlags);
    kind.transfer(cameraFeatureSwitch, "cameraFeatureSwitch", kQualityMetaFlags);
    kind.transfer(sceneFeatureSwitch, "sceneFeatureSwitch", kQualitySecondSwitchMetaFlags);
    // The two switches above take a byte each, so the integer that follows needs this padding.
    kind.align();
    kind.transfer(vsyncCount, "vsyncCount", kQualityMetaFlags);
    kind.transfer(lodBias, "lodBias", kQualityMetaFlags);
    kind.transfer(maximumLodLevel, "maximumLodLevel", kQualityMetaFlags);
    kind.transfer(particleBudget, "particleBudget", kQualityMetaFlags);
    kind.align();
    if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        // Version-1 levels have the boolean and no vsyncCount, so the count is derived after the
        // normal rows: true gives 1, false gives 0. Later versions must skip this, or the absent
        // boolean would overwrite the count just read with 0.
        if (kind.isVersionAtMost(1)) {
            // An absent boolean counts as unset.
            bool waitForVerticalSync = false;
            kind.transfer(waitForVerticalSync, kQualityOldVsyncFieldName);
            vsyncCount = waitForVerticalSync ? 1 : 0;
        }
    }
}

QualityLevel makeBuiltinQualityLevel(int index) {
    QualityLevel level;
    // An index outside the table gives a plain default level, with no row or built-in name
    // applied, so the two lookups below stay in range.
    if (index < 0 || index >= kBuiltinQualityLevelCount) {
        return level;
    }
    const QualityBuiltinRow& row = kQualityBuiltinRows[index];
    level.name = kBuiltinQualityLevelNames[index];
    level.renderLightLimit = row.renderLightLimit;
    level.shadowQuality = row.shadowQuality;
    level.resolutionTier = row.resolutionTier;
    level.shadowSplitCount = row.shadowSplitCount;
    level.shadowRange = row.shadowRange;
    level.skinWeightsPerVertex = row.skinWeightsPerVertex;
    level.textureMipLimit = row.textureMipLimit;
    level.anisotropicMode = row.anisotropicMode;
    level.antiAliasingSamples = row.antiAliasingSamples;
    level.vsyncCount = row.vsyncCount;
    level.cameraFeatureSwitch = row.cameraFeatureSwitch;
    level.sceneFeatureSwitch = row.sceneFeatureSwitch;
    level.lodBias = row.lodBias;
    level.particleBudget = row.particleBudget;
    return level;
}

void makeBuiltinQualityLevels(DynamicArray<QualityLevel>& levels) {
    // Emptied first, so that calling this on a filled list, as reset() does, still ends with the
    // built-in levels alone.
    levels.clear();
    levels.reserve(kBuiltinQualityLevelCount);
    for (int i = 0; i < kBuiltinQualityLevelCount; ++i) {
        levels.pushBack(makeBuiltinQualityLevel(i));
    }
}

// ---- GraphicsQualityLevels ------------------------------------------------------------------------------

GraphicsQualityLevels::GraphicsQualityLevels(MemoryLabel label, ObjectCreationMode mode)
    : GlobalManager(label, mode), levels(label) {
    // A new object already has usable levels before any data is read; reading then replaces them.
    makeBuiltinQualityLevels(levels);
}

void GraphicsQualityLevels::reset() {
    makeBuiltinQualityLevels(levels);
    // Changes the members only. The services keep the previous values until one of the apply
    // methods runs.
    currentIndex = kDefaultQualityLevelIndex;
}

void GraphicsQualityLevels::validate() {
    // Must come before the clamp below, which needs at least one level for its upper bound. An
    // empty list gets a copy of the built-in default level, and currentIndex then ends at 0, since
    // the list has a single entry.
    if (levels.empty()) {
        levels.pushBack(makeBuiltinQualityLevel(kDefaultQualityLevelIndex));
    }
    for (QualityLevel& level : levels) {
        level.validate();
    }
    // Clamped against the final size: with six levels an index of 8 becomes 5, and -1 becomes 0.
    currentIndex = qualityClamp(currentIndex, 0, static_cast<int32_t>(levels.size()) - 1);
}

// Null when the index does not fit the list, so callers test the result. The pointer refers into
// the list and must not be kept across anything that resizes or swaps it.
QualityLevel* GraphicsQualityLevels::currentLevel() {
    if (currentIndex < 0 || static_cast<size_t>(currentIndex) >= levels.size()) {
        return nullptr;
    }
    return &levels[static_cast<size_t>(currentIndex)];
}

const QualityLevel* GraphicsQualityLevels::currentLevel() const {
    // The cast only shares the lookup: the other overload changes nothing, and the result is
    // handed back as const.
    return const_cast<GraphicsQualityLevels*>(this)->currentLevel();
}

float GraphicsQualityLevels::currentShadowRange() const {
    const QualityLevel* level = currentLevel();
    // With no current level the range is 0.
    return level != nullptr ? level->shadowRange : 0.0f;
}

// Names come in list order, so position i in the result is the index to pass to setCurrentLevel().
StringVector GraphicsQualityLevels::levelNames() const {
    StringVector names;
    names.reserve(levels.size());
    for (const QualityLevel& level : levels) {
        names.pushBack(level.name);
    }
    return names;
}

void GraphicsQualityLevels::loadCurrentFromRegistry() {
    const int32_t stored = readQualitySettingInt(String(kQualityLevelSettingName), currentIndex);
    // With six levels last is 5: a stored 9 becomes 5 and a stored -2 becomes 0. With an empty
    // list last is -1, so a stored 3 becomes -1 and is then raised to 0.
    const int32_t last = static_cast<int32_t>(levels.size()) - 1;
    // The top first, so that an empty list ends at 0.
    currentIndex = stored > last ? last : stored;
    if (currentIndex < 0) {
        currentIndex = 0;
    }
    // Applies the cheap part only; the screen mode is not touched when the index is loaded. With
    // an empty list this call finds no level and does nothing.
    applyTextureAndDetailLevelSettings();
}

void GraphicsQualityLevels::setCurrentLevel(int32_t index, bool applyExpensive) {
    // Returning here keeps both the index and the stored user setting as they were.
    if (levels.empty()) {
        VIREO_REPORT("No graphics quality level to select: the list is empty", kDiagnosticError,
                     getInstanceId());
        return;
    }
    // Remembered before the change, because applyCurrentLevel() compares the old level with the
    // new one.
    const int32_t previousIndex = currentIndex;
    currentIndex = qualityClamp(index, 0, static_cast<int32_t>(levels.size()) - 1);
    // The clamped index is stored, not the requested one: asking for 9 of six levels stores 5.
    writeQualitySettingInt(String(kQualityLevelSettingName), currentIndex);
    applyCurrentLevel(previousIndex, applyExpensive);
}

void GraphicsQualityLevels::applyCurrentLevel(int32_t previousIndex, bool applyExpensive) {
    const QualityLevel* level = currentLevel();
    if (level == nullptr) {
        return;
    }
    // Done on every change, whatever applyExpensive says; only the screen mode below depends on
    // it.
    applyTextureAndDetailLevelSettings();
    if (!applyExpensive) {
        return;
    }
    // An index such as -1, or one beyond the list, counts as no previous level.
    const bool previousValid = previousIndex >= 0 && static_cast<size_t>(previousIndex) < levels.size();
    if (!previousValid) {
        // Nothing to compare with: the screen may run with any settings.
        reapplyScreenMode();
        return;
    }
    const QualityLevel& previous = levels[static_cast<size_t>(previousIndex)];
    // Only these two values call for a new screen mode. Among the built-in levels, going from 2 to
    // 3 raises vsyncCount from 0 to 1 and reapplies it; going from 4 to 5 leaves both equal and
    // does not. Selecting the same level again compares it with itself and does nothing here.
    if (previous.antiAliasingSamples != level->antiAliasingSamples ||
        previous.vsyncCount != level->vsyncCount) {
        reapplyScreenMode();
    }
}

void GraphicsQualityLevels::applyTextureAndDetailLevelSettings() {
    const QualityLevel* level = currentLevel();
    if (level == nullptr) {
        return;
    }
    // Each service is optional and tested on its own, so a missing one does not keep the others
    // from being updated.
    if (const AnisotropicModeSetter setter = getAnisotropicModeSetter()) {
        setter(level->anisotropicMode);
    }
    if (const TextureMipLimitSetter setter = getTextureMipLimitSetter()) {
        setter(level->textureMipLimit, true);
    }
    if (DetailLevelSettings* table = getDetailLevelSettings()) {
        table->lodBias = level->lodBias;
        int32_t maximum = level->maximumLodLevel;
        // The floor counts only while the game runs: with a level maximum of 0 and a floor of 2,
        // the table gets 2 in the running game and 0 otherwise. The local copy keeps the level
        // record itself unchanged.
        if (isGameRunning() && maximum < lodLevelFloor) {
            maximum = lodLevelFloor;
        }
        table->maximumLodLevel = maximum;
    }
}

void GraphicsQualityLevels::reapplyScreenMode() {
    const ScreenModeServices* screen = getScreenModeServices();
    // All three functions are required, since the mode is set from what the first two report. If
    // one is missing nothing is set.
    if (screen == nullptr || screen->getPendingRequest == nullptr || screen->getCurrentMode == nullptr ||
        screen->setMode == nullptr) {
        return;
    }
    // -1 marks a value with no pending request, so a field left untouched falls back to the
    // current mode.
    ScreenModeValues pending{-1, -1, -1, -1};
    ScreenModeValues current{0, 0, 0, 0};
    screen->getPendingRequest(pending);
    screen->getCurrentMode(current);
    // Each value is chosen separately. A pending 1280 x 720 with -1 for the rest, over a current
    // 1024 x 768 full screen at 60, gives 1280 x 720, full screen, 60. Using the current mode
    // alone would discard a size change that has been requested but not yet carried out.
    const int32_t width = pending.width != -1 ? pending.width : current.width;
    const int32_t height = pending.height != -1 ? pending.height : current.height;
    const int32_t fullScreen = pending.fullScreen != -1 ? pending.fullScreen : current.fullScreen;
    const int32_t refreshRate = pending.refreshRate != -1 ? pending.refreshRate : current.refreshRate;
    screen->setMode(width, height, fullScreen != 0, refreshRate);
}

// Shared by the setters so that a missing level is reported in one place; they skip the change
// when it returns null.
QualityLevel* GraphicsQualityLevels::currentLevelForSetter() {
    QualityLevel* level = currentLevel();
    if (level == nullptr) {
        VIREO_REPORT("No current graphics quality level to change", kDiagnosticError, getInstanceId());
    }
    return level;
}

// This setter and the four after it only store the value in the current level. They neither call
// markChanged() nor push anything to a service, so a new value is seen when the level is next
// read.
void GraphicsQualityLevels::setRenderLightLimit(int32_t value) {
    if (QualityLevel* level = currentLevelForSetter()) {
        level->renderLightLimit = value;
    }
}

void GraphicsQualityLevels::setShadowFitMode(int32_t value) {
    if (QualityLevel* level = currentLevelForSetter()) {
        level->shadowFitMode = qualityClamp(value, 0, 1);
    }
}

void GraphicsQualityLevels::setShadowSplitCount(int32_t value) {
    if (QualityLevel* level = currentLevelForSetter()) {
        // Rounded as in validate(), so a request for 3 splits stores 2.
        level->shadowSplitCount = qualityOneTwoFour(value);
    }
}

void GraphicsQualityLevels::setShadowRange(float value) {
    if (QualityLevel* level = currentLevelForSetter()) {
        level->shadowRange = value < 0.0f ? 0.0f : value;
    }
}

void GraphicsQualityLevels::setSceneFeatureSwitch(uint8_t value) {
    if (QualityLevel* level = currentLevelForSetter()) {
        level->sceneFeatureSwitch = value;
    }
}

// Generates the setters whose values are applied at once. An equal value returns early, which
// avoids a needless change mark and, for the screen settings, a needless mode change. The value is
// stored before thenApply runs, because the apply methods read it back from the current level.
#define VIREO_QUALITY_CHANGING_SETTER(Setter, Type, member, thenApply)                                       \
    void GraphicsQualityLevels::Setter(Type value) {                                                         \
        QualityLevel* level = currentLevelForSetter();                                                       \
        if (level == nullptr || level->member == value) {                                                    \
            return;                                                                                          \
        }                                                                                                    \
        level->member = value;                                                                               \
        markChanged();                                                                                       \
        thenApply();                                                                                         \
    }

// The last argument picks the apply step: vertical sync and anti-aliasing belong to the screen
// mode, the others go through the texture and detail-level update.
VIREO_QUALITY_CHANGING_SETTER(setVsyncCount, int32_t, vsyncCount, reapplyScreenMode)
VIREO_QUALITY_CHANGING_SETTER(setAntiAliasingSamples, int32_t, antiAliasingSamples, reapplyScreenMode)
VIREO_QUALITY_CHANGING_SETTER(setAnisotropicMode, int32_t, anisotropicMode,
                              applyTextureAndDetailLevelSettings)
VIREO_QUALITY_CHANGING_SETTER(setLodBias, float, lodBias, applyTextureAndDetailLevelSettings)
VIREO_QUALITY_CHANGING_SETTER(setMaximumLodLevel, int32_t, maximumLodLevel,
                              applyTextureAndDetailLevelSettings)
VIREO_QUALITY_CHANGING_SETTER(setParticleBudget, int32_t, particleBudget, applyTextureAndDetailLevelSettings)
VIREO_QUALITY_CHANGING_SETTER(setSkinWeightsPerVertex, int32_t, skinWeightsPerVertex,
                              applyTextureAndDetailLevelSettings)
VIREO_QUALITY_CHANGING_SETTER(setTextureMipLimit, int32_t, textureMipLimit,
                              applyTextureAndDetailLevelSettings)

#undef VIREO_QUALITY_CHANGING_SETTER

// ---- transfers ------------------------------------------------------------------------------------------

void GraphicsQualityLevels::convertOlderData(ConvertingReader& reader) {
    // The version tests are cumulative, newest layout first: version-4 data takes only this block,
    // version 3 and below take the next one too.
    if (reader.isVersionAtMost(4)) {
        int32_t oldValues[3] = {kQualityOldDefaultValues[0], kQualityOldDefaultValues[1],
                                kQualityOldDefaultValues[2]};
        for (int i = 0; i < 3; ++i) {
            reader.transfer(oldValues[i], kQualityOldDefaultFieldNames[i]);
        }
        reader.transfer(currentIndex, kQualityOldCurrentFieldName);
        currentIndex = oldValues[0];
        // Built-in names are put back only when the list has exactly as many levels as there are
        // names; a list of another length is left as read.
        if (levels.size() == static_cast<size_t>(kBuiltinQualityLevelCount)) {
            for (int i = 0; i < kBuiltinQualityLevelCount; ++i) {
                levels[static_cast<size_t>(i)].name = kBuiltinQualityLevelNames[i];
            }
        }
    }
    if (reader.isVersionAtMost(3)) {
        // The levels were six fixed records, each stored under its built-in name.
        const bool withoutFitMode = reader.isVersionAtMost(2);
        DynamicArray<QualityLevel> builtin(getMemoryLabel());
        // Starting from the built-in levels means that a record missing from the data keeps its
        // built-in values.
        makeBuiltinQualityLevels(builtin);
        for (int i = 0; i < kBuiltinQualityLevelCount; ++i) {
            QualityLevel& level = builtin[static_cast<size_t>(i)];
            if (reader.beginField(kBuiltinQualityLevelNames[i], kQualityLevelTypeName, nullptr, true) !=
                kFieldMissing) {
                // Reads into the built-in level through the normal record transfer, which also
                // handles the old vertical sync boolean.
                level.transfer(reader);
                reader.endField();
            }
            // Applied to every level of such data, whether or not its record was found, so that
            // all six end with the same fit mode.
            if (withoutFitMode) {
                level.shadowFitMode = 0;
            }
        }
        // Replaces whatever the normal list transfer left. The old list moves into the local array
        // and is freed with it on return.
        levels.swap(builtin);
    }
}

template <typename Kind> void GraphicsQualityLevels::transfer(Kind& kind) {
    GlobalManager::transfer(kind);
    kind.setVersion(kTransferVersion);
    kind.transfer(currentIndex, "currentIndex", kQualityMetaFlags);
    qualityTransferLevels(kind, levels);
    // Must follow both rows above, since it overwrites currentIndex and levels with the converted
    // values. Only the converting reader carries stored names and versions to convert from.
    if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        convertOlderData(kind);
    }
    kind.transfer(lodLevelFloor, "lodLevelFloor");
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(GraphicsQualityLevels, GraphicsQualityLevels::kClassName);

// ---- access and class registration ----------------------------------------------------------------------

GraphicsQualityLevels* getGraphicsQualityLevels() {
    Object* manager = getManagerFromTable(kManagerSlotQualityLevels);
    // Guards the downcast: an empty slot or an object of another class gives null.
    if (manager == nullptr || manager->getClassId() != GraphicsQualityLevels::kClassId) {
        return nullptr;
    }
    return static_cast<GraphicsQualityLevels*>(manager);
}

Object* createGraphicsQualityLevelsObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(GraphicsQualityLevels, label, label, mode);
}

void registerGraphicsQualityLevelsClass() {
    // The parent record has to exist before this class can refer to it, and is added only if no
    // one has done so yet.
    if (findClassRecord(GlobalManager::kClassId) == nullptr) {
        registerGlobalManagerClass();
    }
    addClassRecord(GraphicsQualityLevels::kClassId, GlobalManager::kClassId,
                   GraphicsQualityLevels::kClassName, static_cast<int32_t>(sizeof(GraphicsQualityLevels)),
                   createGraphicsQualityLevelsObject, false);
}

void registerGraphicsQualityLevelsClassCallbacks() {
    // Only the register step is needed. No old field names are registered for this class, because
    // convertOlderData() reads the older fields itself.
    registerClassCallbacks(GraphicsQualityLevels::kClassId, registerGraphicsQualityLevelsClass, nullptr,
                           nullptr, nullptr);
}

} // namespace vireo
