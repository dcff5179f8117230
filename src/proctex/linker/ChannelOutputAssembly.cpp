// Packed outputs: a chain of channel shuffle nodes, an optional levels node and an optional conversion
// node behind the outputs whose channels they take, and the new output entry.
#include "proctex/linker/LinkOutputBuilder.h"
#include "proctex/linker/NodeRecordTranslator.h"

#include <algorithm>

namespace vireo {
namespace {

// Assembles one new output whose four channels are taken from nodes already in m_nodes.
// addChannelOutput gathers the sources into ChannelSources, then appends shuffle nodes, a levels
// node when a channel has no source or a range other than 0 to 1, and a conversion node when a
// size or conversion mode is given. The index current links them: each new node reads the one
// before it and then becomes current. The last node is entered in m_outputs under the new id. Size
// and mode bits come from the first source found.
constexpr uint8_t kShuffleOpcode = 7;
constexpr uint8_t kLevelsOpcode = 0x1F;
// The conversion node is a colour transform (stored opcode 5, written as the runtime's kind of it) whose
// matrix form is the log2 scales of bytes 6 and 7, both 0, and which has no offset: it hands its input on at
// the node's size. Byte 3 bit 0 says that the size program's reference follows the input.
constexpr uint8_t kConversionOpcode = 5;
// These two flags tell which optional groups of four floats follow low and high in a levels
// record.
constexpr uint8_t kLevelsRangeFill = 0x08;
constexpr uint8_t kLevelsConstants = 0x02;
constexpr uint32_t kNoLocalIndex = 0xFFFFFFFFu;

// Smallest m with 2^m >= v, held at 15 so that it fits a nibble of the size byte: 5 gives 3, 256
// gives 8, and 1, 0 or a negative value gives 0.
uint32_t channelCeilLog2(int32_t v) {
    uint32_t m = 0;
    while (m < 15 && (1ll << m) < v) {
        ++m;
    }
    return m;
}

// present means that the channel's output was found, shuffled that its pixels are needed as well.
// inputs holds each needed node once, so channels taken from the same node share one shuffle.
struct ChannelSources {
    uint32_t node[4] = {0, 0, 0, 0};
    bool present[4] = {false, false, false, false};
    bool shuffled[4] = {false, false, false, false};
    uint32_t channel[4] = {0, 0, 0, 0};
    bool any = false;
    uint32_t first = 0;
    LinkSet<uint32_t> inputs;
    bool levels = false;
};

} // namespace

// Sources are looked up by id, so their outputs must already be entered. If linking was abandoned
// or no channel has a source, it returns without adding a node or an entry for the new id.
void LinkOutputBuilder::addChannelOutput(const PackedOutputRecord& packed) {
    if (m_environment.abandoned) {
        return;
    }
    const PackedOutputDesc& desc = packed.desc;
    bool ranges = desc.rangesGiven != 0;
    ChannelSources sources;
    for (int ch = 0; ch < 4; ++ch) {
        const ChannelSource& channel = desc.channels[ch];
        sources.channel[ch] = std::min(static_cast<uint32_t>(channel.sourceChannel), 3u);
        // A source id without an output entry counts as no source.
        auto output = channel.sourceOutputId != 0 ? m_outputs.find(channel.sourceOutputId) : m_outputs.end();
        if (output == m_outputs.end() || output->second.node >= m_nodes.size()) {
            sources.levels = true;
            continue;
        }
        sources.present[ch] = true;
        sources.node[ch] = output->second.node;
        if (!sources.any) {
            sources.any = true;
            sources.first = output->second.node;
        }
        // A range with low equal to high makes the channel a constant, which the levels node
        // carries, so its node need not be shuffled in. It may still be sources.first and supply
        // the size.
        if (!(ranges && channel.low == channel.high)) {
            sources.inputs.insert(output->second.node);
            sources.shuffled[ch] = true;
        }
        if (ranges && (channel.low != 0.0f || channel.high != 1.0f)) {
            sources.levels = true;
        }
    }
    if (!sources.any) {
        return;
    }
    // A copy, not a reference: addNode appends to m_nodes, which can move the records.
    const OutputNodeRecord firstRecord = m_nodes[sources.first];
    uint32_t word = firstRecord.nodeWord;
    uint32_t s = (word >> 16) & 1u;
    uint32_t e = (word >> 20) & 3u;
    // The nibbles change places: 7 in bits 12-15 and 8 in bits 8-11 of the word give 0x87, the
    // same order as the size byte built from an explicit width and height below.
    uint8_t sizeByte = static_cast<uint8_t>(((word >> 12) & 0xFu) | (((word >> 8) & 0xFu) << 4));
    uint8_t mode = static_cast<uint8_t>(((s << 2) | e) << 2);
    auto addNode = [&](uint32_t bytes, ImageChunk* second) -> uint32_t {
        uint32_t index = static_cast<uint32_t>(m_nodes.size());
        OutputNodeRecord& record = m_nodes.emplace_back();
        record.nodeWord = word;
        record.recordChunk = &m_pool.newChunk();
        record.secondChunk = second;
        record.finalIndex = index;
        record.localIndex = kNoLocalIndex;
        record.descriptionIndex = -1;
        (void)bytes;
        return index;
    };
    // The record is looked up by index again here because addNode may have moved it. The byte
    // count is the largest size of the record, with its optional parts.
    auto writeNode = [&](uint32_t index, uint32_t bytes, auto&& body) {
        ChunkWriter writer;
        writer.open(*m_nodes[index].recordChunk, m_arena);
        writer.reserve(bytes);
        body(writer, m_nodes[index]);
        writer.close();
    };

    uint32_t current = sources.first;
    sources.inputs.erase(sources.first);
    // With a single source node both inputs of the shuffle are that node, so the loop still runs
    // once and reorders the channels.
    uint32_t second = sources.inputs.empty() ? sources.first : *sources.inputs.begin();
    bool currentIsShuffle = false;
    for (;;) {
        uint32_t index = addNode(20, s != 0 ? firstRecord.secondChunk : nullptr);
        uint8_t selectors[4];
        for (int ch = 0; ch < 4; ++ch) {
            // Selectors 0-3 pick from current, 4-7 from second. For red, green, blue and alpha
            // from A0, B1, C2 and A3, with B taken before C, the first pass writes 0, 5, 2, 3 and
            // the second 0, 1, 6, 3. The 2 of the first pass is only a placeholder until C
            // arrives.
            if (sources.shuffled[ch] && sources.node[ch] == second) {
                selectors[ch] = static_cast<uint8_t>(sources.channel[ch] + 4);
            } else {
                // Once current is a shuffle, its channels are already in their final places and
                // must pass straight through; the source's channel number would pick the wrong
                // one.
                selectors[ch] = static_cast<uint8_t>(currentIsShuffle ? ch : sources.channel[ch]);
            }
        }
        writeNode(index, 20, [&](ChunkWriter& w, OutputNodeRecord& record) {
            for (uint8_t byte : {runtimeNodeKind(kShuffleOpcode), sizeByte, mode, uint8_t{0}}) {
                w.writeU8(byte);
            }
            w.writeBytes(selectors, 4);
            w.writeReference32(kRelocNodeIndex, current, 0);
            w.writeReference32(kRelocNodeIndex, second, 0);
            if (s != 0) {
                w.writeChunkReference(record.secondChunk);
            }
            // Both indices lie below the new node's own, an order on which
            // ChunkDeduplicator::mergeNodeTable relies.
            record.dependencies = {current, second};
        });
        sources.inputs.erase(second);
        current = index;
        currentIsShuffle = true;
        if (sources.inputs.empty()) {
            break;
        }
        second = *sources.inputs.begin();
    }

    if (sources.levels) {
        float low[4] = {0, 0, 0, 0};
        float high[4] = {1, 1, 1, 1};
        float fill[4] = {0, 0, 0, 0};
        float constant[4] = {1, 1, 1, 1};
        uint8_t flags = 0;
        for (int ch = 0; ch < 4; ++ch) {
            const ChannelSource& channel = desc.channels[ch];
            if (!sources.present[ch]) {
                // With fill left at 0, both ends of a channel without a source are 0.
                constant[ch] = 0;
                flags |= kLevelsConstants;
                continue;
            }
            if (!ranges) {
                continue;
            }
            // A constant channel gets its value in both fill and constant. Each flag is raised
            // only if the value differs from that group's default: 0.5 raises both, 0 only
            // kLevelsConstants, 1 only kLevelsRangeFill.
            if (channel.low == channel.high) {
                constant[ch] = fill[ch] = channel.low;
                flags |= channel.low != 1.0f ? kLevelsConstants : 0;
                flags |= channel.low != 0.0f ? kLevelsRangeFill : 0;
            }
            // An inverted range is stored in ascending order with fill and constant exchanged: low
            // 0.8 and high 0.2 become 0.2 and 0.8 with fill 1 and constant 0.
            if (channel.high < channel.low) {
                low[ch] = channel.high;
                high[ch] = channel.low;
                fill[ch] = 1;
                constant[ch] = 0;
                flags |= kLevelsConstants | kLevelsRangeFill;
            } else {
                low[ch] = channel.low;
                high[ch] = channel.high;
            }
        }
        uint32_t index = addNode(76, s != 0 ? firstRecord.secondChunk : nullptr);
        writeNode(index, 76, [&](ChunkWriter& w, OutputNodeRecord& record) {
            for (uint8_t byte : {runtimeNodeKind(kLevelsOpcode), sizeByte, mode, flags}) {
                w.writeU8(byte);
            }
            w.writeReference32(kRelocNodeIndex, current, 0);
            if (s != 0) {
                w.writeChunkReference(record.secondChunk);
            }
            auto four = [&](const float* v) {
                for (int k = 0; k < 4; ++k) {
                    w.writeFloat(v[k]);
                }
            };
            four(low);
            four(high);
            if ((flags & kLevelsRangeFill) != 0) {
                four(fill);
            }
            if ((flags & kLevelsConstants) != 0) {
                four(constant);
            }
            record.dependencies = {current};
        });
        current = index;
    }

    // The width alone decides whether a size was given; a height below 1 then counts as log2 0.
    bool sized = desc.width >= 1;
    if (desc.conversionMode != 0 || sized) {
        uint8_t size =
            sized ? static_cast<uint8_t>(channelCeilLog2(desc.width) << 4 | channelCeilLog2(desc.height))
                  : sizeByte;
        // An explicit size replaces the size program, so the second chunk is neither kept nor
        // referenced and the output is not marked kOutputSizeNotFixed.
        const uint32_t sizeProgram = (s != 0 && !sized) ? 1u : 0u;
        uint32_t index = addNode(16, sizeProgram != 0 ? firstRecord.secondChunk : nullptr);
        writeNode(index, 16, [&](ChunkWriter& w, OutputNodeRecord& record) {
            const uint8_t flags = static_cast<uint8_t>(e << 3 | 6);
            // Conversion mode 1 gives 0x14, or 0x15 when the size program's reference follows.
            const uint8_t form = static_cast<uint8_t>(((desc.conversionMode & 0xFF) | 4) << 2 | sizeProgram);
            for (uint8_t byte : {runtimeNodeKind(kConversionOpcode), size, flags, form}) {
                w.writeU8(byte);
            }
            for (int zero = 0; zero < 4; ++zero) {
                w.writeU8(0);
            }
            w.writeReference32(kRelocNodeIndex, current, 0);
            if (sizeProgram != 0) {
                w.writeChunkReference(record.secondChunk);
            }
            record.dependencies = {current};
        });
        current = index;
    }

    auto reference = m_outputs.find(desc.referenceOutputId);
    uint32_t referenceFormat = reference != m_outputs.end() ? reference->second.format : 0u;
    // Each half of the format is chosen separately, a negative value taking that nibble from the
    // reference output, or 0 if there is none. High 2 and low 1 give 0x21.
    uint32_t format =
        desc.formatHigh >= 0 ? static_cast<uint32_t>(desc.formatHigh) << 4 : referenceFormat & ~0xFu;
    format |=
        desc.formatLow >= 0 ? std::min(static_cast<uint32_t>(desc.formatLow), 15u) : referenceFormat & 0xFu;
    uint32_t flags = kOutputExported | ((s != 0 && !sized) ? kOutputSizeNotFixed : 0u);
    m_outputs.emplace(packed.newId, OutputEntry{format, current, packed.newId, flags});
}

} // namespace vireo
