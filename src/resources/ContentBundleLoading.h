#pragma once
// Content bundles reach the program as a streamed archive held in memory (loaded at once or in the
// background), as a streamed archive downloaded by a web request, or as a stored streamed archive inside a
// file on disk. In every case the archived files are opened as packages in the resource database under
// their own paths, and the ContentBundle stored in the first package is found (or an empty one is made),
// attached to its source and validated.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/jobs/LoadRequest.h"
#include "resources/ArchiveDirectory.h"
#include "resources/ContentBundle.h"

#include <cstdint>
#include <string_view>

namespace vireo {

class StreamedArchive;

// The prefixes with which the path of a bundle's first package (for the first one also the second
// package) begins.
inline constexpr char kBundleMarkerPrefixMain[] = "BundleEntry-";
inline constexpr char kBundleMarkerPrefixPackages[] = "bundled-packages/";
inline constexpr char kBundleMarkerPrefixShort[] = "CB-";
static_assert(sizeof(kBundleMarkerPrefixMain) - 1 == 12, "12 characters");
static_assert(sizeof(kBundleMarkerPrefixPackages) - 1 == 17, "17 characters");
static_assert(sizeof(kBundleMarkerPrefixShort) - 1 == 3, "3 characters");

// The source name of bundles loaded from memory.
inline constexpr char kContentBundleMemorySource[] = "<memory>";

// The loaders' reports.
inline constexpr char kContentBundleNotEnoughDataText[] =
    "The content bundle data is too short to hold a streamed archive header";
inline constexpr char kContentBundleNotAnArchiveText[] = "The content bundle data is not a streamed archive";
inline constexpr char kContentBundleNotABundleText[] =
    "The streamed archive's files are not a content bundle";
inline constexpr char kContentBundleAlreadyLoadedFormat[] =
    "The content bundle '%s' cannot be loaded because a package of it is loaded already";
inline constexpr char kContentBundleCannotOpenFormat[] =
    "A package of the content bundle '%s' cannot be opened";
inline constexpr char kContentBundleFileOffsetFormat[] =
    "The content bundle file '%s' cannot be read at an offset that is not a multiple of %d";
inline constexpr char kContentBundleFileTooShortFormat[] = "The content bundle file '%s' is too short";
inline constexpr char kContentBundleFileSignatureFormat[] =
    "The content bundle file '%s' is not a stored streamed archive (its signature is '%s')";
inline constexpr char kContentBundleFileTableFormat[] =
    "The file table of the content bundle file '%s' is damaged";
inline constexpr char kContentBundleFileNoMarkerFormat[] =
    "The content bundle file '%s' holds no content bundle";
inline constexpr char kContentBundleFileAlreadyLoadedFormat[] =
    "The content bundle file '%s' cannot be loaded because a package of it is loaded already";
inline constexpr char kContentBundleFileCannotOpenFormat[] =
    "A package of the content bundle file '%s' cannot be opened";

// The open flags of packages read directly from a bundle file.
inline constexpr uint32_t kBundleFilePackageOpenFlags = 0x100;
// Packages start at multiples of this inside a decoded payload and inside a file.
inline constexpr uint32_t kBundlePackageAlignment = 4;
// The bytes of a stored archive's header prefix that the file loader reads first.
inline constexpr uint32_t kBundleFileHeaderPrefixBytes = 43;

// Unloads a bundle that failed validation with its objects; installed by the program shell. Without one
// the bundle alone is destroyed.
using ContentBundleUnloader = void (*)(Object* bundle, bool unloadLoadedObjects);
void setContentBundleUnloader(ContentBundleUnloader unloader);
// Unloads the bundle through the installed unloader (without one the bundle alone is destroyed).
void unloadContentBundleObject(Object* bundle, bool unloadLoadedObjects);

// True when the list is a bundle's: its first (or second) path begins with the 12-character prefix, or its
// first with the 17- or 3-character one.
bool isBundleFileList(const DynamicArray<ArchiveFileEntry>& entries);

// Finds the bundle stored in the first package or makes an empty one, attaches the file entries (owned
// from here on) or the archive, and validates when asked. Null (reported) when validation fails.
ContentBundle* createContentBundle(const char* sourceName, std::string_view firstPackagePath,
                                   DynamicArray<BundleFileEntry>* fileEntries, StreamedArchive* archive,
                                   bool validate);

// Opens the decoded archive's files as packages and makes their bundle; mounting the same archive again
// answers the bundle made the first time.
ContentBundle* mountContentBundleArchive(StreamedArchive* archive, const char* sourceText, bool validate);

// Decodes the archive in the block on the calling thread (waiting for its worker), then mounts it.
ContentBundle* loadContentBundleFromMemory(const uint8_t* data, uint32_t length, bool validate);

// A stored archive at offset inside a file: its packages are read from the file directly.
ContentBundle* loadContentBundleFromFile(std::string_view filePath, uint32_t offset);

// The background load of a block: the bytes are copied into the archive's chunks here, decoded on the
// archive's worker, waited for on the loader's thread and mounted on the main thread.
class ContentBundleAsyncLoad : public LoadRequest {
public:
    ContentBundleAsyncLoad(const uint8_t* data, uint32_t length);
    ~ContentBundleAsyncLoad() override;

    bool needsMainThreadIntegration() override { return true; }
    void perform() override;
    void integrate() override;
    // 1 without an archive, else the archive's progress (also stored as the request's).
    float currentProgress();

    StreamedArchive* archive = nullptr;
    std::atomic<int32_t> bundleId{0};
    bool validate = true;
};

} // namespace vireo
