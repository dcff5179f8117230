// Streamed archives decoded by their receiver: archives whose LZMA streams come from an outside encoder
// decode byte for byte, in memory pages, whether the bytes arrive whole or in chunks of any size; stored
// archives likewise. Damaged input (cut off, corrupted, streams that claim huge sizes, headers split across
// feeds, empty payloads, stored payloads longer than announced, CRC mismatches) fails with a clear error,
// nothing read out of bounds (the address sanitizer watches) and nothing allocated from an unchecked size.
// Also the directory rules: one page more than the size needs, files listed once produced, the
// dictionary block reused across archives, and no more reserved before decoding than the in-place ceiling
// however large a size the stream claims (a bound above it decodes into pages made as bytes land).

#include "core/containers/DynamicArray.h"
#include "core/memory/MemoryManager.h"
#include "resources/ArchiveDirectory.h"
#include "resources/Digests.h"
#include "resources/StreamedArchive.h"
#include "support/OutsideLzmaEncoder.h"
#include "support/StreamedArchiveWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vireo {

namespace {

struct ArchiveDecodingTestFile {
    std::string path;
    DynamicArray<uint8_t> bytes;
};

// Three files: a large compressible one spanning several pages and chunks, an empty one, a small one.
std::vector<ArchiveDecodingTestFile> archiveDecodingTestFiles(uint32_t largeSize, uint32_t smallSize = 777) {
    std::vector<ArchiveDecodingTestFile> files;
    files.push_back({"level.pkg", makeCompressibleTestBytes(largeSize, 1)});
    files.push_back({"empty.pkg", DynamicArray<uint8_t>()});
    files.push_back({"shared.res", makeCompressibleTestBytes(smallSize, 2)});
    return files;
}

// An archive of the files: LZMA streams from the outside encoder, or the stored form.
DynamicArray<uint8_t> archiveDecodingTestArchive(const std::vector<ArchiveDecodingTestFile>& files, bool lzma,
                                                 bool knownSize = false) {
    StreamedArchiveWriter writer;
    for (const ArchiveDecodingTestFile& file : files) {
        writer.addFile(file.path.c_str(), file.bytes.data(), static_cast<uint32_t>(file.bytes.size()));
    }
    writer.header.isLzma = lzma;
    if (lzma) {
        EXPECT_TRUE(encodeLzmaWithOutsideEncoder(writer.decodedPayload(), writer.lzmaPayload));
        if (knownSize) {
            setLzmaStreamHeaderSize(writer.lzmaPayload, writer.decodedPayload().size());
        }
    }
    return writer.write();
}

// Feeds the archive in pieces of chunkSize bytes (the whole archive for 0) and waits for the worker.
StreamedArchive* archiveDecodingTestReceive(const DynamicArray<uint8_t>& archive, uint32_t chunkSize,
                                            uint32_t crc = 0) {
    StreamedArchive* received = createStreamedArchive(nullptr, 0, crc);
    received->retain();
    const uint32_t size = static_cast<uint32_t>(archive.size());
    const uint32_t step = chunkSize == 0 ? std::max(size, 1u) : chunkSize;
    uint32_t position = 0;
    do {
        const uint32_t piece = std::min(step, size - position);
        received->appendBytes(archive.data() + position, piece, position + piece == size);
        position += piece;
    } while (position < size);
    received->finishAndUpdateProgress();
    return received;
}

// The bytes of a listed file, read back from the pages.
DynamicArray<uint8_t> archiveDecodingTestRead(const ArchiveFileEntry& entry) {
    DynamicArray<uint8_t> out;
    out.resize(entry.end - entry.start);
    for (uint32_t p = entry.start; p < entry.end; ++p) {
        out[p - entry.start] = entry.pages[p / kArchivePageSize][p % kArchivePageSize];
    }
    return out;
}

void archiveDecodingTestExpectFiles(StreamedArchive& archive,
                                    const std::vector<ArchiveDecodingTestFile>& files) {
    ASSERT_FALSE(archive.hasFailed()) << archive.getErrorText().c_str();
    ASSERT_NE(archive.getDirectory(), nullptr);
    const DynamicArray<ArchiveFileEntry> entries = archive.getDirectory()->copyEntries();
    ASSERT_EQ(entries.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(std::string(entries[i].path.c_str()), files[i].path);
        const DynamicArray<uint8_t> bytes = archiveDecodingTestRead(entries[i]);
        ASSERT_EQ(bytes.size(), files[i].bytes.size()) << files[i].path;
        EXPECT_TRUE(bytes.empty() || std::memcmp(bytes.data(), files[i].bytes.data(), bytes.size()) == 0)
            << files[i].path;
    }
}

uint32_t archiveDecodingTestCrc(const std::vector<ArchiveDecodingTestFile>& files) {
    uint32_t crc = crc32Begin();
    for (const ArchiveDecodingTestFile& file : files) {
        crc = crc32Update(crc, file.bytes.data(), file.bytes.size());
    }
    return crc32End(crc);
}

} // namespace

// ---- whole archives and chunks ----

struct ArchiveDecodingForm {
    const char* name;
    bool lzma;
    bool knownSize;
};

class ArchiveDecodingForms : public ::testing::TestWithParam<ArchiveDecodingForm> {};

TEST_P(ArchiveDecodingForms, ArchivesDecodeByteForByteWhateverTheChunkSize) {
    const std::vector<ArchiveDecodingTestFile> files = archiveDecodingTestFiles(400000);
    const DynamicArray<uint8_t> archive =
        archiveDecodingTestArchive(files, GetParam().lzma, GetParam().knownSize);
    // Chunk sizes around the receiver's own chunk and a few odd ones; 0 is the whole archive.
    for (const uint32_t chunkSize : {0u, 1u, 7u, 4096u, kArchiveChunkSize - 1, kArchiveChunkSize,
                                     kArchiveChunkSize + 1, 3 * kArchiveChunkSize + 5}) {
        SCOPED_TRACE(chunkSize);
        StreamedArchive* received = archiveDecodingTestReceive(archive, chunkSize);
        archiveDecodingTestExpectFiles(*received, files);
        EXPECT_TRUE(received->isDone());
        EXPECT_FLOAT_EQ(received->progress(), 1.0f);
        received->release();
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, ArchiveDecodingForms,
                         ::testing::Values(ArchiveDecodingForm{"LzmaOfUnknownSize", true, false},
                                           ArchiveDecodingForm{"LzmaOfKnownSize", true, true},
                                           ArchiveDecodingForm{"Stored", false, false}),
                         [](const ::testing::TestParamInfo<ArchiveDecodingForm>& info) {
                             return std::string(info.param.name);
                         });

TEST(ArchiveDecoding, EveryChunkSizeFromOneByteGivesTheWholeArchivesResult) {
    // A small archive, so that every size up to the whole archive is tried (the larger sizes around the
    // receiver's own chunk are tried by ArchivesDecodeByteForByteWhateverTheChunkSize).
    const std::vector<ArchiveDecodingTestFile> files = archiveDecodingTestFiles(200, 40);
    for (const bool lzma : {true, false}) {
        const DynamicArray<uint8_t> archive = archiveDecodingTestArchive(files, lzma);
        for (uint32_t chunkSize = 1; chunkSize <= archive.size(); ++chunkSize) {
            SCOPED_TRACE(chunkSize);
            StreamedArchive* received = archiveDecodingTestReceive(archive, chunkSize);
            archiveDecodingTestExpectFiles(*received, files);
            received->release();
            if (HasFailure()) {
                return;
            }
        }
    }
}

TEST(ArchiveDecoding, ReceiverDecodesNothingUntilAChunkIsFullOrTheInputEnds) {
    const std::vector<ArchiveDecodingTestFile> files = archiveDecodingTestFiles(200000);
    const DynamicArray<uint8_t> archive = archiveDecodingTestArchive(files, false);
    StreamedArchive* received = createStreamedArchive(nullptr, 0, 0);
    received->retain();
    received->appendBytes(archive.data(), kArchiveChunkSize - 1, false);
    // A part-filled chunk stays queued however long the worker polls: nothing reaches a directory.
    for (int i = 0; i < 20; ++i) {
        sleepSeconds(0.001);
        EXPECT_EQ(received->getPayloadBytesProcessed(), 0u);
    }
    received->appendBytes(archive.data() + kArchiveChunkSize - 1,
                          static_cast<uint32_t>(archive.size()) - (kArchiveChunkSize - 1), true);
    received->finishAndUpdateProgress();
    archiveDecodingTestExpectFiles(*received, files);
    received->release();
}

TEST(ArchiveDecoding, CrcIsCheckedOverTheFilesOnlyWhenOneIsExpected) {
    const std::vector<ArchiveDecodingTestFile> files = archiveDecodingTestFiles(5000);
    const DynamicArray<uint8_t> archive = archiveDecodingTestArchive(files, true);
    const uint32_t crc = archiveDecodingTestCrc(files);

    StreamedArchive* matching = archiveDecodingTestReceive(archive, 0, crc);
    archiveDecodingTestExpectFiles(*matching, files);
    EXPECT_TRUE(matching->isDone());
    matching->release();

    // A mismatch fails the archive after everything was decoded; the listed files stay to inspect.
    StreamedArchive* mismatching = archiveDecodingTestReceive(archive, 0, crc ^ 1);
    EXPECT_TRUE(mismatching->hasFailed());
    EXPECT_NE(std::string(mismatching->getErrorText().c_str()).find("CRC-32"), std::string::npos);
    EXPECT_EQ(mismatching->getDirectory()->copyEntries().size(), files.size());
    EXPECT_TRUE(mismatching->isDone());
    mismatching->release();
}

// ---- damaged input ----

struct ArchiveDamage {
    const char* name;
    bool lzma;
    // Changes the archive (or its LZMA payload before the header is put in front).
    void (*damage)(StreamedArchiveWriter& writer, DynamicArray<uint8_t>& archive);
    const char* errorPart;
};

class ArchiveDamages : public ::testing::TestWithParam<ArchiveDamage> {};

TEST_P(ArchiveDamages, DamagedArchivesFailWithAClearError) {
    const std::vector<ArchiveDecodingTestFile> files = archiveDecodingTestFiles(300000);
    StreamedArchiveWriter writer;
    for (const ArchiveDecodingTestFile& file : files) {
        writer.addFile(file.path.c_str(), file.bytes.data(), static_cast<uint32_t>(file.bytes.size()));
    }
    writer.header.isLzma = GetParam().lzma;
    if (GetParam().lzma) {
        ASSERT_TRUE(encodeLzmaWithOutsideEncoder(writer.decodedPayload(), writer.lzmaPayload));
    }
    DynamicArray<uint8_t> archive;
    GetParam().damage(writer, archive);
    if (archive.empty()) {
        archive = writer.write();
    }
    for (const uint32_t chunkSize : {0u, 1000u}) {
        StreamedArchive* received = archiveDecodingTestReceive(archive, chunkSize);
        EXPECT_TRUE(received->hasFailed());
        EXPECT_TRUE(received->isDone());
        const std::string error = received->getErrorText().c_str();
        EXPECT_NE(error.find(GetParam().errorPart), std::string::npos) << error;
        received->release();
    }
}

void archiveDamageCutPayload(StreamedArchiveWriter& writer, DynamicArray<uint8_t>& archive) {
    archive = writer.write();
    archive.resize(archive.size() - 200);
}

void archiveDamageCorruptStream(StreamedArchiveWriter& writer, DynamicArray<uint8_t>& archive) {
    for (size_t i = 40; i < writer.lzmaPayload.size(); i += 97) {
        writer.lzmaPayload[i] ^= 0x5A;
    }
    archive = writer.write();
}

void archiveDamageHugeKnownSize(StreamedArchiveWriter& writer, DynamicArray<uint8_t>& archive) {
    // A size field past 32 bits is read as its low word: the stream is told to end after 10 bytes, where
    // it does not, and the decoder calls it damaged.
    setLzmaStreamHeaderSize(writer.lzmaPayload, 0x100000000ull + 10);
    archive = writer.write();
}

void archiveDamageSizeAboveTheParts(StreamedArchiveWriter& writer, DynamicArray<uint8_t>& archive) {
    setLzmaStreamHeaderSize(writer.lzmaPayload, 0xF0000000ull);
    archive = writer.write();
}

void archiveDamageHugeDictionary(StreamedArchiveWriter& writer, DynamicArray<uint8_t>& archive) {
    // A 4 GB dictionary with an unknown size: it is cut to the archive's decoded size, never allocated.
    writer.lzmaPayload[1] = 0xFF;
    writer.lzmaPayload[2] = 0xFF;
    writer.lzmaPayload[3] = 0xFF;
    writer.lzmaPayload[4] = 0xFF;
    writer.header.parts.pushBack(ArchivePart{1, 0xF0000000u});
    archive = writer.write();
}

void archiveDamageStreamEndsEarly(StreamedArchiveWriter& writer, DynamicArray<uint8_t>& archive) {
    // The stream is cut before its end marker; the header's total size still matches what is sent.
    writer.lzmaPayload.resize(writer.lzmaPayload.size() / 2);
    archive = writer.write();
}

void archiveDamageBadProperties(StreamedArchiveWriter& writer, DynamicArray<uint8_t>& archive) {
    writer.lzmaPayload[0] = 0xFF;
    archive = writer.write();
}

void archiveDamageShortStreamHeader(StreamedArchiveWriter& writer, DynamicArray<uint8_t>& archive) {
    writer.lzmaPayload.resize(9);
    archive = writer.write();
}

void archiveDamageEmptyPayload(StreamedArchiveWriter& writer, DynamicArray<uint8_t>& archive) {
    // A stored archive of no payload bytes at all: the directory has no file table.
    const DynamicArray<uint8_t> full = writer.write();
    StreamedArchiveHeader header;
    ASSERT_EQ(parseStreamedArchiveHeader(header, full.data(), full.data() + full.size()),
              kArchiveHeaderComplete);
    // The header's total size says no payload follows.
    writer.header.totalSize = header.headerSize;
    writer.header.headerSize = header.headerSize;
    archive = writer.write();
    archive.resize(header.headerSize);
}

void archiveDamageStoredOverflow(StreamedArchiveWriter& writer, DynamicArray<uint8_t>& archive) {
    archive = writer.write();
    // More bytes than the header's total size announces.
    for (int i = 0; i < 5000; ++i) {
        archive.pushBack(0xAB);
    }
}

void archiveDamageNotAnArchive(StreamedArchiveWriter& writer, DynamicArray<uint8_t>& archive) {
    archive = writer.write();
    archive[0] = 'X';
}

void archiveDamageEntryPastTheData(StreamedArchiveWriter& writer, DynamicArray<uint8_t>& archive) {
    // The table names a file that ends past the decoded payload.
    archive = writer.write();
    StreamedArchiveHeader header;
    uint32_t tableSize = 0;
    parseStreamedArchiveHeader(header, archive.data(), archive.data() + archive.size(), &tableSize);
    // The last row's size field lies just before the table's end: make it huge.
    const size_t sizeField = header.headerSize + tableSize - 4;
    archive[sizeField] = 0x40;
}

INSTANTIATE_TEST_SUITE_P(
    Damages, ArchiveDamages,
    ::testing::Values(
        ArchiveDamage{"LzmaCutOff", true, archiveDamageCutPayload, "cut off"},
        ArchiveDamage{"StoredCutOff", false, archiveDamageCutPayload, "cut off"},
        ArchiveDamage{"LzmaCorrupted", true, archiveDamageCorruptStream, "damaged"},
        ArchiveDamage{"LzmaSizePast32BitsReadAsItsLowWord", true, archiveDamageHugeKnownSize, "damaged"},
        ArchiveDamage{"LzmaSizeAboveTheParts", true, archiveDamageSizeAboveTheParts, "claims"},
        ArchiveDamage{"LzmaEndsEarly", true, archiveDamageStreamEndsEarly, "cut off"},
        ArchiveDamage{"LzmaBadProperties", true, archiveDamageBadProperties, "properties"},
        ArchiveDamage{"LzmaShortStreamHeader", true, archiveDamageShortStreamHeader, "13 bytes"},
        ArchiveDamage{"StoredOverflow", false, archiveDamageStoredOverflow, "more than"},
        ArchiveDamage{"NotAnArchive", false, archiveDamageNotAnArchive, "header"},
        ArchiveDamage{"StoredEntryPastTheData", false, archiveDamageEntryPastTheData, "past its payload"}),
    [](const ::testing::TestParamInfo<ArchiveDamage>& info) { return std::string(info.param.name); });

// A stored archive whose header says no payload follows while its parts name decoded bytes can never
// complete them: it fails as cut off rather than waiting for ever.
TEST(ArchiveDecoding, AStoredArchiveWithoutThePayloadItsPartsNameFailsAsCutOff) {
    StreamedArchiveWriter writer;
    const char bytes[] = "abc";
    writer.addFile("a", bytes, 3);
    DynamicArray<uint8_t> archive;
    archiveDamageEmptyPayload(writer, archive);
    ASSERT_FALSE(archive.empty());
    StreamedArchive* received = archiveDecodingTestReceive(archive, 0);
    EXPECT_TRUE(received->isDone());
    EXPECT_TRUE(received->hasFailed());
    EXPECT_EQ(std::string(received->getErrorText().c_str()), kStreamedArchiveTruncatedText);
    received->release();
}

// ---- directories fed directly ----

// An empty payload (a stored one of size 0, an LZMA stream whose header gives size 0) leaves no page: its
// finish has nothing to parse and ends with an empty error text and no entries.
TEST(ArchiveDirectoryPages, AnEmptyPayloadFinishesWithNoErrorAndNoEntries) {
    {
        RawMemoryDirectory stored;
        stored.setExpectedSize(0);
        EXPECT_TRUE(stored.parseTableFromPages(false));
        stored.finish();
        EXPECT_TRUE(stored.copyErrorText().empty()) << stored.copyErrorText().c_str();
        EXPECT_TRUE(stored.copyEntries().empty());
    }
    {
        // Properties lc 3, lp 0, pb 2, a 64 KiB dictionary, then the 64-bit size 0.
        const uint8_t header[13] = {0x5D, 0x00, 0x00, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
        LzmaMemoryDirectory lzma;
        lzma.feed(header, sizeof(header));
        EXPECT_EQ(lzma.producedSize(), 0u);
        EXPECT_TRUE(lzma.parseTableFromPages(false));
        lzma.finish();
        EXPECT_TRUE(lzma.copyErrorText().empty()) << lzma.copyErrorText().c_str();
        EXPECT_TRUE(lzma.copyEntries().empty());
    }
}

TEST(ArchiveDirectoryPages, ASizeThatIsAnExactMultipleOfThePageGetsOnePageMore) {
    RawMemoryDirectory directory;
    directory.setExpectedSize(2 * kArchivePageSize);
    DynamicArray<uint8_t> bytes;
    bytes.resize(10, 1);
    directory.feed(bytes.data(), 10);
    EXPECT_EQ(directory.pageTable().pageCount(), 3);
}

TEST(ArchiveDirectoryPages, AFileIsListedOnceItsLastByteWasProduced) {
    StreamedArchiveWriter writer;
    const char a[] = "0123456789";
    writer.addFile("a", a, 10);
    const DynamicArray<uint8_t> payload = writer.decodedPayload();
    for (const uint32_t cut : {0u, 1u}) {
        RawMemoryDirectory directory;
        directory.setExpectedSize(static_cast<uint32_t>(payload.size()));
        directory.feed(payload.data(), static_cast<uint32_t>(payload.size()) - cut);
        EXPECT_TRUE(directory.parseTableFromPages(true));
        EXPECT_EQ(directory.copyEntries().size(), cut == 0 ? 1u : 0u) << cut;
    }
}

TEST(ArchiveDirectoryPages, AStreamHeaderSplitAcrossTheFirstTwoFeedsFails) {
    DynamicArray<uint8_t> payload = makeCompressibleTestBytes(1000, 3);
    DynamicArray<uint8_t> stream;
    ASSERT_TRUE(encodeLzmaWithOutsideEncoder(payload, stream));
    LzmaMemoryDirectory directory;
    directory.feed(stream.data(), 8);
    directory.feed(stream.data() + 8, static_cast<uint32_t>(stream.size()) - 8);
    EXPECT_NE(std::string(directory.copyErrorText().c_str()).find("13 bytes"), std::string::npos);
    EXPECT_EQ(directory.producedSize(), 0u);
}

TEST(ArchiveDirectoryPages, AnUnknownSizeStreamDecodesPastAnyThirtyTwoBitGuessIncrementally) {
    // Fed in small pieces, the decoded size grows with the input and pages appear only as bytes land.
    const DynamicArray<uint8_t> payload = makeCompressibleTestBytes(1000000, 4);
    DynamicArray<uint8_t> stream;
    ASSERT_TRUE(encodeLzmaWithOutsideEncoder(payload, stream));
    LzmaMemoryDirectory directory;
    directory.setDecodedSizeLimit(static_cast<uint32_t>(payload.size()));
    uint32_t previous = 0;
    for (size_t at = 0; at < stream.size(); at += 5000) {
        const uint32_t piece = static_cast<uint32_t>(std::min<size_t>(5000, stream.size() - at));
        directory.feed(stream.data() + at, piece);
        EXPECT_GE(directory.producedSize(), previous);
        previous = directory.producedSize();
        // A page is made only once decoded bytes land in it.
        const uint32_t nextPage = (previous + kArchivePageSize - 1) / kArchivePageSize;
        if (static_cast<int32_t>(nextPage) < directory.pageTable().pageCount()) {
            ASSERT_EQ(directory.pageTable().table()[nextPage], nullptr) << previous;
        }
    }
    directory.finish();
    EXPECT_TRUE(directory.copyErrorText().empty() ||
                std::string(directory.copyErrorText().c_str()).find("file table") != std::string::npos);
    EXPECT_TRUE(directory.hasStreamEnded());
    EXPECT_EQ(directory.producedSize(), payload.size());
    EXPECT_EQ(directory.expectedSize(), payload.size());
    for (uint32_t p = 0; p < payload.size(); p += 4099) {
        ASSERT_EQ(directory.pageTable().table()[p / kArchivePageSize][p % kArchivePageSize], payload[p]) << p;
    }
}

TEST(ArchiveDirectoryPages, AClaimedSizeReservesNoPagesBeforeBytesLand) {
    // The stream claims 900 MiB, within what the archive's part table allows, and holds a few bytes.
    const DynamicArray<uint8_t> payload = makeCompressibleTestBytes(1000, 7);
    DynamicArray<uint8_t> stream;
    ASSERT_TRUE(encodeLzmaWithOutsideEncoder(payload, stream));
    setLzmaStreamHeaderSize(stream, 900u << 20);
    LzmaMemoryDirectory directory;
    directory.setDecodedSizeLimit(1u << 30);
    const size_t before = getMemoryManager()->allocatedBytes();
    directory.feed(stream.data(), static_cast<uint32_t>(stream.size()));
    const size_t reserved = getMemoryManager()->allocatedBytes() - before;
    EXPECT_TRUE(directory.copyErrorText().empty()) << directory.copyErrorText().c_str();
    EXPECT_EQ(directory.producedSize(), payload.size());
    // At most the decoder's dictionary, its window, the page table and the one page the bytes landed in.
    EXPECT_LE(reserved, size_t{kLzmaMaxDictionary} + (1u << 20));
    directory.abort();
}

TEST(ArchiveDirectoryPages, AStreamDecodesIntoPagesMadeAsBytesLand) {
    const DynamicArray<uint8_t> payload = makeCompressibleTestBytes(1000000, 8);
    DynamicArray<uint8_t> stream;
    ASSERT_TRUE(encodeLzmaWithOutsideEncoder(payload, stream));
    for (const bool knownSize : {false, true}) {
        SCOPED_TRACE(knownSize);
        if (knownSize) {
            setLzmaStreamHeaderSize(stream, payload.size());
        }
        LzmaMemoryDirectory directory;
        directory.setDecodedSizeLimit(static_cast<uint32_t>(payload.size()));
        for (size_t at = 0; at < stream.size(); at += 5000) {
            const uint32_t piece = static_cast<uint32_t>(std::min<size_t>(5000, stream.size() - at));
            directory.feed(stream.data() + at, piece);
            const uint32_t nextPage = (directory.producedSize() + kArchivePageSize - 1) / kArchivePageSize;
            if (static_cast<int32_t>(nextPage) < directory.pageTable().pageCount()) {
                ASSERT_EQ(directory.pageTable().table()[nextPage], nullptr) << directory.producedSize();
            }
        }
        EXPECT_TRUE(directory.hasStreamEnded());
        ASSERT_EQ(directory.producedSize(), payload.size());
        for (uint32_t p = 0; p < payload.size(); p += 4099) {
            ASSERT_EQ(directory.pageTable().table()[p / kArchivePageSize][p % kArchivePageSize], payload[p])
                << p;
        }
        directory.abort();
    }
}

TEST(ArchiveDirectoryPages, AnUnknownSizeStreamThatDecodesPastTheArchivesLimitFails) {
    const DynamicArray<uint8_t> payload = makeCompressibleTestBytes(500000, 5);
    DynamicArray<uint8_t> stream;
    ASSERT_TRUE(encodeLzmaWithOutsideEncoder(payload, stream));
    LzmaMemoryDirectory directory;
    directory.setDecodedSizeLimit(100000);
    directory.feed(stream.data(), static_cast<uint32_t>(stream.size()));
    EXPECT_NE(std::string(directory.copyErrorText().c_str()).find("more than"), std::string::npos);
    EXPECT_LE(directory.producedSize(), 100000u);
}

TEST(ArchiveDirectoryPages, TwoDecodersAtOnceShareNoDictionaryBlock) {
    // The outside encoder's preset 6 asks for an 8 MiB dictionary, the cached block's size.
    const DynamicArray<uint8_t> payload = makeCompressibleTestBytes(2000, 6);
    DynamicArray<uint8_t> stream;
    ASSERT_TRUE(encodeLzmaWithOutsideEncoder(payload, stream, 6));
    {
        LzmaMemoryDirectory first;
        LzmaMemoryDirectory second;
        first.feed(stream.data(), 20);
        EXPECT_TRUE(isLzmaDictionaryCacheInUse());
        second.feed(stream.data(), static_cast<uint32_t>(stream.size()));
        first.feed(stream.data() + 20, static_cast<uint32_t>(stream.size()) - 20);
        EXPECT_EQ(first.producedSize(), payload.size());
        EXPECT_EQ(second.producedSize(), payload.size());
        first.abort();
        EXPECT_FALSE(isLzmaDictionaryCacheInUse());
    }
    releaseLzmaDictionaryCache();
}

TEST(ArchiveDirectoryPages, ADecoderStartedAfterTheFirstFinishedTakesTheCachedBlockAgain) {
    const DynamicArray<uint8_t> payload = makeCompressibleTestBytes(2000, 7);
    DynamicArray<uint8_t> stream;
    ASSERT_TRUE(encodeLzmaWithOutsideEncoder(payload, stream, 6));
    releaseLzmaDictionaryCache();
    LzmaMemoryDirectory first;
    LzmaMemoryDirectory second;
    first.feed(stream.data(), static_cast<uint32_t>(stream.size()));
    second.feed(stream.data(), static_cast<uint32_t>(stream.size()));
    first.finish();
    EXPECT_FALSE(isLzmaDictionaryCacheInUse()) << "the second decoder's block is its own";
    {
        LzmaMemoryDirectory third;
        third.feed(stream.data(), 20);
        EXPECT_TRUE(isLzmaDictionaryCacheInUse());
        third.feed(stream.data() + 20, static_cast<uint32_t>(stream.size()) - 20);
        EXPECT_EQ(third.producedSize(), payload.size());
        third.abort();
    }
    second.abort();
    EXPECT_FALSE(isLzmaDictionaryCacheInUse());
    releaseLzmaDictionaryCache();
}

// The decoder's dictionary has the properties' size and comes through the archive's allocation callbacks: an
// 8 MiB one from the process-wide cache while the cache is free (freeing it keeps the block), any other an
// ordinary block of the archive's label that goes when its decoder does.
TEST(ArchiveDirectoryPages, TheDictionaryIsTheDecodersOwnOfThePropertiesSize) {
    const DynamicArray<uint8_t> payload = makeCompressibleTestBytes(2000, 9);
    DynamicArray<uint8_t> eight;
    ASSERT_TRUE(encodeLzmaWithOutsideEncoder(payload, eight, 6));
    DynamicArray<uint8_t> four = eight;
    // A dictionary of 4 MiB decodes what an 8 MiB one does, as the stream reaches back 2000 bytes at most.
    four[1] = 0x00;
    four[2] = 0x00;
    four[3] = 0x40;
    four[4] = 0x00;
    releaseLzmaDictionaryCache();
    MemoryManager* memory = getMemoryManager();
    constexpr size_t kEight = 8u << 20;
    constexpr size_t kFour = 4u << 20;
    constexpr size_t kSlack = 1u << 20; // probabilities, window, page table and page
    const size_t base = memory->allocatedBytes();
    LzmaMemoryDirectory first;
    first.feed(eight.data(), 20);
    EXPECT_TRUE(isLzmaDictionaryCacheInUse());
    const size_t withFirst = memory->allocatedBytes();
    EXPECT_GE(withFirst, base + kEight);
    EXPECT_LT(withFirst, base + kEight + kSlack);
    {
        LzmaMemoryDirectory second;
        second.feed(eight.data(), static_cast<uint32_t>(eight.size()));
        EXPECT_EQ(second.producedSize(), payload.size());
        EXPECT_GE(memory->allocatedBytes(), withFirst + kEight) << "the second takes a block of its own";
        second.abort();
        EXPECT_LT(memory->allocatedBytes(), withFirst + kSlack);
    }
    first.feed(eight.data() + 20, static_cast<uint32_t>(eight.size()) - 20);
    EXPECT_EQ(first.producedSize(), payload.size());
    first.abort();
    EXPECT_FALSE(isLzmaDictionaryCacheInUse());
    EXPECT_GE(memory->allocatedBytes(), base + kEight) << "the cached block stays for the next archive";
    releaseLzmaDictionaryCache();
    const size_t released = memory->allocatedBytes();
    {
        LzmaMemoryDirectory smaller;
        smaller.feed(four.data(), static_cast<uint32_t>(four.size()));
        EXPECT_EQ(smaller.producedSize(), payload.size());
        EXPECT_FALSE(isLzmaDictionaryCacheInUse());
        EXPECT_GE(memory->allocatedBytes(), released + kFour);
        EXPECT_LT(memory->allocatedBytes(), released + kFour + kSlack + payload.size());
        smaller.abort();
    }
}

// The stream header's size is its little-endian 32-bit word; the four bytes after it are not read.
TEST(ArchiveDirectoryPages, TheStreamSizeIsTheHeadersFirstThirtyTwoBits) {
    const DynamicArray<uint8_t> payload = makeCompressibleTestBytes(300000, 10);
    DynamicArray<uint8_t> stream;
    ASSERT_TRUE(encodeLzmaWithOutsideEncoder(payload, stream));
    setLzmaStreamHeaderSize(stream, (uint64_t{1} << 32) + 300000);
    LzmaMemoryDirectory directory;
    directory.feed(stream.data(), static_cast<uint32_t>(stream.size()));
    EXPECT_TRUE(directory.copyErrorText().empty()) << directory.copyErrorText().c_str();
    EXPECT_EQ(directory.expectedSize(), 300000u);
    EXPECT_EQ(directory.producedSize(), 300000u);
    directory.abort();
}

// No page exists before the first decoded bytes: a stream of decoded size 0 makes none, and parsing the
// table then answers true without an error or an entry.
TEST(ArchiveDirectoryPages, NoPageExistsBeforeTheFirstOutput) {
    const DynamicArray<uint8_t> payload = makeCompressibleTestBytes(5000, 11);
    DynamicArray<uint8_t> stream;
    ASSERT_TRUE(encodeLzmaWithOutsideEncoder(payload, stream));
    {
        LzmaMemoryDirectory headerOnly;
        headerOnly.feed(stream.data(), kArchiveLzmaStreamHeaderSize);
        EXPECT_TRUE(headerOnly.copyErrorText().empty());
        EXPECT_FALSE(headerOnly.pageTable().exists());
        headerOnly.abort();
    }
    setLzmaStreamHeaderSize(stream, 0);
    LzmaMemoryDirectory empty;
    empty.feed(stream.data(), static_cast<uint32_t>(stream.size()));
    EXPECT_EQ(empty.producedSize(), 0u);
    EXPECT_FALSE(empty.pageTable().exists());
    EXPECT_TRUE(empty.parseTableFromPages(false));
    EXPECT_TRUE(empty.copyErrorText().empty()) << empty.copyErrorText().c_str();
    EXPECT_EQ(empty.copyEntries().size(), 0u);
    empty.abort();
}

} // namespace vireo
