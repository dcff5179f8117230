#pragma once
// ContentBundle (class 142): the object that describes a set of packages mounted together, as a rule the
// archived files of one streamed archive or of one disk-cache entry. It is stored in the bundle's first
// package as local object 1 or 2. A container maps asset names to a slice of a preload table of object
// references, so that loading one named asset first loads everything it depends on; it also records what
// the bundle was built against (script class hashes, native class hashes, a compatibility word), so that a
// bundle built for another runtime can be refused.
//
// Stored form (version 3), after the named-asset base: the preload table, the container as (name, asset
// information) pairs in map order, the main asset, the script class checks, the native class checks as
// (class id, hash) pairs, the compatibility word. Version 1 stored the container as (name, reference)
// pairs and the main asset as a plain reference; version 2 had no compatibility word.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/containers/StringVector.h"
#include "core/memory/LabeledAllocator.h"
#include "core/objects/ObjectReference.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/NamedAsset.h"

#include <cstdint>
#include <functional>
#include <map>

namespace vireo {

class LoadRequest;
class StreamedArchive;

inline constexpr int32_t kContentBundleVersion = 3;
// The label bundles are made under.
inline constexpr MemoryLabel kContentBundleMemoryLabel = kMemLabelObject;

// The type names and field names of the stored form.
inline constexpr char kContentBundleAssetInfoTypeName[] = "AssetInfo";
inline constexpr char kContentBundleScriptCheckTypeName[] = "ScriptClassCheck";
inline constexpr char kContentBundlePairTypeName[] = "pair";
inline constexpr char kContentBundleReferenceTypeName[] = "Link<Object>";

// The three validation texts, each with the source name (%s).
inline constexpr char kContentBundleScriptClassesDifferFormat[] =
    "The content bundle '%s' was built with script classes that differ from this game's";
inline constexpr char kContentBundleNativeClassesDifferFormat[] =
    "The content bundle '%s' was built for engine classes that differ from this runtime's";
inline constexpr char kContentBundleIncompatibleFormat[] =
    "The content bundle '%s' is not compatible with this runtime";

// One named asset: the asset itself and its slice [preloadIndex, preloadIndex + preloadSize) of the
// preload table.
struct AssetInfo {
    int32_t preloadIndex = 0;
    int32_t preloadSize = 0;
    ObjectReference asset;

    template <typename Kind> void transfer(Kind& kind);
};

struct ScriptClassCheck {
    String classKey1;
    String classKey2;
    String classKey3;
    uint32_t expectedHash = 0;

    template <typename Kind> void transfer(Kind& kind);
};

struct ClassHashCheck {
    uint32_t classId = 0;
    uint32_t hash = 0;

    template <typename Kind> void transfer(Kind& kind);
};

// The disk-cache entry a bundle came from: its version and its file names.
struct CacheOrigin {
    int32_t version = 0;
    StringVector names;
};

// One package of a file-backed bundle: offset is from the start of the archive (header size plus the
// file table's offset).
struct BundleFileEntry {
    String path;
    uint32_t offset = 0;
    uint32_t size = 0;
};

using ContentBundleContainer =
    std::multimap<String, AssetInfo, std::less<String>,
                  LabeledAllocator<std::pair<const String, AssetInfo>, kMemLabelTreeMapNodes>>;

// What the bundle needs of the script manager: the current hash and full name of the script class kept
// under three keys; false when no such class exists.
struct ContentBundleScriptServices {
    bool (*findScriptClassHash)(const String& key1, const String& key2, const String& key3, uint32_t& hash,
                                String& fullName) = nullptr;
};
void setContentBundleScriptServices(const ContentBundleScriptServices& services);

// Decides whether an asset of the container matches what the caller asks for: the object to hand out (the
// asset itself or one of its components), or null.
using ContentBundleAssetMatcher = Object* (*)(Object* asset, void* context);

class ContentBundle : public NamedAsset {
public:
    static constexpr int32_t kClassId = 142;
    static constexpr char kClassName[] = "BundleAsset";

    ContentBundle(MemoryLabel label, ObjectCreationMode mode);
    ~ContentBundle() override;
    int32_t getClassId() const override { return kClassId; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    using Range = std::pair<ContentBundleContainer::iterator, ContentBundleContainer::iterator>;

    // The entries whose key equals name turned to lower case (the keys are compared as stored).
    Range findContainerRange(std::string_view name);
    // Loads every object of the slice that is not resident yet.
    void preloadRange(const AssetInfo& info);
    // For each entry of [first, last) whose asset loads and matches: preloads the entry's slice and appends
    // the matcher's object; stops after the first with stopAtFirst.
    void collectAssetsOfType(ContentBundleContainer::iterator first, ContentBundleContainer::iterator last,
                             ContentBundleAssetMatcher matcher, void* context, DynamicArray<Object*>& out,
                             bool stopAtFirst);
    Object* loadFirstAssetOfType(std::string_view name, ContentBundleAssetMatcher matcher, void* context);
    void loadAllAssetsOfType(ContentBundleAssetMatcher matcher, void* context, DynamicArray<Object*>& out);
    // Loads the whole-bundle slice and resolves the main asset.
    Object* mainAssetObject();
    // Queues on the background loader the load of the slices of the entries named so (the whole-bundle
    // slice for the empty name); a request already completed when there is nothing to load or the first
    // object is resident already. The caller holds one reference.
    LoadRequest* loadAssetAsync(std::string_view name);

    // Validation: the script classes, the native class hashes, the compatibility word, each only after the
    // one before passed. On failure errorText holds one of the three texts with sourceName.
    bool checkCompatibility(const char* sourceName, String& errorText);
    bool checkScriptClasses();
    bool checkClassHashes();

    // The package paths of the bundle: its archive's listed files, its file entries, or its cache origin's
    // names; false when it has none of the three.
    bool getPackagePaths(StringVector& paths);

    // Replaces the retained archive (null releases it).
    void setArchive(StreamedArchive* newArchive);
    // Takes ownership of the record (null frees the old one).
    void setCacheOrigin(CacheOrigin* origin);
    void setFileEntries(DynamicArray<BundleFileEntry>* entries);

    uint32_t runtimeCompatibility = 1;
    DynamicArray<ScriptClassCheck> scriptClassChecks;
    DynamicArray<ClassHashCheck> classHashChecks;
    AssetInfo mainAsset;
    DynamicArray<ObjectReference> preloadTable;
    ContentBundleContainer container;
    StreamedArchive* archive = nullptr;
    CacheOrigin* cacheOrigin = nullptr;
    DynamicArray<BundleFileEntry>* fileEntries = nullptr;
};

static_assert(sizeof(ContentBundle::kClassName) - 1 == 11, "the class name has 11 characters");

Object* createContentBundleObject(MemoryLabel label, ObjectCreationMode mode);
// Registers class 142 (and its named-asset base first when it is missing).
void registerContentBundleClass();
void registerContentBundleClassCallbacks();

// The bundle stored in the package as local object 1, else 2, or null.
ContentBundle* findContentBundleForPackage(std::string_view packagePath);
// The object of the id when it is a content bundle, else null.
ContentBundle* resolveContentBundle(int32_t instanceId);

} // namespace vireo
