#pragma once
// The byte format of package files: the 20-byte big-endian header, the metadata block (type trees, the
// object table, references to other packages) and where the object data lies. A package may start at
// any offset inside its source; every offset here is relative to that start. The package reader opens a
// package with readPackageLayout and then readPackageMetadata, and keeps what they produce.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "serialize/TypeTree.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vireo {

class PagedInput;

inline constexpr uint32_t kPackageHeaderSize = 20;
// Format versions 0 and 2 to 9 are read; 1 and anything newer than 9 are not.
inline constexpr uint32_t kPackageNewestFormatVersion = 9;
inline constexpr uint32_t kPackageRejectedFormatVersion = 1;
// From this version the metadata follows the header and the object data starts at the header's data
// offset; before it the metadata is the last metadataSize bytes of the package, led by its byte-order byte.
inline constexpr uint32_t kPackageFormatMetadataFirst = 9;
// Versions that add metadata fields.
inline constexpr uint32_t kPackageFormatTargetPlatform = 8;
inline constexpr uint32_t kPackageFormatVersionText = 7; // also the long-local-id flag
inline constexpr uint32_t kPackageFormatExternalText = 6;
inline constexpr uint32_t kPackageFormatExternalGuid = 5; // also the external's type and the trailing text

// The byte-order byte: metadata and object data are little-endian (0) or big-endian (1).
inline constexpr uint8_t kPackageLittleEndian = 0;
inline constexpr uint8_t kPackageBigEndian = 1;

// A header metadataSize that is never valid.
inline constexpr uint32_t kPackageInvalidMetadataSize = 0xFFFFFFFFu;

// Open and transfer flags of packages. The transfer flags of an opened package are its open flags plus
// kPackageTransferOpened, plus kPackageTransferMeshAsStored when its version text asks for it.
inline constexpr uint32_t kPackageTransferMeshAsStored = 0x80;
inline constexpr uint32_t kPackageTransferOpened = 0x100;
inline constexpr uint32_t kPackageOpenBuiltin = 0x1000000;

// Version texts. A package without type trees can only be read by the engine that wrote it: its version
// text is either exactly kPackageStandaloneVersionText or, after its first line feed, this engine's own
// version text (getVersionString). A version text that begins with kPackageMeshAsStoredVersionPrefix
// gives the package kPackageTransferMeshAsStored.
inline constexpr char kPackageStandaloneVersionText[] = "Vireo.1";
inline constexpr char kPackageMeshAsStoredVersionPrefix[] = "Vireo.M";

// Type and class id 1012 is read as 1011 wherever it occurs in the metadata.
inline constexpr int32_t kPackageObsoleteTypeId = 1012;
inline constexpr int32_t kPackageReplacementTypeId = 1011;

// Whether a package built for this target platform may be read (2, 3, 4, 5, 6, 7, 14, 16, 17, 19, 21, 22,
// 23, 24, 25 and 27).
bool isAcceptedPackageTargetPlatform(int32_t platform);

// The four big-endian words and the byte-order byte at the package start.
struct PackageHeader {
    uint32_t metadataSize = 0;
    uint32_t fileSize = 0;
    uint32_t formatVersion = 0;
    uint32_t dataOffset = 0;
    uint8_t endianness = 0;
};

// Reads the header from its 20 bytes.
PackageHeader decodePackageHeader(const uint8_t* bytes);
// The 20 header bytes of header (the three reserved bytes are 0).
void encodePackageHeader(const PackageHeader& header, uint8_t* bytes);

// Where the parts of an accepted package lie, relative to the package start.
struct PackageLayout {
    PackageHeader header;
    uint32_t formatVersion = 0;
    bool bigEndian = false;
    // The metadata proper (from version 9 the whole block after the header; before it the block without
    // its leading byte-order byte).
    uint32_t metadataOffset = 0;
    uint32_t metadataLength = 0;
    // Object starts are relative to dataOffset (0 before version 9); object data ends at or before
    // dataBound (fileSize, or fileSize - metadataSize before version 9).
    uint32_t dataOffset = 0;
    uint32_t dataBound = 0;
};

// Why a header was refused, in the order the acceptance rules are applied.
enum class PackageHeaderStatus : int32_t {
    kAccepted = 0,
    kTooShort,               // fewer than 20 bytes after the package start
    kInvalidMetadataSize,    // metadataSize is 0xFFFFFFFF
    kUnsupportedVersion,     // formatVersion 1 or newer than 9
    kFileSizePastSource,     // the package claims more bytes than the source holds after its start
    kDataOffsetPastFile,     // version 9: dataOffset beyond fileSize
    kMetadataPastSource,     // version 9: the metadata block runs past the source
    kDataOffsetInMetadata,   // version 9: dataOffset before the end of the header and the metadata
    kEmptyMetadata,          // before version 9: metadataSize 0
    kMetadataLargerThanFile, // before version 9: metadataSize beyond fileSize
    kInvalidEndianness,      // the byte-order byte is neither 0 nor 1
};

// A short text naming the rule a status stands for.
const char* describePackageHeaderStatus(PackageHeaderStatus status);

// Applies the acceptance rules to the header of the package that starts at start in source and fills
// layout. Nothing is reported: a refused header is simply not a package.
PackageHeaderStatus readPackageLayout(PagedInput& source, uint32_t start, PackageLayout& layout);

// One object-table entry. start is relative to the package start (the stored start plus the data offset).
struct PackageObjectEntry {
    int32_t localId = 0;
    int32_t start = 0;
    int32_t size = 0;
    int32_t typeId = 0;
    int16_t classId = 0;
    int16_t destroyed = 0; // nonzero: never loaded
};

// A reference to another package. External i (from 0) is file id i + 1; file id 0 is the package itself.
struct PackageExternal {
    String path;
    int32_t type = 0;
    uint32_t guid[4] = {0, 0, 0, 0};
    String text; // stored from version 6, not interpreted
};

// One stored type tree with the type id it is filed under.
struct PackageTypeRecord {
    int32_t typeId = 0;
    std::unique_ptr<TypeTree> tree;
};

// Everything the metadata block holds, in the order it is stored.
struct PackageMetadata {
    PackageMetadata();
    PackageMetadata(const PackageMetadata&) = delete;
    PackageMetadata& operator=(const PackageMetadata&) = delete;

    String versionText;
    // -2 until a version-8 or later block sets it.
    int32_t targetPlatform;
    // In file order; a type id may occur more than once (a later record replaces an earlier one).
    DynamicArray<PackageTypeRecord> types;
    bool longLocalIds = false;
    // In file order, which is ascending local id (compared as signed values); not re-sorted.
    DynamicArray<PackageObjectEntry> objects;
    DynamicArray<PackageExternal> externals;
    String trailingText; // stored from version 5, not interpreted
    // Transfer flags the package gains from its metadata (kPackageTransferMeshAsStored).
    uint32_t transferFlags = 0;
};

// Parses the metadata proper (length bytes, no byte-order byte) of a package with the given layout into
// metadata (emptied first). openFlags: kPackageOpenBuiltin waives the version check. Every failure
// is reported once, naming sourceName (an unsupported target platform names the platform, a version
// mismatch the stored version text), and returns false; every read stays inside the block.
bool parsePackageMetadata(const uint8_t* data, uint32_t length, const PackageLayout& layout,
                          uint32_t openFlags, const char* sourceName, PackageMetadata& metadata);

// Reads the metadata block of an accepted package from source into a temporary buffer and parses it.
bool readPackageMetadata(PagedInput& source, uint32_t start, const PackageLayout& layout, uint32_t openFlags,
                         PackageMetadata& metadata);

} // namespace vireo
