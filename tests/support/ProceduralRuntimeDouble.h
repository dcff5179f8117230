/*
 * Routes the service's runtime calls through static functions that find the current double in
 * s_active. A request travels through PackageState: queueRender appends uids to requested, run
 * turns them into ready entries and notifies the service, and fetchOutput consumes an entry while
 * filling memory from the service's own allocate callback. So callbacks must be installed before a
 * run or fetch, and the double must outlive the threads that call into it. m_lock guards the call
 * log and the settings, atomics carry the gate and callbacks, and PackageState has no lock of its
 * own, so calls that touch one package's state must not overlap.
 */
#pragma once
// A double of the procedural texture runtime, written from the runtime's interface contract, installed
// into the procedural texture service's runtime calls. It records every call (name, package and the first
// two integer arguments), keeps the callbacks the service installs, and serves packages that are plain
// tokens: a package's output i has uid outputUids[i]. texgenQueueRender remembers the requested uids;
// texgenRun delivers each through callback 2 (output ready), and texgenFetchOutput then hands over a
// known image for the uid: width = height = 2, format 0, pixels from callback 5, every byte the low byte
// of the uid. A gate lets a test hold texgenRun until it opens it.
#include "core/containers/DynamicArray.h"
#include "core/threads/Mutex.h"
#include "proctex/engine/ProceduralTextureServiceRuntime.h"
#include "proctex/runtime/TexgenApi.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vireo {

struct ProceduralRuntimeCall {
    std::string name;
    TexgenPackage* package = nullptr;
    // Their meaning depends on the call: setInput stores flags and index, queueRender flags and
    // count, fetchOutput flags and the uid, and setCallback the index and 0.
    uint32_t first = 0;
    uint32_t second = 0;
    // setInput: the type, and the four value words when a value of a float or integer type was given.
    uint32_t type = 0;
    bool hasWords = false;
    uint32_t words[4] = {};
};

class ProceduralRuntimeDouble {
public:
    static constexpr uint16_t kImageSide = 2;

    // Starts from the default table, so entries not replaced here keep their default. s_active is
    // set before the table is installed because the static functions dereference it unchecked.
    // There is one such pointer, so only one double may exist at a time.
    ProceduralRuntimeDouble() {
        s_active = this;
        ProceduralRuntimeCalls calls = defaultProceduralRuntimeCalls();
        calls.createInstance = &createInstance;
        calls.destroyInstance = &destroyInstance;
        calls.setCallback = &setCallback;
        calls.setInput = &setInput;
        calls.getOutputInfo = &getOutputInfo;
        calls.queueRender = &queueRender;
        calls.cancelRenders = &cancelRenders;
        calls.run = &run;
        calls.applySettings = &applySettings;
        calls.fetchOutput = &fetchOutput;
        setProceduralRuntimeCalls(&calls);
    }
    // Hands over the null table before clearing s_active; a call still running in a static
    // function at this point would lose the object it works on.
    ~ProceduralRuntimeDouble() {
        setProceduralRuntimeCalls(nullptr);
        s_active = nullptr;
    }
    ProceduralRuntimeDouble(const ProceduralRuntimeDouble&) = delete;
    ProceduralRuntimeDouble& operator=(const ProceduralRuntimeDouble&) = delete;

    // A package token whose outputs have the given uids.
    TexgenPackage* addPackage(std::vector<uint32_t> outputUids) {
        // Each state is a separate heap object because its address is the token: growing
        // m_packages moves the unique_ptrs, not the states, so earlier tokens stay valid until the
        // double is destroyed.
        m_packages.push_back(std::make_unique<PackageState>());
        m_packages.back()->outputUids = std::move(outputUids);
        return reinterpret_cast<TexgenPackage*>(m_packages.back().get());
    }

    // Returns a copy, so a test can walk the log while other threads go on recording.
    std::vector<ProceduralRuntimeCall> calls() {
        MutexLock lock(m_lock);
        return m_calls;
    }
    // Matches the exact recorded name, such as "queueRender" without a prefix. Refused calls count
    // too, since they are recorded before their arguments are checked; getOutputInfo is not
    // recorded at all.
    size_t countCalls(const std::string& name) {
        MutexLock lock(m_lock);
        size_t n = 0;
        for (const ProceduralRuntimeCall& call : m_calls) {
            n += call.name == name ? 1 : 0;
        }
        return n;
    }
    std::vector<TexgenSettings> settings() {
        MutexLock lock(m_lock);
        return m_settings;
    }
    // Empties the logs only; callbacks, queued uids and output states stay as they are.
    void clearCalls() {
        MutexLock lock(m_lock);
        m_calls.clear();
        m_settings.clear();
    }
    // The index is not checked here and must lie in 0 to kTexgenCallbackCount - 1.
    TexgenCallback callback(int32_t index) const { return m_callbacks[index].load(); }

    // While closed, texgenRun (of only, or of every package when only is null) waits for the gate to open;
    // runsWaiting counts the runs held there.
    void closeGate(TexgenPackage* only = nullptr) {
        // Set before the gate shuts, so a run that starts once the gate is shut sees the new
        // choice of package. A run already waiting keeps waiting whatever is chosen here.
        m_heldPackage.store(only);
        m_gateOpen.store(false);
    }
    void openGate() { m_gateOpen.store(true); }
    // A run that passes the package test is counted briefly even when the gate is open, so a
    // nonzero value means a held run only while the gate is closed.
    int32_t runsWaiting() const { return m_runsWaiting.load(); }

    // The byte of every pixel of the image delivered for uid.
    static uint8_t imageByte(uint32_t uid) { return static_cast<uint8_t>(uid & 0xff); }

private:
    struct PackageState {
        std::vector<uint32_t> outputUids;
        std::vector<uint32_t> requested;
        // A uid has no entry until a run first delivers it; a later run sets a taken one back to
        // 1.
        std::map<uint32_t, uint32_t> state; // uid -> 1 ready, 2 taken
    };

    static PackageState* stateOf(TexgenPackage* package) { return reinterpret_cast<PackageState*>(package); }

    void record(const char* name, TexgenPackage* package, uint32_t first, uint32_t second) {
        MutexLock lock(m_lock);
        m_calls.push_back(ProceduralRuntimeCall{name, package, first, second});
    }

    static int32_t createInstance(TexgenInstance** out, void*, uint32_t version, int32_t flags) {
        s_active->record("createInstance", nullptr, version, static_cast<uint32_t>(flags));
        *out = reinterpret_cast<TexgenInstance*>(&s_active->m_instanceToken);
        return kTexgenSuccess;
    }
    static int32_t destroyInstance(TexgenInstance* instance) {
        s_active->record("destroyInstance", nullptr, 0, 0);
        return instance == nullptr ? kTexgenInvalidInstance : kTexgenSuccess;
    }
    static int32_t setCallback(TexgenInstance*, int32_t index, TexgenCallback callback) {
        s_active->record("setCallback", nullptr, static_cast<uint32_t>(index), 0);
        if (index < 0 || index >= kTexgenCallbackCount) {
            return kTexgenInvalidArgument;
        }
        s_active->m_callbacks[index].store(callback);
        return kTexgenSuccess;
    }
    static int32_t setInput(TexgenPackage* package, uint32_t flags, uint32_t index, uint32_t type,
                            const void* value, uint32_t) {
        ProceduralRuntimeCall call{"setInput", package, flags, index};
        call.type = type;
        // Exactly 16 bytes are copied whatever the type, so a non-image value must have four
        // readable words. For an image or a null value the words stay zero and hasWords stays
        // false.
        if (value != nullptr && type != kTexgenValueImage) {
            call.hasWords = true;
            std::memcpy(call.words, value, sizeof(call.words));
        }
        {
            MutexLock lock(s_active->m_lock);
            s_active->m_calls.push_back(call);
        }
        return package == nullptr ? kTexgenInvalidPackage : kTexgenSuccess;
    }
    static int32_t getOutputInfo(TexgenPackage* package, uint32_t index, TexgenOutputInfo* out) {
        if (package == nullptr) {
            return kTexgenInvalidPackage;
        }
        PackageState* state = stateOf(package);
        if (index >= state->outputUids.size()) {
            return kTexgenIndexOutOfRange;
        }
        *out = TexgenOutputInfo{};
        out->id = state->outputUids[index];
        out->width = kImageSide;
        out->height = kImageSide;
        // The count test keeps operator[] from inserting an entry for an undelivered uid, which
        // would make fetchOutput answer "not ready" instead of "unknown id".
        out->state = state->state.count(out->id) != 0 ? state->state[out->id] : 0;
        return kTexgenSuccess;
    }
    static int32_t queueRender(TexgenPackage* package, uint32_t flags, const uint32_t* outputs,
                               uint32_t count, uint32_t) {
        s_active->record("queueRender", package, flags, count);
        if (package == nullptr) {
            return kTexgenInvalidPackage;
        }
        if (count == 0) {
            return kTexgenEmptyOutputList;
        }
        // Uids are not checked against the package here, and duplicates are kept, so a uid queued
        // twice is announced twice by the next run.
        for (uint32_t i = 0; i < count; ++i) {
            stateOf(package)->requested.push_back(outputs[i]);
        }
        return kTexgenSuccess;
    }
    // Only records the call: uids already queued stay in requested, and a later run still delivers
    // them.
    static int32_t cancelRenders(TexgenPackage* package) {
        s_active->record("cancelRenders", package, 0, 0);
        return package == nullptr ? kTexgenInvalidPackage : kTexgenSuccess;
    }
    static int32_t run(TexgenPackage* package, uint32_t flags) {
        s_active->record("run", package, flags, 0);
        if (package == nullptr) {
            return kTexgenInvalidPackage;
        }
        TexgenPackage* held = s_active->m_heldPackage.load();
        if (held == nullptr || held == package) {
            s_active->m_runsWaiting.fetch_add(1);
            // Polls once a millisecond without holding m_lock, so other calls can still be
            // recorded while a run is held.
            while (!s_active->m_gateOpen.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            s_active->m_runsWaiting.fetch_sub(1);
        }
        PackageState* state = stateOf(package);
        std::vector<uint32_t> requested;
        // Taking the list first leaves requested empty, so a queueRender made from inside the
        // ready callback goes to the next run instead of changing the vector being walked.
        requested.swap(state->requested);
        auto ready = reinterpret_cast<TexgenOutputReadyCallback>(
            s_active->m_callbacks[kTexgenCallbackOutputReady].load());
        // With outputUids {7, 9} and requests {9, 7, 5}, the callback gets index 1, then index 0,
        // and 5 matches nothing and is dropped.
        for (uint32_t uid : requested) {
            for (uint32_t index = 0; index < state->outputUids.size(); ++index) {
                if (state->outputUids[index] == uid) {
                    // Marked ready before the callback, so the service may fetch the output from
                    // within it.
                    state->state[uid] = 1;
                    if (ready != nullptr) {
                        ready(package, index, 0);
                    }
                }
            }
        }
        return kTexgenSuccess;
    }
    static int32_t applySettings(TexgenPackage* package, uint32_t noWait, const TexgenSettings* now,
                                 const TexgenSettings*, uint32_t) {
        // The second recorded number is the first memory limit, or 0 when no settings are given.
        s_active->record("applySettings", package, noWait, now != nullptr ? now->memoryLimits[0] : 0);
        if (package == nullptr) {
            return kTexgenInvalidPackage;
        }
        if (now != nullptr) {
            MutexLock lock(s_active->m_lock);
            s_active->m_settings.push_back(*now);
        }
        return kTexgenSuccess;
    }
    static int32_t fetchOutput(TexgenPackage* package, uint32_t flags, uint32_t first, uint32_t count,
                               TexgenOutputData* out) {
        s_active->record("fetchOutput", package, flags, first);
        if (package == nullptr) {
            return kTexgenInvalidPackage;
        }
        if (out == nullptr || count != 1) {
            return kTexgenInvalidArgument;
        }
        PackageState* state = stateOf(package);
        // Here first is an output uid, not an index, and one output is served per call.
        if (state->state.count(first) == 0) {
            return kTexgenUnknownOutputId;
        }
        if (state->state[first] != 1) {
            return kTexgenOutputNotReady;
        }
        // A second fetch of the same uid now gets "not ready" until another run delivers it.
        state->state[first] = 2;
        auto allocate =
            reinterpret_cast<TexgenAllocateCallback>(s_active->m_callbacks[kTexgenCallbackAllocate].load());
        // 2 x 2 pixels of 4 bytes make 16 bytes; size_t{} widens the product.
        const size_t bytes = size_t{kImageSide} * kImageSide * 4;
        *out = TexgenOutputData{};
        out->pixels = allocate(bytes, 16);
        // Uid 0x0102 fills the image with 0x02, so uids that differ by a multiple of 256 give
        // equal pictures. The allocate callback must have returned a usable block.
        std::memset(out->pixels, imageByte(first), bytes);
        out->width = kImageSide;
        out->height = kImageSide;
        out->mipCount = 1;
        return kTexgenSuccess;
    }

    static inline ProceduralRuntimeDouble* s_active = nullptr;
    Mutex m_lock;
    std::vector<ProceduralRuntimeCall> m_calls;
    std::vector<TexgenSettings> m_settings;
    std::atomic<TexgenCallback> m_callbacks[kTexgenCallbackCount] = {};
    std::vector<std::unique_ptr<PackageState>> m_packages;
    std::atomic<bool> m_gateOpen{true};
    std::atomic<TexgenPackage*> m_heldPackage{nullptr};
    std::atomic<int32_t> m_runsWaiting{0};
    // Only its address is used, as a non-null instance handle.
    int m_instanceToken = 0;
};

} // namespace vireo
