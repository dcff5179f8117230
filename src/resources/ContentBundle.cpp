/*
 * Stores and reads a content bundle's table of named assets, loads assets through it, and compares
 * the class hashes kept in the bundle with those of the running program. A look-up turns a name
 * into a range of container rows; each row refers to one asset and to a slice of the shared
 * preload table, whose objects are loaded along with it. Loading happens at once in the calling
 * thread, except in loadAssetAsync, which passes the slice ids to the background loader. The
 * bundle also holds its archive, cache origin and file entries, which are replaced through setters
 * that let go of the old value and from which the package paths are listed.
 */
#include "resources/ContentBundle.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/strings/StringHelpers.h"
#include "core/strings/StringUtilities.h"
#include "resources/ArchiveDirectory.h"
#include "resources/BackgroundLoader.h"
#include "resources/ResourceDatabase.h"
#include "resources/RuntimeOptions.h"
#include "resources/SceneLoadOperation.h"
#include "resources/StreamedArchive.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/RecordArrayTransfer.h"
#include "serialize/StringTransfers.h"

#include <type_traits>

namespace vireo {

namespace {

// Shared by all bundles. While its look-up function is null, checkScriptClasses skips each stored
// check and passes.
ContentBundleScriptServices g_contentBundleScriptServices;

// The warnings of a differing class: its name, the current hash, the expected one.
constexpr char kScriptClassHashWarningFormat[] =
    "The script class '%s' of this game has hash %08x; the content bundle expects %08x";
constexpr char kNativeClassHashWarningFormat[] =
    "The engine class '%s' of this runtime has hash %08x; the content bundle expects %08x";

// The smallest stored sizes of the array elements, against which stored counts are checked.
constexpr uint32_t kContainerPairMinBytes = 4 + 8 + 8;
// Three names take at least four bytes each even when empty, and the hash takes four: 16 bytes.
constexpr uint32_t kScriptCheckMinBytes = 3 * 4 + 4;
// A class id and a hash of four bytes each. The row has no variable part, so this is its exact
// size and not just a minimum.
constexpr uint32_t kClassHashCheckBytes = 8;

// A record kept as one named field of a type: a node in the type tree, found by name (or converted) in the
// converting read, and the record's own members in the other kinds.
template <typename Kind, typename Record>
void bundleRecordField(Kind& kind, Record& record, const char* fieldName, const char* typeName) {
    // The tree builder needs the begin and end calls as a pair around the members, so that they
    // become children of this node.
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(fieldName, typeName, &record, 0);
        record.transfer(kind);
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        // A false answer leaves the record's members unread here, and endField is then not called:
        // it pairs only with a true answer.
        if (kind.beginFieldOrConvert(&record, fieldName, typeName)) {
            record.transfer(kind);
            kind.endField();
        }
    } else {
        record.transfer(kind);
    }
}

// One container row as stored.
struct ContainerPair {
    String first;
    AssetInfo second;

    template <typename Kind> void transfer(Kind& kind) {
        transferStringField(kind, first, "first");
        // The name can have any length, so the position is aligned again before the next field.
        kind.align();
        bundleRecordField(kind, second, "second", kContentBundleAssetInfoTypeName);
    }
};

// A container row of version 1: the name and the asset's reference alone.
struct OldContainerPair {
    String first;
    ObjectReference second;

    template <typename Kind> void transfer(Kind& kind) {
        transferStringField(kind, first, "first");
        kind.align();
        transferObjectReferenceField(kind, second, "second", kContentBundleReferenceTypeName);
    }
};

// Copies the rows in the map's own order. The remapping branch of bundleTransferContainer relies
// on this when it walks both side by side.
void bundleContainerToPairs(const ContentBundleContainer& container, DynamicArray<ContainerPair>& pairs) {
    pairs.clear();
    pairs.reserve(container.size());
    for (const auto& [name, info] : container) {
        pairs.pushBack(ContainerPair{name, info});
    }
}

// The map is stored as an array of pairs, so each kind works on a temporary array. Kinds that do
// not read fill it from the map first; reading kinds rebuild the map from it afterwards.
template <typename Kind> void bundleTransferContainer(Kind& kind, ContentBundleContainer& container) {
    DynamicArray<ContainerPair> pairs;
    if constexpr (!Kind::kIsReading) {
        bundleContainerToPairs(container, pairs);
    }
    transferRecordArrayField(kind, pairs, "container", kContentBundlePairTypeName, kContainerPairMinBytes);
    if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        // The walk may have changed the assets: put them back in map order.
        auto row = container.begin();
        for (const ContainerPair& pair : pairs) {
            // Only the reference is copied back. Names and slices stay as they are, so the map's
            // keys and order do not change while it is being walked.
            row->second.asset = pair.second.asset;
            ++row;
        }
    } else if constexpr (Kind::kIsReading) {
        // Emptied first, so reading into a bundle that already has rows replaces them instead of
        // adding to them.
        container.clear();
        for (ContainerPair& pair : pairs) {
            container.emplace(pair.first, pair.second);
        }
    }
}

// Version 1: (name, reference) rows become entries with an empty preload slice, the main asset a plain
// reference.
void bundleConvertVersionOne(ConvertingReader& reader, ContentBundle& bundle) {
    DynamicArray<OldContainerPair> pairs;
    transferRecordArrayField(reader, pairs, "container", kContentBundlePairTypeName, 0);
    bundle.container.clear();
    for (OldContainerPair& pair : pairs) {
        AssetInfo info;
        info.asset = pair.second;
        bundle.container.emplace(pair.first, info);
    }
    ObjectReference main;
    transferObjectReferenceField(reader, main, "mainAsset", kContentBundleReferenceTypeName);
    // The zero index and size make an empty slice, so mainAssetObject preloads nothing for such a
    // bundle and resolves just the reference.
    bundle.mainAsset = AssetInfo{0, 0, main};
}

// Id 0 is the empty reference and gives null without a look-up. An object already in memory is
// returned as it is; only a missing one is loaded, before the call returns.
Object* bundleResolveAsset(int32_t instanceId) {
    if (instanceId == 0) {
        return nullptr;
    }
    if (Object* resident = findObjectByInstanceId(instanceId)) {
        return resident;
    }
    return loadPersistentObject(instanceId);
}

} // namespace

// Replaces the whole set, so a function left null in the new set is no longer available, even if
// it was installed before.
void setContentBundleScriptServices(const ContentBundleScriptServices& services) {
    g_contentBundleScriptServices = services;
}

// The index and size name the preload table rows from preloadIndex up to, but not including,
// preloadIndex + preloadSize. The order of the calls is the stored layout.
template <typename Kind> void AssetInfo::transfer(Kind& kind) {
    kind.transfer(preloadIndex, "preloadIndex");
    kind.transfer(preloadSize, "preloadSize");
    transferObjectReferenceField(kind, asset, "asset", kContentBundleReferenceTypeName);
}

// The field names given here belong to the stored format and differ from the member names;
// renaming a member is harmless, while changing a text or the order alters the format.
template <typename Kind> void ScriptClassCheck::transfer(Kind& kind) {
    transferStringField(kind, classKey1, "className");
    kind.align();
    transferStringField(kind, classKey2, "namespaceName");
    kind.align();
    transferStringField(kind, classKey3, "assemblyName");
    kind.align();
    kind.transfer(expectedHash, "hash");
}

// Stored under the pair's names "first" and "second", matching the pair type name that
// ContentBundle::transfer passes for this array.
template <typename Kind> void ClassHashCheck::transfer(Kind& kind) {
    kind.transfer(classId, "first");
    kind.transfer(hash, "second");
}

ContentBundle::ContentBundle(MemoryLabel label, ObjectCreationMode mode)
    : NamedAsset(label, mode), scriptClassChecks(label), classHashChecks(label), preloadTable(label) {
    // Bit 17 of the flag word set, bits 15, 16 and 18 clear.
    storeInheritedFlags(0x4);
}

// Passing null to the setters drops the archive reference and deletes the two owned objects, so
// the rules of ownership stay in one place.
ContentBundle::~ContentBundle() {
    setArchive(nullptr);
    setCacheOrigin(nullptr);
    setFileEntries(nullptr);
    container.clear();
}

// One function serves reading, writing, type trees and remapping. The base class goes first, and
// the order of the fields below is the layout that every non-converting kind depends on.
template <typename Kind> void ContentBundle::transfer(Kind& kind) {
    NamedAsset::transfer(kind);
    kind.setVersion(kContentBundleVersion);
    if constexpr (Kind::kIsReading) {
        // Cleared before any field is read. The version 1 path returns without setting it, so
        // checkCompatibility refuses a bundle read that way.
        runtimeCompatibility = 0;
    }
    // Only the converting reader looks at the stored version; the other kinds go straight to the
    // current layout.
    if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (kind.isVersionAtMost(1)) {
            bundleConvertVersionOne(kind, *this);
            return;
        }
    }
    transferObjectReferenceList(kind, preloadTable, "preloadTable", kContentBundleReferenceTypeName);
    bundleTransferContainer(kind, container);
    bundleRecordField(kind, mainAsset, "mainAsset", kContentBundleAssetInfoTypeName);
    transferRecordArrayField(kind, scriptClassChecks, "scriptClassChecks", kContentBundleScriptCheckTypeName,
                             kScriptCheckMinBytes);
    transferRecordArrayField(kind, classHashChecks, "classHashChecks", kContentBundlePairTypeName,
                             kClassHashCheckBytes);
    kind.transfer(runtimeCompatibility, "runtimeCompatibility");
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(ContentBundle, ContentBundle::kClassName);

// The name is lowered before the search, so "UI/Icon" is looked up as "ui/icon". The stored names
// are not changed on reading. An unknown name gives an empty range, over which the callers' loops
// do nothing.
ContentBundle::Range ContentBundle::findContainerRange(std::string_view name) {
    return container.equal_range(toLowerAscii(name));
}

namespace {

// Calls visit with each non-zero instance id of the info's slice that lies inside the table.
template <typename Visit>
void forEachPreloadSliceId(const DynamicArray<ObjectReference>& table, const AssetInfo& info, Visit visit) {
    // A negative index or a size of zero or less counts as an empty slice. The test also has to
    // precede the casts, which would turn a negative value into a huge one.
    if (info.preloadIndex < 0 || info.preloadSize <= 0) {
        return;
    }
    const size_t first = static_cast<size_t>(info.preloadIndex);
    // Added as size_t: two positive 32-bit values can exceed the signed range, but their sum still
    // fits here.
    const size_t last = first + static_cast<size_t>(info.preloadSize);
    // The slice is cut at the end of the table. With 10 rows, index 8 and size 5, only rows 8 and
    // 9 are visited.
    for (size_t row = first; row < last && row < table.size(); ++row) {
        if (table[row].instanceId != 0) {
            visit(table[row].instanceId);
        }
    }
}

} // namespace

// Loads what is missing from the slice, in table order, and drops the results: an id that fails to
// load does not stop the ones after it and is not passed on to the caller.
void ContentBundle::preloadRange(const AssetInfo& info) {
    forEachPreloadSliceId(preloadTable, info, [](int32_t id) {
        if (findObjectByInstanceId(id) == nullptr) {
            loadPersistentObject(id);
        }
    });
}

// Shared by the single and the complete look-up. An asset has to be loaded before the matcher can
// judge it, so assets that are then turned down have been loaded as well; their preload slices
// have not.
void ContentBundle::collectAssetsOfType(ContentBundleContainer::iterator first,
                                        ContentBundleContainer::iterator last,
                                        ContentBundleAssetMatcher matcher, void* context,
                                        DynamicArray<Object*>& out, bool stopAtFirst) {
    for (auto row = first; row != last; ++row) {
        Object* asset = bundleResolveAsset(row->second.asset.instanceId);
        if (asset == nullptr) {
            continue;
        }
        // The matcher may answer with an object other than the asset it was given, and that answer
        // is what the caller receives. Without a matcher the asset itself is taken.
        Object* match = matcher != nullptr ? matcher(asset, context) : asset;
        if (match == nullptr) {
            continue;
        }
        preloadRange(row->second);
        out.pushBack(match);
        if (stopAtFirst) {
            return;
        }
    }
}

// A name can cover several rows, so the first one that loads and satisfies the matcher wins; null
// means that none did.
Object* ContentBundle::loadFirstAssetOfType(std::string_view name, ContentBundleAssetMatcher matcher,
                                            void* context) {
    DynamicArray<Object*> found;
    const Range range = findContainerRange(name);
    collectAssetsOfType(range.first, range.second, matcher, context, found, true);
    return found.empty() ? nullptr : found[0];
}

// Walks the whole container, which loads every asset in it that can be loaded. Matches are
// appended, so what is already in out stays.
void ContentBundle::loadAllAssetsOfType(ContentBundleAssetMatcher matcher, void* context,
                                        DynamicArray<Object*>& out) {
    collectAssetsOfType(container.begin(), container.end(), matcher, context, out, false);
}

// Collects the slice ids of all rows with this name, or of the main asset for an empty name. A
// row's own asset reference is not added separately, so it is part of the request only when its
// slice lists it.
LoadRequest* ContentBundle::loadAssetAsync(std::string_view name) {
    DynamicArray<int32_t> ids;
    const auto addSlice = [&](const AssetInfo& info) {
        forEachPreloadSliceId(preloadTable, info, [&ids](int32_t id) { ids.pushBack(id); });
    };
    if (name.empty()) {
        addSlice(mainAsset);
    } else {
        const Range range = findContainerRange(name);
        for (auto row = range.first; row != range.second; ++row) {
            addSlice(row->second);
        }
    }
    // An unknown name and an empty slice both end here, so the caller gets a finished request and
    // never null.
    if (ids.empty() || findObjectByInstanceId(ids[0]) != nullptr) {
        return makeCompletedRequest();
    }
    SceneLoadOperation* operation = new SceneLoadOperation(std::string_view(), std::string_view(), -1,
                                                           SceneLoadOperation::kModeResourcePath, false);
    // The ids must be in place before enqueue, because the worker may start on the operation as
    // soon as it is queued.
    operation->ids.swap(ids);
    // The queue adds a reference of its own, so the operation returned below remains usable to the
    // caller after the loader has released it.
    getBackgroundLoader()->enqueue(operation);
    return operation;
}

// The slice is loaded before the asset, so the objects it lists are in memory when the asset is
// resolved. Null when the bundle has no main asset or it cannot be loaded.
Object* ContentBundle::mainAssetObject() {
    preloadRange(mainAsset);
    return bundleResolveAsset(mainAsset.asset.instanceId);
}

// Goes on after a mismatch, so one call warns about each differing class and not just the first.
bool ContentBundle::checkScriptClasses() {
    const auto find = g_contentBundleScriptServices.findScriptClassHash;
    bool passed = true;
    for (const ScriptClassCheck& check : scriptClassChecks) {
        uint32_t hash = 0;
        String fullName;
        // A class that the look-up does not find is passed over and does not count as a
        // difference.
        if (find == nullptr || !find(check.classKey1, check.classKey2, check.classKey3, hash, fullName)) {
            continue;
        }
        if (hash != check.expectedHash) {
            String text;
            formatString(text, kScriptClassHashWarningFormat, fullName.c_str(), hash, check.expectedHash);
            VIREO_REPORT(text.c_str(), kDiagnosticWarning, getInstanceId());
            passed = false;
        }
    }
    return passed;
}

// Like the script check, this reports all differences before it answers.
bool ContentBundle::checkClassHashes() {
    const RuntimeOptions* options = getRuntimeOptions();
    bool passed = true;
    for (const ClassHashCheck& check : classHashChecks) {
        const uint32_t runtimeHash = options != nullptr ? options->classHashFor(check.classId) : 0;
        // A hash of 0 means that the runtime has none to compare, as is the case for every class
        // without runtime options; such a check passes.
        if (runtimeHash != 0 && runtimeHash != check.hash) {
            // The record only supplies the name for the warning, with "?" for an unregistered
            // class. It has no influence on the result.
            const ClassRecord* record = findClassRecord(static_cast<int32_t>(check.classId));
            String text;
            formatString(text, kNativeClassHashWarningFormat, record != nullptr ? record->name.c_str() : "?",
                         runtimeHash, check.hash);
            VIREO_REPORT(text.c_str(), kDiagnosticWarning, getInstanceId());
            passed = false;
        }
    }
    return passed;
}

// The first failing step decides the error text and ends the check, so differing engine classes
// are not reported while script classes differ. On success errorText is left untouched.
bool ContentBundle::checkCompatibility(const char* sourceName, String& errorText) {
    const char* source = sourceName != nullptr ? sourceName : "";
    if (!checkScriptClasses()) {
        formatString(errorText, kContentBundleScriptClassesDifferFormat, source);
        return false;
    }
    if (!checkClassHashes()) {
        formatString(errorText, kContentBundleNativeClassesDifferFormat, source);
        return false;
    }
    if (runtimeCompatibility == 0) {
        formatString(errorText, kContentBundleIncompatibleFormat, source);
        return false;
    }
    return true;
}

// The first source present answers alone; sources are not merged. An archive that has no directory
// is passed over in favour of the next source. With no source at all the result is false and paths
// is empty.
bool ContentBundle::getPackagePaths(StringVector& paths) {
    paths.clear();
    if (archive != nullptr && archive->getDirectory() != nullptr) {
        for (const ArchiveFileEntry& entry : archive->getDirectory()->copyEntries()) {
            paths.pushBack(entry.path);
        }
        return true;
    }
    if (fileEntries != nullptr) {
        for (const BundleFileEntry& entry : *fileEntries) {
            paths.pushBack(entry.path);
        }
        return true;
    }
    if (cacheOrigin != nullptr) {
        for (const String& name : cacheOrigin->names) {
            paths.pushBack(name);
        }
        return true;
    }
    return false;
}

void ContentBundle::setArchive(StreamedArchive* newArchive) {
    if (newArchive != nullptr) {
        // Retaining comes before releasing in case both are the same archive: a count of 1 goes to
        // 2 and back to 1, whereas the other order would let it reach 0 and free the archive about
        // to be stored.
        newArchive->retain();
    }
    if (archive != nullptr) {
        archive->release();
    }
    archive = newArchive;
}

// The bundle becomes the sole owner, unlike with the counted archive, so the object must be
// allocated under kContentBundleMemoryLabel. Setting the pointer it already holds deletes nothing.
void ContentBundle::setCacheOrigin(CacheOrigin* origin) {
    if (cacheOrigin != nullptr && cacheOrigin != origin) {
        VIREO_DELETE(cacheOrigin, kContentBundleMemoryLabel);
    }
    cacheOrigin = origin;
}

// Takes ownership by the same rules as setCacheOrigin.
void ContentBundle::setFileEntries(DynamicArray<BundleFileEntry>* entries) {
    if (fileEntries != nullptr && fileEntries != entries) {
        VIREO_DELETE(fileEntries, kContentBundleMemoryLabel);
    }
    fileEntries = entries;
}

Object* createContentBundleObject(MemoryLabel label, ObjectCreationMode mode) {
    // The label is given twice: once for the allocation of the object, once as the constructor's
    // argument for the memory of its members.
    return VIREO_NEW(ContentBundle, label, label, mode);
}

// The base class record is added first when it is missing, since the new record names it as its
// parent. Both tests make a repeated call do nothing.
void registerContentBundleClass() {
    if (findClassRecord(NamedAsset::kClassId) == nullptr) {
        registerNamedAssetClass();
    }
    if (findClassRecord(ContentBundle::kClassId) != nullptr) {
        return;
    }
    addClassRecord(ContentBundle::kClassId, NamedAsset::kClassId, ContentBundle::kClassName,
                   static_cast<int32_t>(sizeof(ContentBundle)), createContentBundleObject, false);
}

// The class's clean-up at shutdown also stops every streamed archive's worker: the archives serve the
// bundles, and none may decode on while the program ends.
void cleanupContentBundleClass() {
    shutdownStreamedArchives();
}

// Only hands over the functions; the class record itself is added when registerContentBundleClass
// is called.
void registerContentBundleClassCallbacks() {
    registerClassCallbacks(ContentBundle::kClassId, registerContentBundleClass, nullptr, nullptr,
                           cleanupContentBundleClass);
}

// A package counts as a bundle when its stored object 1, or failing that object 2, has exactly the
// bundle's class id. The class is tested before an instance id is requested, so other packages
// give null without anything being resolved.
ContentBundle* findContentBundleForPackage(std::string_view packagePath) {
    ResourceDatabase* database = getResourceDatabase();
    if (database == nullptr) {
        return nullptr;
    }
    int32_t localId = 0;
    if (database->classIdOfStoredObject(packagePath, 1) == ContentBundle::kClassId) {
        localId = 1;
    } else if (database->classIdOfStoredObject(packagePath, 2) == ContentBundle::kClassId) {
        localId = 2;
    } else {
        return nullptr;
    }
    return resolveContentBundle(database->instanceIdFor(packagePath, localId));
}

ContentBundle* resolveContentBundle(int32_t instanceId) {
    Object* object = ObjectReference::resolve(instanceId);
    // The class test is what makes the static_cast below valid: the id may belong to an object of
    // some other class, which gives null just as a missing object does.
    if (object == nullptr || !isDerivedFrom(object->getClassId(), ContentBundle::kClassId)) {
        return nullptr;
    }
    return static_cast<ContentBundle*>(object);
}

} // namespace vireo
