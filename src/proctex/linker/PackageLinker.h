#pragma once
// The package linker's C-style interface: free functions with integer result codes over two objects, the
// PackageLinker (configuration and callbacks, created once) and the LinkJob (one link at a time, created
// from a linker). Add packages, optionally shape the link (selection, packed outputs, fixed input values),
// then write the result; messages reach the message callback only then. Nothing is thrown to callers.

#include "proctex/linker/LinkContext.h"
#include "proctex/linker/LinkerTypes.h"

#include <cstdint>

namespace vireo {

inline constexpr int32_t kLinkOk = 0;
inline constexpr int32_t kLinkBadArgument = 3;
inline constexpr int32_t kLinkBadVersion = 6;
inline constexpr int32_t kLinkSourceUnreadable = 8;
inline constexpr int32_t kLinkRefused = 9;
inline constexpr int32_t kLinkNothingLinked = 10;
inline constexpr int32_t kLinkFailed = 12;
inline constexpr int32_t kLinkInputFixed = 19;
inline constexpr int32_t kLinkInputNotSettable = 21;
inline constexpr int32_t kLinkIncompleteDesc = 25;

// The interface version the engine passes, and the target platform it links for.
inline constexpr uint32_t kLinkerInterfaceVersion = 0x10001;
inline constexpr int32_t kLinkerEnginePlatform = 19;

// Callback slots.
inline constexpr int32_t kLinkerCallbackMessage = 1;
inline constexpr int32_t kLinkerCallbackRename = 4;
inline constexpr int32_t kLinkerCallbackSlots = 5;

// Package source kinds.
inline constexpr int32_t kPackageSourceMemory = 0;
inline constexpr int32_t kPackageSourceNarrowPath = 1;
inline constexpr int32_t kPackageSourceWidePath = 2;

// Output selection modes.
inline constexpr int32_t kSelectDeselect = 0;
inline constexpr int32_t kSelectSelect = 1;
inline constexpr int32_t kSelectDeselectAll = 2;

class LinkJob;
using LinkerCallback = void (*)();
using LinkerMessageCallback = int32_t (*)(LinkJob* job, int32_t level, const char* text);
using LinkerRenameCallback = int32_t (*)(LinkJob* job, int32_t kind, uint32_t oldId, uint32_t newId);

struct PackageLinker {
    uint32_t version = 0;
    int32_t platform = 0;
    LinkerOptions options;
    LinkerCallback callbacks[kLinkerCallbackSlots] = {nullptr, nullptr, nullptr, nullptr, nullptr};
};

struct PackageSource {
    int32_t kind = kPackageSourceMemory;
    const void* pointer = nullptr;
    uint32_t length = 0;
    int32_t userValue = 0;
};

// The 68-byte channel block of linkerAddChannelOutput.
struct ChannelBlock {
    ChannelSource channels[4];
    uint32_t rangesGiven = 0;
};
static_assert(sizeof(ChannelBlock) == 68, "the channel block is 68 bytes");

class LinkJob final : public LinkRenameSink {
public:
    explicit LinkJob(PackageLinker* linker) : m_linker(linker) {}
    ~LinkJob() override;
    LinkJob(const LinkJob&) = delete;
    LinkJob& operator=(const LinkJob&) = delete;

    bool forwardRename(int32_t kind, uint32_t oldId, uint32_t newId) override;
    int32_t linkProceduralPackage(const uint8_t* data, uint32_t length, int32_t userValue);
    int32_t addPackageStream(int fd, int32_t userValue);
    int32_t writeResult(const uint8_t** outData, uint32_t* outSize);

    LinkContext* context() { return m_context; }
    void setPendingDeselectAll() { m_pendingDeselectAll = true; }
    const LinkBytes& description() const { return m_description; }

private:
    void destroyContext();

    PackageLinker* m_linker;
    LinkVector<LinkBytes> m_fileBuffers;
    LinkContext* m_context = nullptr;
    LinkBytes m_result;
    LinkBytes m_description;
    bool m_pendingDeselectAll = false;
};

int32_t linkerCreate(PackageLinker** outLinker, uint32_t version, int32_t platform);
int32_t linkerSetCallback(PackageLinker* linker, int32_t slot, LinkerCallback function);
int32_t linkerRelease(PackageLinker* linker);
int32_t linkerCreateJob(LinkJob** outJob, PackageLinker* linker);
int32_t linkerReleaseJob(LinkJob* job);
int32_t linkerAddPackageData(LinkJob* job, const void* data, uint32_t length);
int32_t linkerAddPackage(LinkJob* job, const PackageSource* source);
int32_t linkerSelectOutput(LinkJob* job, int32_t mode, uint32_t id);
int32_t linkerAddPackedOutput(LinkJob* job, uint32_t* outId, const PackedOutputDesc* desc);
int32_t linkerAddChannelOutput(LinkJob* job, uint32_t* outId, int32_t formatHigh, int32_t formatLow,
                               int32_t conversionMode, const ChannelBlock* channels);
int32_t linkerSetInputValue(LinkJob* job, uint32_t id, const void* value);
// The bytes handed out belong to the job until its next write or its release. A link abandoned for
// damaged node data hands out nothing and returns kLinkFailed, its messages delivered as usual.
int32_t linkerWriteResult(LinkJob* job, const uint8_t** outData, uint32_t* outSize);

} // namespace vireo
