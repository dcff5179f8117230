// The linker interface: objects, package sources, shaping calls and the writing of the result.
#include "proctex/linker/PackageLinker.h"

#include "core/memory/MemoryManager.h"

#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace vireo {
namespace {

// Implements the linker calls on top of LinkJob, which owns one LinkContext per link. The first
// package creates the context, shaping calls then act on it, and writeResult emits the output,
// delivers the collected messages and destroys the context, so the next package starts a new link.
// The free functions check their arguments, and those that may allocate run inside linkerGuard.
// Package bytes may be referenced in place until the write, which is why the job keeps the
// contents of files it read.
constexpr char kLinkMessagePrefix[] = "package link: [";
constexpr char kLinkMessageSeparator[] = "] ";
constexpr char kLinkMessageSuffix[] = "";

// UTF-16 (host order) to UTF-8; unpaired surrogates become U+FFFD.
LinkText linkerUtf16ToUtf8(const char16_t* text) {
    LinkText out;
    for (size_t i = 0; text[i] != 0; ++i) {
        uint32_t c = text[i];
        // Looking one unit ahead stays inside the string: text[i] is not the terminator here, and
        // a terminator at i + 1 fails the low-surrogate range.
        if (c >= 0xD800 && c <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the extra
            // increment skips its second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // For U+20AC the three bytes are E2 82 AC: the top 4 bits, then two groups of 6.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Catches but does not roll back: whatever the body changed in the job before the throw stays
// changed.
template <typename Fn> int32_t linkerGuard(Fn&& fn) {
    // Allocation failures and container length errors abandon the call.
    try {
        return fn();
    } catch (const std::bad_alloc&) {
        return kLinkFailed;
    } catch (const std::length_error&) {
        return kLinkFailed;
    }
}

} // namespace

// The context goes first, while the file buffers its graphs may point into still exist; members
// are destroyed only after this body.
LinkJob::~LinkJob() {
    destroyContext();
}

void LinkJob::destroyContext() {
    if (m_context != nullptr) {
        VIREO_DELETE(m_context, kMemLabelProceduralLinker);
        m_context = nullptr;
    }
}

// The slot holds an untyped function pointer, so whatever was installed there must really have the
// LinkerRenameCallback signature. Its return value is ignored; false here only means that no
// callback is set.
bool LinkJob::forwardRename(int32_t kind, uint32_t oldId, uint32_t newId) {
    LinkerCallback slot = m_linker->callbacks[kLinkerCallbackRename];
    if (slot == nullptr) {
        return false;
    }
    reinterpret_cast<LinkerRenameCallback>(slot)(this, kind, oldId, newId);
    return true;
}

int32_t LinkJob::linkProceduralPackage(const uint8_t* data, uint32_t length, int32_t userValue) {
    if (m_context == nullptr) {
        m_context =
            VIREO_NEW(LinkContext, kMemLabelProceduralLinker, m_linker->platform, &m_linker->options, this);
    }
    // A deselect-all requested before any package was added is replayed here, ahead of the new
    // package's data, and then forgotten so that later packages do not repeat it.
    if (m_pendingDeselectAll) {
        m_context->selectOutput(false, 0);
        m_pendingDeselectAll = false;
    }
    // These are the first two bytes of a 7z archive. The refusal adds no message, and as the
    // context exists by now, a later write does not report kLinkNothingLinked.
    if (length >= 2 && data[0] == '7' && data[1] == 'z') {
        return kLinkRefused;
    }
    return m_context->addPackageData(data, length, userValue) ? kLinkOk : kLinkRefused;
}

int32_t LinkJob::addPackageStream(int fd, int32_t userValue) {
    struct stat info;
    // Only a regular file has a size that can be relied on for the buffer, and that size must fit
    // the 32-bit length passed on below.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        static_cast<uint64_t>(info.st_size) > 0xFFFFFFFFull) {
        return kLinkSourceUnreadable;
    }
    if (lseek(fd, 0, SEEK_SET) != 0) {
        return kLinkSourceUnreadable;
    }
    LinkBytes bytes(static_cast<size_t>(info.st_size), 0);
    size_t done = 0;
    // read may deliver fewer bytes than asked for, so it is repeated until the buffer is full.
    while (done < bytes.size()) {
        ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            // A file that shrank or failed while it was read.
            return kLinkSourceUnreadable;
        }
        done += static_cast<size_t>(n);
    }
    // The buffer is stored in the job before linking because the document may point into it; it
    // stays until the write, even when the package is refused.
    m_fileBuffers.push_back(std::move(bytes));
    const LinkBytes& kept = m_fileBuffers.back();
    return linkProceduralPackage(kept.data(), static_cast<uint32_t>(kept.size()), userValue);
}

// Ends the link. The previous result is dropped first, which invalidates the pointer handed out
// earlier, so a second call with no package in between returns kLinkNothingLinked and no bytes.
int32_t LinkJob::writeResult(const uint8_t** outData, uint32_t* outSize) {
    m_result.clear();
    *outData = nullptr;
    if (outSize != nullptr) {
        *outSize = 0;
    }
    if (m_context == nullptr) {
        return kLinkNothingLinked;
    }
    // Emitting into locals means that an exception leaves the context in place and no partial
    // result in the job.
    LinkBytes result;
    LinkBytes description;
    m_context->emit(result, description);
    m_result = std::move(result);
    m_description = std::move(description);
    // Read now because destroyContext takes the environment with it. An abandoned link still goes
    // on to deliver its messages.
    bool abandoned = m_context->environment().abandoned;
    LinkerCallback slot = m_linker->callbacks[kLinkerCallbackMessage];
    for (const LinkMessage& message : m_context->messages()) {
        LinkText text = kLinkMessagePrefix;
        text += std::to_string(message.code).c_str();
        text += kLinkMessageSeparator;
        text += message.text;
        text += kLinkMessageSuffix;
        if (slot != nullptr) {
            // The text lives only for this loop turn, so a callback that wants to keep it must
            // copy it.
            reinterpret_cast<LinkerMessageCallback>(slot)(this, message.level, text.c_str());
        }
    }
    if (!m_result.empty()) {
        *outData = m_result.data();
        if (outSize != nullptr) {
            *outSize = static_cast<uint32_t>(m_result.size());
        }
    }
    // The context must go before the buffers, since its graphs may still refer to their bytes.
    destroyContext();
    m_fileBuffers.clear();
    return abandoned ? kLinkFailed : kLinkOk;
}

int32_t linkerCreate(PackageLinker** outLinker, uint32_t version, int32_t platform) {
    if (outLinker == nullptr) {
        return kLinkBadArgument;
    }
    // Only the high half is compared: 0x1FFFF is accepted and 0x20000 is not.
    if ((version & 0xFFFF0000u) > 0x10000u) {
        return kLinkBadVersion;
    }
    PackageLinker* linker = new (std::nothrow) PackageLinker;
    if (linker != nullptr) {
        linker->version = version;
        linker->platform = platform;
    }
    *outLinker = linker;
    return kLinkOk;
}

int32_t linkerSetCallback(PackageLinker* linker, int32_t slot, LinkerCallback function) {
    if (linker == nullptr || slot < 0 || slot >= kLinkerCallbackSlots) {
        return kLinkBadArgument;
    }
    // Null clears the slot. Jobs look the slot up when they need it, so a change also reaches jobs
    // created earlier.
    linker->callbacks[slot] = function;
    return kLinkOk;
}

// Jobs keep a plain pointer to the linker and read its options and callbacks through it, so
// release every job first.
int32_t linkerRelease(PackageLinker* linker) {
    if (linker == nullptr) {
        return kLinkBadArgument;
    }
    delete linker;
    return kLinkOk;
}

int32_t linkerCreateJob(LinkJob** outJob, PackageLinker* linker) {
    if (outJob == nullptr || linker == nullptr) {
        return kLinkBadArgument;
    }
    *outJob = new (std::nothrow) LinkJob(linker);
    return kLinkOk;
}

int32_t linkerReleaseJob(LinkJob* job) {
    if (job == nullptr) {
        return kLinkBadArgument;
    }
    // Frees the bytes handed out by the last write along with the job.
    delete job;
    return kLinkOk;
}

// The data is not copied at this level and may be used in place, so the caller must keep it alive
// until the result is written or the job released.
int32_t linkerAddPackageData(LinkJob* job, const void* data, uint32_t length) {
    if (job == nullptr || data == nullptr) {
        return kLinkBadArgument;
    }
    PackageSource source;
    source.kind = kPackageSourceMemory;
    source.pointer = data;
    source.length = length;
    return linkerAddPackage(job, &source);
}

int32_t linkerAddPackage(LinkJob* job, const PackageSource* source) {
    if (job == nullptr || source == nullptr || source->kind < kPackageSourceMemory ||
        source->kind > kPackageSourceWidePath) {
        return kLinkBadArgument;
    }
    return linkerGuard([&]() -> int32_t {
        if (source->kind == kPackageSourceMemory) {
            if (source->pointer == nullptr) {
                return kLinkBadArgument;
            }
            return job->linkProceduralPackage(static_cast<const uint8_t*>(source->pointer), source->length,
                                              source->userValue);
        }
        if (source->pointer == nullptr) {
            return kLinkBadArgument;
        }
        LinkText path = source->kind == kPackageSourceNarrowPath
                            ? LinkText(static_cast<const char*>(source->pointer))
                            : linkerUtf16ToUtf8(static_cast<const char16_t*>(source->pointer));
        // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; addPackageStream then
        // turns away anything that is not a regular file.
        int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            return kLinkSourceUnreadable;
        }
        int32_t result = job->addPackageStream(fd, source->userValue);
        close(fd);
        return result;
    });
}

int32_t linkerSelectOutput(LinkJob* job, int32_t mode, uint32_t id) {
    if (job == nullptr || mode < kSelectDeselect || mode > kSelectDeselectAll) {
        return kLinkBadArgument;
    }
    return linkerGuard([&]() -> int32_t {
        LinkContext* context = job->context();
        switch (mode) {
        case kSelectDeselect:
            // With no package yet there are no outputs to look up. Id 0 means all outputs and can
            // be remembered for the first package, while a specific id fails.
            if (context == nullptr) {
                if (id != 0) {
                    return kLinkFailed;
                }
                job->setPendingDeselectAll();
                return kLinkOk;
            }
            return context->selectOutput(false, id) ? kLinkOk : kLinkFailed;
        case kSelectSelect:
            if (context == nullptr) {
                return kLinkFailed;
            }
            return context->selectOutput(true, id) ? kLinkOk : kLinkFailed;
        // Deselect-all ignores the id and succeeds whether or not a context exists.
        default:
            if (context == nullptr) {
                job->setPendingDeselectAll();
            } else {
                context->selectOutput(false, 0);
            }
            return kLinkOk;
        }
    });
}

int32_t linkerAddPackedOutput(LinkJob* job, uint32_t* outId, const PackedOutputDesc* desc) {
    // Width and height must be both negative or both non-negative; a single negative one is
    // rejected.
    if (job == nullptr || outId == nullptr || desc == nullptr || desc->conversionMode > 3 ||
        ((desc->width < 0) != (desc->height < 0))) {
        return kLinkBadArgument;
    }
    // Without a reference output to fall back on, the description must bring its own formats and
    // channel flag.
    if (desc->referenceOutputId == 0 &&
        (desc->formatHigh < 0 || desc->formatLow < 0 || desc->channelFlag == 0)) {
        return kLinkIncompleteDesc;
    }
    return linkerGuard([&]() -> int32_t {
        LinkContext* context = job->context();
        if (context == nullptr || !context->addPackedOutput(outId, *desc)) {
            return kLinkFailed;
        }
        return kLinkOk;
    });
}

int32_t linkerAddChannelOutput(LinkJob* job, uint32_t* outId, int32_t formatHigh, int32_t formatLow,
                               int32_t conversionMode, const ChannelBlock* channels) {
    if (channels == nullptr) {
        return kLinkBadArgument;
    }
    PackedOutputDesc desc;
    desc.formatHigh = formatHigh;
    desc.formatLow = formatLow;
    desc.conversionMode = conversionMode;
    // Equal signs pass the size check in linkerAddPackedOutput. With no reference output set, a
    // negative format makes that call return kLinkIncompleteDesc.
    desc.width = -1;
    desc.height = -1;
    desc.channelFlag = 1;
    desc.referenceOutputId = 0;
    for (int k = 0; k < 4; ++k) {
        desc.channels[k] = channels->channels[k];
    }
    desc.rangesGiven = channels->rangesGiven;
    return linkerAddPackedOutput(job, outId, &desc);
}

int32_t linkerSetInputValue(LinkJob* job, uint32_t id, const void* value) {
    if (job == nullptr || id == 0) {
        return kLinkBadArgument;
    }
    return linkerGuard([&]() -> int32_t {
        LinkContext* context = job->context();
        if (context == nullptr) {
            return kLinkFailed;
        }
        // The context's result code goes back unchanged, and a null value is passed through for it
        // to judge.
        return context->setInputValue(id, value);
    });
}

int32_t linkerWriteResult(LinkJob* job, const uint8_t** outData, uint32_t* outSize) {
    if (job == nullptr || outData == nullptr) {
        return kLinkBadArgument;
    }
    return linkerGuard([&]() { return job->writeResult(outData, outSize); });
}

} // namespace vireo
