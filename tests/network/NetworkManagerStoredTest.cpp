// The network manager's stored form: its log detail, its send rate and its spawn templates' asset ids read
// back from a package in either byte order, with the look-up by instance id rebuilt after the read; a
// stored template count larger than the data is refused without sizing anything by it.
#include "network/NetworkTestWorld.h"

#include "resources/PackageReader.h"
#include "support/PackageWriter.h"

#include <vector>

namespace vireo::test {
namespace {

class NetworkManagerStoredTest : public NetworkTestWorld {
protected:
    static DynamicArray<uint8_t> store(Object& original, bool bigEndian) {
        PackageWriter writer(kPackageNewestFormatVersion, bigEndian);
        writer.addClassType(original);
        writer.addLiveObject(1, original);
        return writer.write();
    }

    static NetworkManager* read(const DynamicArray<uint8_t>& bytes, int32_t instanceId) {
        std::vector<const uint8_t*> blocks;
        for (size_t at = 0; at < bytes.size(); at += kPackageMemoryPageSize) {
            blocks.push_back(bytes.data() + at);
        }
        PackageFile package;
        if (!package.openMemory(blocks.data(), static_cast<uint32_t>(bytes.size()), 0, 0,
                                String("network"))) {
            return nullptr;
        }
        Object* object = nullptr;
        const TypeTree* stored = nullptr;
        bool converted = true;
        package.readObject(1, instanceId, kCreateRegistered, true, stored, converted, object);
        return static_cast<NetworkManager*>(object);
    }
};

TEST_F(NetworkManagerStoredTest, SettingsAndSpawnTemplatesReadBackInEitherByteOrder) {
    NetworkManager* original = newManager();
    original->logDetail = 2;
    original->statePassRate = 30.0f;
    Entity* first = newReplicatedEntity(Vector3{0, 0, 0}, false);
    Entity* second = newReplicatedEntity(Vector3{0, 0, 0}, false);
    AssetId128 firstId;
    AssetId128 secondId;
    for (uint32_t i = 0; i < 4; ++i) {
        firstId.words[i] = 0x01020304u * (i + 1);
        secondId.words[i] = 0xA0B0C0D0u - i;
    }
    original->addSpawnTemplate(firstId, first);
    original->addSpawnTemplate(secondId, second);
    int32_t nextId = 1000;
    for (bool bigEndian : {false, true}) {
        NetworkManager* copy = read(store(*original, bigEndian), nextId += 2);
        ASSERT_NE(copy, nullptr) << bigEndian;
        managers.push_back(copy);
        EXPECT_EQ(copy->logDetail, 2) << bigEndian;
        EXPECT_EQ(copy->statePassRate, 30.0f) << bigEndian;
        ASSERT_EQ(copy->spawnTemplates.size(), 2u) << bigEndian;
        EXPECT_EQ(copy->spawnTemplates.count(firstId), 1u) << bigEndian;
        EXPECT_EQ(copy->spawnTemplates.count(secondId), 1u) << bigEndian;
        // The templates live outside the package, so their references read back as none; the look-up by
        // instance id is rebuilt from what was read.
        for (const auto& [assetId, reference] : copy->spawnTemplates) {
            ASSERT_EQ(copy->templateAssetIds.count(reference.instanceId), 1u) << bigEndian;
        }
    }
}

TEST_F(NetworkManagerStoredTest, ATemplateCountBeyondTheStoredBytesIsRefused) {
    NetworkManager* original = newManager();
    AssetId128 assetId;
    assetId.words[0] = 5;
    original->addSpawnTemplate(assetId, newReplicatedEntity(Vector3{0, 0, 0}, false));
    DynamicArray<uint8_t> bytes = store(*original, false);
    // The count is the word of 1 that follows the send rate's 15.0f in the object's data.
    const float rate = kDefaultStatePassRate;
    uint8_t pattern[8];
    const uint32_t one = 1;
    std::memcpy(pattern, &rate, 4);
    std::memcpy(pattern + 4, &one, 4);
    size_t at = 0;
    for (; at + 8 <= bytes.size(); ++at) {
        if (std::memcmp(bytes.data() + at, pattern, 8) == 0) {
            break;
        }
    }
    ASSERT_LE(at + 8, bytes.size());
    const uint32_t huge = 0x7FFFFFFF;
    std::memcpy(bytes.data() + at + 4, &huge, 4);
    const uint64_t before = getErrorReportCount();
    NetworkManager* copy = read(bytes, 2001);
    if (copy != nullptr) {
        managers.push_back(copy);
        EXPECT_LE(copy->spawnTemplates.size(), 1u);
    }
    EXPECT_GE(getErrorReportCount() - before, 1u);
}

} // namespace
} // namespace vireo::test
