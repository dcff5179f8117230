// Damaged packages through the resource database: every header field wrong, the metadata cut at every
// length, the file cut at every length, object ranges past the end, stored type trees that do not match the
// data, and references to a package whose file is missing. Each is refused or read with a report; none
// crashes, and every object made is either returned and mapped under its id or gone again.
#include "ResourceTestWorld.h"

#include "serialize/PendingObjectList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vireo {

namespace {

enum class PackageRejectionOutcome {
    kRefusedSilently, // the header is not a package: no report, nothing loads
    kRefused,         // the metadata is refused with a report: nothing loads
    kReadWithReport,  // objects load, with a report
    kEither,          // refused, or read; either way consistently
};

void packageRejectionPutBigEndian(DynamicArray<uint8_t>& bytes, size_t at, uint32_t value) {
    bytes[at] = static_cast<uint8_t>(value >> 24);
    bytes[at + 1] = static_cast<uint8_t>(value >> 16);
    bytes[at + 2] = static_cast<uint8_t>(value >> 8);
    bytes[at + 3] = static_cast<uint8_t>(value);
}

uint32_t packageRejectionGetBigEndian(const DynamicArray<uint8_t>& bytes, size_t at) {
    return (static_cast<uint32_t>(bytes[at]) << 24) | (static_cast<uint32_t>(bytes[at + 1]) << 16) |
           (static_cast<uint32_t>(bytes[at + 2]) << 8) | bytes[at + 3];
}

} // namespace

class PackageRejectionTestWorld : public ResourceTestWorld {
protected:
    // Two records (the first refers to an object of a package whose file does not exist) and a class tree.
    // Two objects, local ids 1 and 2 in the table's order unless the caller gives another order.
    DynamicArray<uint8_t> validPackage(uint32_t version, TypeTree* storedTree = nullptr,
                                       std::vector<int32_t> localIds = {1, 2}) {
        PackageWriter writer(version, false);
        writer.addExternal(path("missing.pkg").c_str());
        ResourceTestReferenceWriter references;
        references.pairs[-500] = FileReference{1, 4};
        for (int32_t localId : localIds) {
            ResourceTestThing source(kMemLabelObject, kCreateForLoad);
            source.fill(localId);
            source.other.instanceId = localId == 1 ? -500 : 0;
            writer.objects.emplaceBack();
            writer.objects.back().entry =
                PackageObjectEntry{localId, 0, 0, kResourceTestThingId, kResourceTestThingId, 0};
            writer.objects.back().data = resourceTestWriteWithReferences(source, false, references);
            if (localId == localIds.front()) {
                if (storedTree != nullptr) {
                    writer.addType(kResourceTestThingId, *storedTree);
                } else {
                    writer.addClassType(source);
                }
            }
        }
        DynamicArray<uint8_t> bytes = writer.write();
        lastMetadataLength = writer.layout().metadataLength;
        return bytes;
    }

    // Loads both objects of the package in bytes (on the main thread, then for a worker) and checks that the
    // outcome is the expected one and that no object is left outside the map.
    void expectOutcome(const DynamicArray<uint8_t>& bytes, PackageRejectionOutcome outcome,
                       const std::string& what) {
        const std::string file = path(("case" + std::to_string(caseNumber++) + ".pkg").c_str());
        writeFile(file, bytes);
        g_resourceTestErrors.clear();
        int loaded = 0;
        for (int32_t localId : {1, 2}) {
            const int32_t id = database->instanceIdFor(file, localId);
            Object* object = database->loadObject(id);
            if (object != nullptr) {
                ++loaded;
                EXPECT_EQ(live(id), object) << what;
                auto* thing = static_cast<ResourceTestThing*>(object);
                // The reference into the missing package resolves to nothing.
                EXPECT_EQ(thing->other.resolve(), nullptr) << what;
            }
        }
        switch (outcome) {
        case PackageRejectionOutcome::kRefusedSilently:
            EXPECT_EQ(loaded, 0) << what;
            EXPECT_EQ(errorCount(), 0u) << what;
            break;
        case PackageRejectionOutcome::kRefused:
            EXPECT_EQ(loaded, 0) << what;
            EXPECT_GT(errorCount(), 0u) << what;
            break;
        case PackageRejectionOutcome::kReadWithReport:
            EXPECT_EQ(loaded, 2) << what;
            EXPECT_GT(errorCount(), 0u) << what;
            break;
        case PackageRejectionOutcome::kEither:
            EXPECT_TRUE(loaded == 0 || loaded == 2) << what;
            break;
        }
        database->closePackage(file);
        database->forgetPackageIds(file);
        // The worker path: read, then integrated together.
        DynamicArray<int32_t> localIds;
        DynamicArray<int32_t> outIds;
        database->loadPackageObjects(file, localIds, outIds, -1, false, nullptr);
        database->integrateAllPending();
        for (int32_t id : outIds) {
            Object* object = live(id);
            if (object != nullptr) {
                EXPECT_EQ(object->getInstanceId(), id) << what;
            }
        }
        EXPECT_FALSE(database->hasPendingLoads()) << what;
        // Every record in existence is mapped: none was made and left behind.
        EXPECT_EQ(mappedCount(kResourceTestThingId), g_resourceTestLiveThings) << what;
        destroyAllLiveObjects();
    }

    int caseNumber = 0;
    uint32_t lastMetadataLength = 0;
};

TEST_F(PackageRejectionTestWorld, TheValidPackageLoadsWithoutAReport) {
    const DynamicArray<uint8_t> bytes = validPackage(9);
    const std::string file = path("valid.pkg");
    writeFile(file, bytes);
    for (int32_t localId : {1, 2}) {
        EXPECT_NE(database->loadObject(database->instanceIdFor(file, localId)), nullptr);
    }
    EXPECT_EQ(errorCount(), 0u);
}

TEST_F(PackageRejectionTestWorld, EveryWrongHeaderFieldIsRefused) {
    silenceLog();
    struct HeaderCase {
        const char* what;
        uint32_t version;
        std::function<void(DynamicArray<uint8_t>&)> damage;
        PackageRejectionOutcome outcome;
    };
    const HeaderCase cases[] = {
        {"metadata size all ones", 9,
         [](DynamicArray<uint8_t>& b) { packageRejectionPutBigEndian(b, 0, 0xFFFFFFFFu); },
         PackageRejectionOutcome::kRefusedSilently},
        {"file size past the source", 9,
         [](DynamicArray<uint8_t>& b) {
             packageRejectionPutBigEndian(b, 4, static_cast<uint32_t>(b.size()) + 1);
         },
         PackageRejectionOutcome::kRefusedSilently},
        {"format version 1", 9, [](DynamicArray<uint8_t>& b) { packageRejectionPutBigEndian(b, 8, 1); },
         PackageRejectionOutcome::kRefusedSilently},
        {"format version 10", 9, [](DynamicArray<uint8_t>& b) { packageRejectionPutBigEndian(b, 8, 10); },
         PackageRejectionOutcome::kRefusedSilently},
        {"data offset past the file", 9,
         [](DynamicArray<uint8_t>& b) {
             packageRejectionPutBigEndian(b, 12, packageRejectionGetBigEndian(b, 4) + 1);
         },
         PackageRejectionOutcome::kRefusedSilently},
        {"metadata past the source", 9,
         [](DynamicArray<uint8_t>& b) {
             packageRejectionPutBigEndian(b, 0, static_cast<uint32_t>(b.size()));
         },
         PackageRejectionOutcome::kRefusedSilently},
        {"byte order 2", 9, [](DynamicArray<uint8_t>& b) { b[16] = 2; },
         PackageRejectionOutcome::kRefusedSilently},
        {"file shorter than the header", 9, [](DynamicArray<uint8_t>& b) { b.resize(19); },
         PackageRejectionOutcome::kRefusedSilently},
        {"old layout, metadata size 0", 8,
         [](DynamicArray<uint8_t>& b) { packageRejectionPutBigEndian(b, 0, 0); },
         PackageRejectionOutcome::kRefusedSilently},
        {"old layout, metadata larger than the file", 8,
         [](DynamicArray<uint8_t>& b) {
             packageRejectionPutBigEndian(b, 0, packageRejectionGetBigEndian(b, 4) + 1);
         },
         PackageRejectionOutcome::kRefusedSilently},
        {"old layout, byte order 7", 8,
         [](DynamicArray<uint8_t>& b) {
             b[packageRejectionGetBigEndian(b, 4) - packageRejectionGetBigEndian(b, 0)] = 7;
         },
         PackageRejectionOutcome::kRefusedSilently},
        {"object range past the data end", 9,
         [](DynamicArray<uint8_t>& b) {
             packageRejectionPutBigEndian(b, 4, packageRejectionGetBigEndian(b, 4) - 1);
         },
         PackageRejectionOutcome::kRefused},
        {"unsupported target platform", 9, [](DynamicArray<uint8_t>& b) { b[kPackageHeaderSize + 8] = 1; },
         PackageRejectionOutcome::kRefused},
    };
    for (const HeaderCase& c : cases) {
        DynamicArray<uint8_t> bytes = validPackage(c.version);
        c.damage(bytes);
        expectOutcome(bytes, c.outcome, c.what);
    }
}

// Entries are found by binary search: an object table out of ascending order (or with a local id twice) would
// leave objects silently unreachable, so it is refused with a report.
TEST_F(PackageRejectionTestWorld, AnObjectTableOutOfAscendingOrderIsRefused) {
    silenceLog();
    const std::vector<int32_t> orders[] = {{2, 1}, {1, 1}};
    for (const std::vector<int32_t>& order : orders) {
        expectOutcome(validPackage(9, nullptr, order), PackageRejectionOutcome::kRefused,
                      "local ids " + std::to_string(order[0]) + ", " + std::to_string(order[1]));
    }
}

TEST_F(PackageRejectionTestWorld, MetadataCutAtEveryLengthIsRefusedWithAReportOrReadConsistently) {
    silenceLog();
    const DynamicArray<uint8_t> valid = validPackage(9);
    const uint32_t length = lastMetadataLength;
    for (uint32_t cut = 0; cut < length; ++cut) {
        DynamicArray<uint8_t> bytes(valid);
        packageRejectionPutBigEndian(bytes, 0, cut);
        // Only the trailing text may lose its terminator and still end at the block's end.
        expectOutcome(
            bytes, cut + 1 >= length ? PackageRejectionOutcome::kEither : PackageRejectionOutcome::kRefused,
            "metadata cut to " + std::to_string(cut));
    }
}

TEST_F(PackageRejectionTestWorld, FileCutAtEveryLengthIsRefused) {
    silenceLog();
    for (uint32_t version : {9u, 5u}) {
        const DynamicArray<uint8_t> valid = validPackage(version);
        for (size_t cut = 0; cut < valid.size(); ++cut) {
            DynamicArray<uint8_t> bytes(valid);
            bytes.resize(cut);
            expectOutcome(bytes, PackageRejectionOutcome::kRefusedSilently,
                          "version " + std::to_string(version) + " cut to " + std::to_string(cut));
        }
    }
}

TEST_F(PackageRejectionTestWorld, TypeTreesThatDoNotMatchTheDataAreReadWithAReport) {
    silenceLog();
    struct TreeCase {
        const char* what;
        std::function<void(TypeTree&)> make;
    };
    const TreeCase cases[] = {
        {"a field far larger than the data",
         [](TypeTree& root) {
             root.typeName = kResourceTestThingName;
             root.fieldName = kRootFieldName;
             TypeTreeNode* count = root.appendFreshChild();
             count->typeName = kTypeNameSInt32;
             count->fieldName = "count";
             count->byteSize = 100000;
             TypeTreeNode* label = root.appendFreshChild();
             label->typeName = kStringTypeName;
             label->fieldName = "label";
         }},
        {"an array whose stored count cannot fit",
         [](TypeTree& root) {
             root.typeName = kResourceTestThingName;
             root.fieldName = kRootFieldName;
             TypeTreeNode* values = root.appendFreshChild();
             values->typeName = kVectorTypeName;
             values->fieldName = "values";
             TypeTreeNode* array = values->appendFreshChild();
             array->typeName = kArrayNodeName;
             array->fieldName = kArrayNodeName;
             array->isArray = 1;
             TypeTreeNode* size = array->appendFreshChild();
             size->typeName = kTypeNameSInt32;
             size->fieldName = kFieldNameArraySize;
             size->byteSize = 4;
             TypeTreeNode* item = array->appendFreshChild();
             item->typeName = kTypeNameDouble;
             item->fieldName = kArrayElementName;
             item->byteSize = 1000000;
             // The first stored int (the count, 1 or 2) is read as the element count; its elements would
             // run far past the data.
             TypeTreeNode* tail = root.appendFreshChild();
             tail->typeName = kTypeNameDouble;
             tail->fieldName = "big";
             tail->byteSize = 8;
         }},
        {"another root field name",
         [](TypeTree& root) {
             ResourceTestOldThing old;
             generateTypeTree(old, root, 0);
             root.fieldName = "base";
         }},
    };
    for (const TreeCase& c : cases) {
        TypeTree tree;
        c.make(tree);
        expectOutcome(validPackage(9, &tree), PackageRejectionOutcome::kReadWithReport, c.what);
    }
}

} // namespace vireo
