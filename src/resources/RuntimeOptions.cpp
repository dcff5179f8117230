/*
 * Reads and writes the build's options and answers lookups on them. One transfer template fixes
 * the stored order for the stream, type tree and remapping kinds alike, delegating the switches
 * and the hash table to two helpers. The values derived from stored data, sceneFiles and
 * versionNumber, are not stored, so afterRead must run after a read and before sceneFileAt or
 * getVersionNumber is used. Scene lookups share one index across scenePaths and sceneFiles, which
 * afterRead keeps at equal length. The free functions register the class and fetch the instance
 * from the manager table.
 */
#include "resources/RuntimeOptions.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/paths/PathUtilities.h"
#include "core/strings/StringUtilities.h"
#include "serialize/StringTransfers.h"
#include "world/entities/ManagerTable.h"

#include <algorithm>
#include <type_traits>

namespace vireo {

namespace {

// These names go into the type tree and are what the converting reader asks for, so renaming one
// breaks the match with data already stored under the old name.
constexpr char kRuntimeOptionsScenePathsField[] = "scenePaths";
constexpr char kRuntimeOptionsVersionTextField[] = "versionText";
constexpr char kRuntimeOptionsAuxiliaryTextField[] = "auxiliaryText";
constexpr char kRuntimeOptionsClassHashesField[] = "classHashes";
constexpr char kRuntimeOptionsMapTypeName[] = "map";
constexpr char kRuntimeOptionsPairTypeName[] = "pair";
constexpr char kRuntimeOptionsPairFirstField[] = "first";
constexpr char kRuntimeOptionsPairSecondField[] = "second";
// The fields of the fifteen stored bytes, in stored order.
constexpr const char* kRuntimeOptionsSwitchFields[RuntimeOptions::kSwitchCount] = {
    "reserved1", "reserved2", "switch3",    "switch4",  "switch5",  "switch6",  "switch7", "switch8",
    "switch9",   "switch10",  "reserved11", "switch12", "switch13", "switch14", "switch15"};
// Two 4-byte values, classId and hash, make one stored entry; adding a field to the pair means
// raising this as well.
constexpr uint32_t kRuntimeOptionsStoredPairBytes = 8;

} // namespace

RuntimeOptions::RuntimeOptions(MemoryLabel label, ObjectCreationMode mode)
    : GlobalManager(label, mode), classHashes(label), versionText(kDefaultRuntimeVersionText) {
    // Parses the default text, so number and text agree even for options that are never read.
    versionNumber = parseVersionNumber(versionText.c_str());
}

template <typename Kind> void RuntimeOptions::transferSwitches(Kind& kind) {
    // Position i here pairs with name i in kRuntimeOptionsSwitchFields, and the loop order is the
    // stored order. Swapping two entries in just one of the arrays would put a byte under another
    // switch's name.
    uint8_t* const switches[kSwitchCount] = {&reserved1,  &reserved2, &switch3,  &switch4,  &switch5,
                                             &switch6,    &switch7,   &switch8,  &switch9,  &switch10,
                                             &reserved11, &switch12,  &switch13, &switch14, &switch15};
    for (int i = 0; i < kSwitchCount; ++i) {
        kind.transfer(*switches[i], kRuntimeOptionsSwitchFields[i]);
    }
}

template <typename Kind> void RuntimeOptions::transferClassHashes(Kind& kind) {
    // The type tree describes the layout of a single element, so a throwaway entry stands in and
    // the result is the same for an empty table. The three ends close the pair, the array and the
    // map, in that order.
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(kRuntimeOptionsClassHashesField, kRuntimeOptionsMapTypeName, &classHashes, 0);
        kind.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
        kind.beginNode(kArrayElementName, kRuntimeOptionsPairTypeName, nullptr, 0);
        ClassHashEntry entry;
        kind.transfer(entry.classId, kRuntimeOptionsPairFirstField);
        kind.transfer(entry.hash, kRuntimeOptionsPairSecondField);
        kind.endNode();
        kind.endNodeVariableSize();
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (!kind.beginFieldOrConvert(&classHashes, kRuntimeOptionsClassHashesField,
                                      kRuntimeOptionsMapTypeName)) {
            // No field was opened for reading here, so endField must not be called.
            return;
        }
        transferArrayConvertingRead(
            kind, kRuntimeOptionsPairTypeName, true, [&](uint32_t n) { classHashes.resize(n); },
            [&](uint32_t k) {
                kind.transfer(classHashes[k].classId, kRuntimeOptionsPairFirstField);
                kind.transfer(classHashes[k].hash, kRuntimeOptionsPairSecondField);
            },
            [&](uint32_t k, TypeConverterFn converter) { converter(&classHashes[k], kind); });
        kind.endField();
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        // No references.
    } else {
        uint32_t count = static_cast<uint32_t>(classHashes.size());
        kind.transferElementCount(count, kRuntimeOptionsStoredPairBytes);
        if constexpr (Kind::kIsReading) {
            // Clearing first makes resize build every entry afresh, so a second read into the same
            // object keeps nothing of the first.
            classHashes.clear();
            classHashes.resize(count);
        }
        for (ClassHashEntry& entry : classHashes) {
            kind.transfer(entry.classId, kRuntimeOptionsPairFirstField);
            kind.transfer(entry.hash, kRuntimeOptionsPairSecondField);
        }
    }
}

template <typename Kind> void RuntimeOptions::transfer(Kind& kind) {
    GlobalManager::transfer(kind);
    kind.setVersion(kTransferVersion);
    transferStringVectorField(kind, scenePaths, kRuntimeOptionsScenePathsField);
    transferSwitches(kind);
    // Fifteen single bytes are no multiple of two or four, so the stream is aligned before the
    // texts. Reading and writing both pass here, which keeps their positions equal.
    kind.align();
    transferStringField(kind, versionText, kRuntimeOptionsVersionTextField);
    transferStringField(kind, auxiliaryText, kRuntimeOptionsAuxiliaryTextField);
    transferClassHashes(kind);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(RuntimeOptions, RuntimeOptions::kClassName);

void RuntimeOptions::afterRead() {
    // Starts from empty so that a repeated read does not append to the earlier list.
    sceneFiles.clear();
    for (const String& path : scenePaths) {
        sceneFiles.pushBack(path);
    }
    if (sceneFiles.empty()) {
        // A project without scene list has one unnamed scene: the start-up data itself.
        sceneFiles.pushBack(String(kStartupDataFileName));
        // Keeps both lists at one entry, so sceneCount gives 1 and index 0 is valid in each. If
        // the options are written afterwards, the empty path is stored, and the next read reaches
        // the same file name through the other branch.
        scenePaths.pushBack(String());
    } else {
        sceneFiles[0] = kStartupDataFileName;
        // The numbering lags the build index by one: three scene paths give "mainData", "scene0"
        // and "scene1". The copied paths serve just to size the list, as each is overwritten.
        for (size_t i = 1; i < sceneFiles.size(); ++i) {
            formatString(sceneFiles[i], kSceneDataFileFormat, static_cast<int>(i - 1));
        }
    }
    // The constructor parsed the default text; without this the number would still belong to that
    // default after a read.
    versionNumber = parseVersionNumber(versionText.c_str());
}

String RuntimeOptions::sceneNameAt(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= scenePaths.size()) {
        return String();
    }
    return pathWithoutExtension(pathFileName(scenePaths[index].view()).view());
}

String RuntimeOptions::sceneFileAt(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= sceneFiles.size()) {
        return String();
    }
    return sceneFiles[index];
}

int32_t RuntimeOptions::findSceneIndex(std::string_view name) const {
    // The comparison needs null-terminated text, which a string_view does not promise, hence the
    // copy.
    const String wanted(name);
    for (size_t i = 0; i < scenePaths.size(); ++i) {
        if (compareIgnoreCaseAscii(sceneNameAt(static_cast<int32_t>(i)).c_str(), wanted.c_str()) == 0) {
            // Folders are not part of the name, so of two scenes with the same file name in
            // different folders the one earlier in build order wins.
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

uint32_t RuntimeOptions::classHashFor(uint32_t classId) const {
    // The binary search needs entries ascending by classId; reading keeps the stored order and
    // does not sort.
    const ClassHashEntry* found =
        std::lower_bound(classHashes.begin(), classHashes.end(), classId,
                         [](const ClassHashEntry& entry, uint32_t id) { return entry.classId < id; });
    // With ids 1, 4 and 21, asking for 5 lands on 21, which differs, and gives 0; asking for 30
    // lands on the end, which is tested before it is dereferenced. A listed class whose hash is 0
    // looks the same as an unlisted one.
    return found != classHashes.end() && found->classId == classId ? found->hash : 0;
}

Object* createRuntimeOptionsObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(RuntimeOptions, label, label, mode);
}

void registerRuntimeOptionsClass() {
    // The base record must exist before a class that names it as its parent is added.
    if (findClassRecord(GlobalManager::kClassId) == nullptr) {
        registerGlobalManagerClass();
    }
    addClassRecord(RuntimeOptions::kClassId, GlobalManager::kClassId, RuntimeOptions::kClassName,
                   static_cast<int32_t>(sizeof(RuntimeOptions)), createRuntimeOptionsObject, false);
}

void registerRuntimeOptionsClassCallbacks() {
    registerClassCallbacks(RuntimeOptions::kClassId, registerRuntimeOptionsClass, nullptr, nullptr, nullptr);
}

RuntimeOptions* getRuntimeOptions() {
    Object* manager = getManagerFromTable(kManagerSlotRuntimeOptions);
    // The class test guards the static_cast below: a slot holding some other class of manager
    // gives null.
    if (manager == nullptr || !isDerivedFrom(manager->getClassId(), RuntimeOptions::kClassId)) {
        return nullptr;
    }
    return static_cast<RuntimeOptions*>(manager);
}

} // namespace vireo
