// libFuzzer entry point for the remote debugger link's command input: the input is what a tool sends,
// delivered to RemoteDebuggerConnection::processInput through the link's buffered input part in pieces of
// a size taken from the first byte, and processInput is called until everything was delivered. Every
// value stored ('+' then its value and, when not 0, a position; ',' then a position) must come from
// complete bytes of the input; a value cut by the end of the input must make processInput fail; nothing
// may be read outside the input, and processInput must return (the source never waits). A command is
// stored only whole: a request whose position is cut stores neither. The tool goes
// once it has sent its last byte: the link takes a command only whole and waits for the rest of one while
// the tool is there, so only a tool that has gone makes a cut value a failure. The seeds are well-formed
// command runs and one cut position.
#include "FuzzSupport.h"

#include "physics-sdk/foundation/debugger/RemoteDebuggerConnection.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vireo {

using namespace physicssdk;
namespace {

// A tool whose bytes come from the fuzz input, a piece at a time; it goes with its last piece, so nothing
// more ever arrives after them.
class FuzzDebuggerInput final : public DebuggerInput {
public:
    FuzzDebuggerInput(const uint8_t* data, size_t size, uint32_t piece)
        : m_bytes(data, data + size), m_piece(piece), m_connected(size != 0) {}
    bool isConnected() const override { return m_connected; }
    bool exhausted() const { return m_at == m_bytes.size(); }

protected:
    int32_t receive(void* destination, uint32_t maximum, int32_t) override {
        const size_t n = std::min<size_t>({maximum, m_piece, m_bytes.size() - m_at});
        if (n != 0) {
            std::memcpy(destination, m_bytes.data() + m_at, n);
            m_at += n;
        }
        m_connected = m_at != m_bytes.size();
        return static_cast<int32_t>(n);
    }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_at = 0;
    uint32_t m_piece;
    bool m_connected;
};

class FuzzDebuggerOutput final : public DebuggerOutput {
public:
    bool isConnected() const override { return true; }
    uint32_t write(const void*, uint32_t bytes) override {
        written += bytes;
        return bytes;
    }
    bool flush() override { return true; }
    size_t written = 0;
};

void debuggerInputFuzzWriteSeeds(FuzzSeeds& seeds) {
    const uint32_t value = 7;
    const float position[3] = {1.0f, 2.0f, 3.0f};
    std::vector<uint8_t> run{16, '+'};
    run.insert(run.end(), reinterpret_cast<const uint8_t*>(&value),
               reinterpret_cast<const uint8_t*>(&value) + 4);
    run.insert(run.end(), reinterpret_cast<const uint8_t*>(position),
               reinterpret_cast<const uint8_t*>(position) + 12);
    run.push_back(',');
    run.insert(run.end(), reinterpret_cast<const uint8_t*>(position),
               reinterpret_cast<const uint8_t*>(position) + 12);
    run.push_back('*');
    seeds.add("request-position-ping", run.data(), run.size());
    const uint8_t zeroRequest[] = {1, '+', 0, 0, 0, 0, 'q', ','};
    seeds.add("zero-request-cut-position", zeroRequest, sizeof(zeroRequest));
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::debuggerInputFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 1 || size > (1u << 16)) {
        return 0;
    }
    const uint32_t piece = 1 + data[0] % 64;
    FuzzDebuggerInput input(data + 1, size - 1, piece);
    FuzzDebuggerOutput output;
    RemoteDebuggerConnection link;
    link.attachStreams(&input, &output);
    bool failed = false;
    // Each call reads what is pending; the source delivers at least one byte per call until it is empty.
    for (size_t calls = 0; calls <= size && !failed; ++calls) {
        failed = !link.processInput();
        if (input.exhausted() && input.available() == 0) {
            break;
        }
    }
    // The model: walk the same bytes and find where the stored values must come from.
    uint32_t request = 0;
    float position[3] = {0.0f, 0.0f, 0.0f};
    bool cut = false;
    for (size_t at = 1; at < size && !cut;) {
        const uint8_t command = data[at++];
        const auto readFloats = [&](float* out) {
            if (size - at < 12) {
                cut = true;
                return;
            }
            std::memcpy(out, data + at, 12);
            at += 12;
        };
        if (command == '+') {
            if (size - at < 4) {
                cut = true;
                break;
            }
            uint32_t value = 0;
            std::memcpy(&value, data + at, 4);
            at += 4;
            // A request with its position is one command: stored only when the position is whole too.
            if (value != 0) {
                readFloats(position);
            }
            if (!cut) {
                request = value;
            }
        } else if (command == ',') {
            readFloats(position);
        }
    }
    if (cut != failed || link.getLastRequestValue() != request ||
        std::memcmp(&link.getLastPosition(), position, 12) != 0) {
        __builtin_trap();
    }
    return 0;
}
