/*
 * Decides whether bytes in a paged source are a package, finds where its metadata and object data
 * lie, and parses the metadata into memory. The header is checked first and gives a layout; the
 * metadata block is then read into a temporary buffer and parsed field by field in stored order,
 * with the format version deciding which fields exist. The parser relies on the layout for byte
 * order, data offset and data bound, so a layout must have been accepted before it is used. Header
 * refusals come back as a status, while metadata failures are reported as errors and return false.
 */
#include "resources/PackageFormat.h"

#include "core/Version.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/strings/StringUtilities.h"
#include "serialize/ByteSwap.h"
#include "serialize/PagedStream.h"
#include "serialize/TransferFlags.h"

#include <cstring>
#include <string_view>
#include <utility>

namespace vireo {

namespace {

// Matched one by one, not as a range: 8 to 13, 15, 18, 20 and 26 fall in the gaps and are refused.
constexpr int32_t kPackageFormatAcceptedPlatforms[] = {2,  3,  4,  5,  6,  7,  14, 16,
                                                       17, 19, 21, 22, 23, 24, 25, 27};

// Object entries hold 32-bit signed starts and sizes, so nothing may end beyond this.
constexpr uint64_t kPackageFormatMaxDataEnd = 0x7FFFFFFFu;

// Header words are big-endian whatever the byte-order byte says; that byte governs the metadata
// and the object data.
uint32_t packageFormatLoadBigEndian(const uint8_t* bytes) {
    return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
           (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]);
}

void packageFormatStoreBigEndian(uint32_t value, uint8_t* bytes) {
    bytes[0] = static_cast<uint8_t>(value >> 24);
    bytes[1] = static_cast<uint8_t>(value >> 16);
    bytes[2] = static_cast<uint8_t>(value >> 8);
    bytes[3] = static_cast<uint8_t>(value);
}

// Applied to type records and object entries alike, so an object stored with the obsolete id still
// matches its type tree.
int32_t packageFormatRewriteTypeId(int32_t id) {
    return id == kPackageObsoleteTypeId ? kPackageReplacementTypeId : id;
}

// Reads the metadata block in the package's byte order. Every read checks the bytes that remain first;
// a failed read leaves the cursor where it was.
struct PackageFormatMetadataCursor {
    // Points into a block owned by the caller. cursor never passes end, which keeps the
    // subtraction in remaining() from going negative.
    const uint8_t* cursor;
    const uint8_t* end;
    // Set for big-endian blocks; little-endian fields are taken as stored, which suits a
    // little-endian host.
    bool swap;

    size_t remaining() const { return static_cast<size_t>(end - cursor); }

    template <typename T> bool read(T& out) {
        if (remaining() < sizeof(T)) {
            return false;
        }
        // Copied rather than read through a cast pointer, because a text of arbitrary length may
        // leave the next field unaligned.
        std::memcpy(&out, cursor, sizeof(T));
        cursor += sizeof(T);
        if (swap) {
            byteSwapValue(out);
        }
        return true;
    }

    // A text up to its terminator; one without a terminator ends at the end of the block. False when no
    // byte at all is left (the field is missing).
    bool readText(String& out) {
        // An empty text is not a missing one: it still has its terminator byte, so it reads as
        // true with an empty result.
        if (cursor == end) {
            return false;
        }
        const void* terminator = std::memchr(cursor, 0, remaining());
        if (terminator == nullptr) {
            out.assign(reinterpret_cast<const char*>(cursor), remaining());
            cursor = end;
            return true;
        }
        const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(terminator) - cursor);
        out.assign(reinterpret_cast<const char*>(cursor), length);
        // Steps over the terminator too: for the bytes 'a', 'b', 0 the length is 2 and the cursor
        // moves 3.
        cursor += length + 1;
        return true;
    }
};

// The parse of one metadata block. Each failure is reported once, naming the source (a type tree that cannot
// be read has also been reported by the tree reader).
class PackageFormatMetadataParser {
public:
    // Keeps references to the layout and the output and does not copy the block, so all three must
    // outlive the parser. data must not be null, even for a length of 0.
    PackageFormatMetadataParser(const uint8_t* data, uint32_t length, const PackageLayout& packageLayout,
                                uint32_t packageOpenFlags, const char* source, PackageMetadata& out)
        : in{data, data + length, packageLayout.bigEndian}, layout(packageLayout),
          openFlags(packageOpenFlags), sourceName(source != nullptr ? source : ""), metadata(out) {}

    // Fields carry no tags, so each must be consumed in exactly the stored order; skipping one or
    // reading one too many shifts everything after it. On failure metadata keeps what was parsed
    // so far and must not be used.
    bool parse() {
        const uint32_t version = layout.formatVersion;
        if (version >= kPackageFormatVersionText && !in.readText(metadata.versionText)) {
            return malformed("the version text is missing");
        }
        if (version >= kPackageFormatTargetPlatform) {
            if (!in.read(metadata.targetPlatform)) {
                return malformed("the target platform is cut off");
            }
            if (!isAcceptedPackageTargetPlatform(metadata.targetPlatform)) {
                String message;
                formatString(message, "Package '%s' was built for target platform %d, which is not supported",
                             sourceName, metadata.targetPlatform);
                VIREO_REPORT_ERROR(message.c_str());
                return false;
            }
        }
        uint32_t typeCount = 0;
        if (!readTypes(typeCount) || !readObjects()) {
            return false;
        }
        // Needs both the type count and the object table, so it cannot run earlier; running it
        // before the externals stops a package from another engine version at once.
        if (!checkVersion(typeCount)) {
            return false;
        }
        if (metadata.versionText.view().starts_with(kPackageMeshAsStoredVersionPrefix)) {
            metadata.transferFlags |= kPackageTransferMeshAsStored;
        }
        if (!readExternals()) {
            return false;
        }
        if (version >= kPackageFormatExternalGuid && !in.readText(metadata.trailingText)) {
            return malformed("the trailing text is missing");
        }
        return true;
    }

private:
    // Always returns false, so a caller can report and fail in one return statement.
    bool malformed(const char* what) {
        String message;
        formatString(message, "Package '%s' has malformed metadata: %s", sourceName, what);
        VIREO_REPORT_ERROR(message.c_str());
        return false;
    }

    bool readTypes(uint32_t& typeCount) {
        if (!in.read(typeCount)) {
            return malformed("the type count is cut off");
        }
        // Records are read one by one, so a count larger than the block allocates nothing for it.
        for (uint32_t i = 0; i < typeCount; ++i) {
            // The stored id is kept beside the rewritten one so that the error message names what
            // the file really holds.
            int32_t typeId = 0;
            if (!in.read(typeId)) {
                return malformed("a type record is cut off");
            }
            PackageTypeRecord record;
            record.typeId = packageFormatRewriteTypeId(typeId);
            record.tree.reset(new TypeTree());
            // The tree reader advances a copy, and the parser's own position moves on only after
            // the tree has been read successfully.
            const uint8_t* cursor = in.cursor;
            if (!readStoredTypeTree(*record.tree, cursor, in.end, static_cast<int32_t>(layout.formatVersion),
                                    in.swap)) {
                String what;
                formatString(what, "the stored type tree of type %d (record %u) cannot be read", typeId, i);
                return malformed(what.c_str());
            }
            in.cursor = cursor;
            metadata.types.pushBack(std::move(record));
        }
        return true;
    }

    bool readObjects() {
        const bool hasLongIdFlag = layout.formatVersion >= kPackageFormatVersionText;
        if (hasLongIdFlag) {
            uint32_t longIds = 0;
            if (!in.read(longIds)) {
                return malformed("the local-id width is cut off");
            }
            // From version 7 any nonzero word selects 64-bit ids; older packages have no such word
            // and keep the 32-bit default.
            metadata.longLocalIds = longIds != 0;
        }
        uint32_t objectCount = 0;
        if (!in.read(objectCount)) {
            return malformed("the object count is cut off");
        }
        // An entry takes 20 bytes with short ids and 24 with long ones.
        const size_t entryBytes = (metadata.longLocalIds ? 8u : 4u) + 4u + 4u + 4u + 2u + 2u;
        // Dividing avoids the overflow that multiplying a huge count could cause: with 100 bytes
        // left, at most 5 short-id entries pass. The check also bounds the reservation below and
        // guarantees that the reads in the loop succeed, which is why their results are not
        // tested. A field added to the entry must be added to entryBytes as well.
        if (objectCount > in.remaining() / entryBytes) {
            String what;
            formatString(what, "%u object entries do not fit in the %zu bytes left", objectCount,
                         in.remaining());
            return malformed(what.c_str());
        }
        metadata.objects.reserve(objectCount);
        for (uint32_t i = 0; i < objectCount; ++i) {
            PackageObjectEntry entry;
            if (metadata.longLocalIds) {
                uint64_t wideId = 0;
                in.read(wideId);
                // Only the low 32 bits survive, so a stored 0x100000005 becomes 5. The order check
                // below compares these shortened, signed values.
                entry.localId = static_cast<int32_t>(static_cast<uint32_t>(wideId));
            } else {
                in.read(entry.localId);
            }
            uint32_t start = 0;
            uint32_t size = 0;
            int32_t typeId = 0;
            int16_t classId = 0;
            in.read(start);
            in.read(size);
            in.read(typeId);
            in.read(classId);
            in.read(entry.destroyed);
            entry.typeId = packageFormatRewriteTypeId(typeId);
            // The id is widened for the rewrite and narrowed again; the replacement 1011 fits in
            // 16 bits.
            entry.classId = static_cast<int16_t>(packageFormatRewriteTypeId(classId));
            // The range is checked in 64 bits: a start near 2^32 must not wrap back into the package.
            const uint64_t first = static_cast<uint64_t>(start) + layout.dataOffset;
            // With start 0xFFFFFFF0 and data offset 0x20, first is 0x100000010 and is refused; in
            // 32 bits it would be 0x10 and look valid. An object may end exactly at dataBound.
            const uint64_t last = first + size;
            if (first > kPackageFormatMaxDataEnd || size > kPackageFormatMaxDataEnd ||
                last > layout.dataBound || last > kPackageFormatMaxDataEnd) {
                String what;
                formatString(what, "object %u (local id %d) has start %u and size %u, past the data end %u",
                             i, entry.localId, start, size, layout.dataBound);
                return malformed(what.c_str());
            }
            // Entries are looked up by binary search: one out of order would be silently unreachable.
            if (!metadata.objects.empty() && entry.localId <= metadata.objects.back().localId) {
                String what;
                formatString(what, "object %u (local id %d) does not follow local id %d in ascending order",
                             i, entry.localId, metadata.objects.back().localId);
                return malformed(what.c_str());
            }
            // The checks above hold first and size to 0x7FFFFFFF, so neither cast changes the
            // value.
            entry.start = static_cast<int32_t>(first);
            entry.size = static_cast<int32_t>(size);
            metadata.objects.pushBack(entry);
        }
        return true;
    }

    // Without type trees the stored object layout cannot be compared with this engine's, so the
    // version text has to vouch for it. The check is waived when there are no objects, when at
    // least one type record exists, or for built-in packages.
    bool checkVersion(uint32_t typeCount) {
        if (metadata.objects.empty() || typeCount != 0 || (openFlags & kPackageOpenBuiltin) != 0) {
            return true;
        }
        const std::string_view text = metadata.versionText.view();
        const size_t lineFeed = text.find('\n');
        // Without a line feed the whole text must equal the standalone text. With one, whatever
        // precedes the first line feed is ignored and all that follows must equal this engine's
        // version exactly, so a trailing character makes it fail.
        const bool matches = lineFeed == std::string_view::npos
                                 ? text == kPackageStandaloneVersionText
                                 : text.substr(lineFeed + 1) == std::string_view(getVersionString());
        if (!matches) {
            String message;
            formatString(
                message,
                "Package '%s' holds no type trees and was written by version '%s', not by this engine",
                sourceName, metadata.versionText.c_str());
            VIREO_REPORT_ERROR(message.c_str());
            return false;
        }
        return true;
    }

    bool readExternals() {
        uint32_t externalCount = 0;
        if (!in.read(externalCount)) {
            return malformed("the external reference count is cut off");
        }
        const uint32_t version = layout.formatVersion;
        // The smallest record: empty texts (one terminator each) and the fixed fields.
        size_t minimumBytes = 1;
        // The minimum comes to 1 byte before version 5, 21 bytes in version 5 and 22 from version
        // 6 on.
        if (version >= kPackageFormatExternalText) {
            minimumBytes += 1;
        }
        if (version >= kPackageFormatExternalGuid) {
            minimumBytes += 16 + 4;
        }
        // Bounds the resize below by the size of the block. Longer texts can still use up the
        // bytes early, so the reads in the loop keep their own checks.
        if (externalCount > in.remaining() / minimumBytes) {
            String what;
            formatString(what, "%u external references do not fit in the %zu bytes left", externalCount,
                         in.remaining());
            return malformed(what.c_str());
        }
        metadata.externals.resize(externalCount);
        for (uint32_t i = 0; i < externalCount; ++i) {
            PackageExternal& external = metadata.externals[i];
            if (version >= kPackageFormatExternalText && !in.readText(external.text)) {
                return malformed("an external reference is cut off");
            }
            if (version >= kPackageFormatExternalGuid) {
                bool complete = true;
                for (uint32_t& word : external.guid) {
                    // Once one read fails the rest are skipped, so a short field cannot be
                    // followed by a smaller one that happens to fit.
                    complete = complete && in.read(word);
                }
                complete = complete && in.read(external.type);
                if (!complete) {
                    return malformed("an external reference is cut off");
                }
            }
            // The path is stored last, after the guid and type, although the struct declares it
            // first.
            if (!in.readText(external.path)) {
                return malformed("an external reference has no path");
            }
        }
        return true;
    }

    PackageFormatMetadataCursor in;
    const PackageLayout& layout;
    uint32_t openFlags;
    const char* sourceName;
    PackageMetadata& metadata;
};

} // namespace

bool isAcceptedPackageTargetPlatform(int32_t platform) {
    for (int32_t accepted : kPackageFormatAcceptedPlatforms) {
        if (platform == accepted) {
            return true;
        }
    }
    return false;
}

// Needs 20 readable bytes by contract and validates nothing; readPackageLayout judges the values.
PackageHeader decodePackageHeader(const uint8_t* bytes) {
    PackageHeader header;
    header.metadataSize = packageFormatLoadBigEndian(bytes);
    header.fileSize = packageFormatLoadBigEndian(bytes + 4);
    header.formatVersion = packageFormatLoadBigEndian(bytes + 8);
    header.dataOffset = packageFormatLoadBigEndian(bytes + 12);
    header.endianness = bytes[16];
    return header;
}

void encodePackageHeader(const PackageHeader& header, uint8_t* bytes) {
    packageFormatStoreBigEndian(header.metadataSize, bytes);
    packageFormatStoreBigEndian(header.fileSize, bytes + 4);
    packageFormatStoreBigEndian(header.formatVersion, bytes + 8);
    packageFormatStoreBigEndian(header.dataOffset, bytes + 12);
    bytes[16] = header.endianness;
    bytes[17] = 0;
    bytes[18] = 0;
    bytes[19] = 0;
}

const char* describePackageHeaderStatus(PackageHeaderStatus status) {
    switch (status) {
    case PackageHeaderStatus::kAccepted:
        return "accepted";
    case PackageHeaderStatus::kTooShort:
        return "fewer than 20 bytes after the package start";
    case PackageHeaderStatus::kInvalidMetadataSize:
        return "invalid metadata size";
    case PackageHeaderStatus::kUnsupportedVersion:
        return "unsupported format version";
    case PackageHeaderStatus::kFileSizePastSource:
        return "file size beyond the end of the source";
    case PackageHeaderStatus::kDataOffsetPastFile:
        return "data offset beyond the file size";
    case PackageHeaderStatus::kMetadataPastSource:
        return "metadata beyond the end of the source";
    case PackageHeaderStatus::kDataOffsetInMetadata:
        return "data offset inside the header or the metadata";
    case PackageHeaderStatus::kEmptyMetadata:
        return "empty metadata";
    case PackageHeaderStatus::kMetadataLargerThanFile:
        return "metadata larger than the file";
    case PackageHeaderStatus::kInvalidEndianness:
        return "invalid byte-order byte";
    }
    // Reached only by a value outside the enumeration, such as one cast from an integer.
    return "unknown header status";
}

// Use the layout only when the result is kAccepted: a refusal can leave it partly filled, for
// instance with the header and version but no offsets. The order of the checks matters, since
// later ones and the subtractions rely on earlier ones.
PackageHeaderStatus readPackageLayout(PagedInput& source, uint32_t start, PackageLayout& layout) {
    layout = PackageLayout();
    const uint32_t total = source.totalSize();
    // start is compared first because total - start would wrap for a start beyond the end.
    if (start > total || total - start < kPackageHeaderSize) {
        return PackageHeaderStatus::kTooShort;
    }
    const uint64_t available = total - start;
    uint8_t bytes[kPackageHeaderSize];
    source.readDirect(bytes, start, kPackageHeaderSize);
    const PackageHeader header = decodePackageHeader(bytes);
    layout.header = header;
    layout.formatVersion = header.formatVersion;

    if (header.metadataSize == kPackageInvalidMetadataSize) {
        return PackageHeaderStatus::kInvalidMetadataSize;
    }
    if (header.formatVersion == kPackageRejectedFormatVersion ||
        header.formatVersion > kPackageNewestFormatVersion) {
        return PackageHeaderStatus::kUnsupportedVersion;
    }
    uint8_t endianness = 0;
    if (header.formatVersion >= kPackageFormatMetadataFirst) {
        if (header.fileSize > available) {
            return PackageHeaderStatus::kFileSizePastSource;
        }
        if (header.dataOffset > header.fileSize) {
            return PackageHeaderStatus::kDataOffsetPastFile;
        }
        // Added in 64 bits: a metadataSize of 0xFFFFFFF0 plus 20 would wrap to 4 in 32 bits and
        // pass.
        if (kPackageHeaderSize + static_cast<uint64_t>(header.metadataSize) > available) {
            return PackageHeaderStatus::kMetadataPastSource;
        }
        // Object data lies after the header and the metadata: an offset before their end would have every
        // object read their bytes as its own.
        if (header.dataOffset < kPackageHeaderSize + static_cast<uint64_t>(header.metadataSize)) {
            return PackageHeaderStatus::kDataOffsetInMetadata;
        }
        endianness = header.endianness;
        layout.metadataOffset = kPackageHeaderSize;
        layout.metadataLength = header.metadataSize;
        layout.dataOffset = header.dataOffset;
        layout.dataBound = header.fileSize;
    } else {
        // An empty block would have no byte-order byte, and metadataSize - 1 below would wrap.
        if (header.metadataSize == 0) {
            return PackageHeaderStatus::kEmptyMetadata;
        }
        if (header.fileSize > available) {
            return PackageHeaderStatus::kFileSizePastSource;
        }
        if (header.metadataSize > header.fileSize) {
            return PackageHeaderStatus::kMetadataLargerThanFile;
        }
        // The block is the last metadataSize bytes of the package; its first byte is the byte order.
        const uint32_t blockStart = header.fileSize - header.metadataSize;
        // With fileSize 1000 and metadataSize 200, the byte order is at 800, the metadata is the
        // 199 bytes from 801, and object data must end by 800. The sum with start cannot wrap,
        // because fileSize was checked against the bytes available.
        source.readDirect(&endianness, start + blockStart, 1);
        layout.metadataOffset = blockStart + 1;
        layout.metadataLength = header.metadataSize - 1;
        layout.dataOffset = 0;
        layout.dataBound = blockStart;
    }
    if (endianness != kPackageLittleEndian && endianness != kPackageBigEndian) {
        return PackageHeaderStatus::kInvalidEndianness;
    }
    layout.bigEndian = endianness == kPackageBigEndian;
    return PackageHeaderStatus::kAccepted;
}

PackageMetadata::PackageMetadata() : targetPlatform(kTargetPlatformRunning) {}

bool parsePackageMetadata(const uint8_t* data, uint32_t length, const PackageLayout& layout,
                          uint32_t openFlags, const char* sourceName, PackageMetadata& metadata) {
    // Every field is reset because the parser appends to the arrays, ORs into the flags and leaves
    // fields of newer versions untouched; a reused object would otherwise keep values from the
    // previous package.
    metadata.versionText.clear();
    metadata.targetPlatform = kTargetPlatformRunning;
    metadata.types.clear();
    metadata.longLocalIds = false;
    metadata.objects.clear();
    metadata.externals.clear();
    metadata.trailingText.clear();
    metadata.transferFlags = 0;
    // Stands in for a null block, so that the cursor's pointer arithmetic has a real address; the
    // length is then 0 and the first read fails normally.
    static const uint8_t kNoBytes = 0;
    PackageFormatMetadataParser parser(data != nullptr ? data : &kNoBytes, data != nullptr ? length : 0,
                                       layout, openFlags, sourceName, metadata);
    return parser.parse();
}

bool readPackageMetadata(PagedInput& source, uint32_t start, const PackageLayout& layout, uint32_t openFlags,
                         PackageMetadata& metadata) {
    String sourceName;
    source.describe(sourceName);
    // The layout was accepted against the source's size, so the block is present; check again all the same
    // before allocating for it.
    const uint64_t blockStart = static_cast<uint64_t>(start) + layout.metadataOffset;
    // Computed in 64 bits, so the sum cannot wrap. Passing it also proves that blockStart fits the
    // 32-bit cast used for the read.
    if (blockStart + layout.metadataLength > source.totalSize()) {
        String message;
        formatString(message, "Package '%s': the metadata block lies beyond the end of the source",
                     sourceName.c_str());
        VIREO_REPORT_ERROR(message.c_str());
        return false;
    }
    uint8_t* buffer = nullptr;
    if (layout.metadataLength > 0) {
        // The size comes from the file, so the allocation is allowed to fail and is reported like
        // other failures of this package.
        buffer = static_cast<uint8_t*>(
            allocateLabeled(layout.metadataLength, 16, kMemLabelTemp, kAllocMayFail, __FILE__, __LINE__));
        if (buffer == nullptr) {
            String message;
            formatString(message, "Package '%s': no memory for its %u-byte metadata block",
                         sourceName.c_str(), layout.metadataLength);
            VIREO_REPORT_ERROR(message.c_str());
            return false;
        }
        source.readDirect(buffer, static_cast<uint32_t>(blockStart), layout.metadataLength);
    }
    // The result is held in a variable so that the buffer is released whether parsing succeeds or
    // fails. With a zero length the buffer is still null, which the parser takes as an empty
    // block.
    const bool parsed =
        parsePackageMetadata(buffer, layout.metadataLength, layout, openFlags, sourceName.c_str(), metadata);
    freeLabeled(buffer, kMemLabelTemp);
    return parsed;
}

} // namespace vireo
