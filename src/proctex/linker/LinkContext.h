#pragma once
// The state of one link: the graphs read so far, the messages, every output and input id in use, the
// output selection, the packed outputs, the fixed input values and the aliases of shared inputs. Adding a
// package makes its output and input ids unique across the link: the first graph that uses an id keeps
// it, later ones are renumbered above the largest id in use and the caller is told through the job (or a
// message when it has no rename callback). A second declaration of a shared input becomes an alias of the
// first instead. When no id is left above the largest in use the package is refused (message 2003) and
// everything it added is taken back.

#include "proctex/linker/LinkerTypes.h"
#include "proctex/linker/PackageGraph.h"

namespace vireo {

struct ChannelSource {
    uint32_t sourceOutputId = 0; // 0: the channel has no source
    int32_t sourceChannel = 0;
    float low = 0.0f;
    float high = 0.0f;
};

// A packed output as the caller describes it; the last two fields are the 68-byte channel block.
struct PackedOutputDesc {
    int32_t formatHigh = -1; // negative: the reference output's
    int32_t formatLow = -1;  // negative: the reference output's
    int32_t conversionMode = 0;
    int32_t width = -1;
    int32_t height = -1;
    int32_t channelFlag = 0; // 0: channels 0-3 of the reference output, in order
    uint32_t referenceOutputId = 0;
    ChannelSource channels[4];
    uint32_t rangesGiven = 0;
};
static_assert(sizeof(ChannelSource) * 4 + sizeof(uint32_t) == 68, "the channel block is 68 bytes");

struct PackedOutputRecord {
    uint32_t newId = 0;
    PackedOutputDesc desc;
};

struct FixedInputValue {
    uint8_t absent = 0; // 1: fixed without a value
    uint32_t words[4] = {0, 0, 0, 0};
};

using FixedInputValues = LinkMap<uint32_t, FixedInputValue>;

// Result codes of setInputValue (the interface's codes).
inline constexpr int32_t kLinkContextOk = 0;
inline constexpr int32_t kLinkContextFailed = 12;
inline constexpr int32_t kLinkContextInputFixed = 19;
inline constexpr int32_t kLinkContextInputNotSettable = 21;

class LinkContext {
public:
    LinkContext(int32_t platform, const LinkerOptions* options, LinkRenameSink* job);

    // True when the package was read; its ids are then unique across the link.
    bool addPackageData(const uint8_t* bytes, uint32_t length, int32_t userValue);
    uint32_t newOutputId() const { return m_outputIds.empty() ? 1u : *m_outputIds.rbegin() + 1u; }

    bool selectOutput(bool on, uint32_t id);
    bool addPackedOutput(uint32_t* outId, const PackedOutputDesc& desc);
    int32_t setInputValue(uint32_t id, const void* value);
    void storeInputValue(uint32_t id, const void* value);

    // Hands everything to the output builder, which writes the image into result and the description
    // stream into description; afterwards only the messages and the fixed values are left.
    bool emit(LinkBytes& result, LinkBytes& description);

    void resizeGraphList(size_t count);

    LinkEnvironment& environment() { return m_environment; }
    const LinkVector<LinkMessage>& messages() const { return m_environment.messages; }
    const PackageGraphList& graphs() const { return m_graphs; }
    bool selectionMode() const { return m_selectionMode; }
    const LinkSet<uint32_t>& selection() const { return m_selection; }
    const LinkMap<uint32_t, uint32_t>& aliases() const { return m_aliases; }
    const FixedInputValues& fixedValues() const { return m_fixedValues; }
    const LinkSet<uint32_t>& fixedIds() const { return m_fixedIds; }
    const LinkSet<uint32_t>& outputIds() const { return m_outputIds; }
    const LinkSet<uint32_t>& inputIds() const { return m_inputIds; }
    const LinkMap<uint32_t, PackedOutputRecord>& packedOutputs() const { return m_packedOutputs; }

private:
    struct IdUndo;
    bool reconcileOutputs(PackageGraph& graph, IdUndo& undo);
    bool reconcileInputs(PackageGraph& graph, uint32_t aliasFlags, IdUndo& undo);
    void undoPackage(const IdUndo& undo, size_t graphCount);

    PackageGraphList m_graphs;
    LinkEnvironment m_environment;
    LinkMap<uint32_t, PackedOutputRecord> m_packedOutputs;
    bool m_selectionMode = false;
    LinkSet<uint32_t> m_selection;
    LinkMap<uint32_t, uint32_t> m_aliases;
    FixedInputValues m_fixedValues;
    LinkSet<uint32_t> m_fixedIds;
    LinkSet<uint32_t> m_outputIds;
    LinkSet<uint32_t> m_inputIds;
};

} // namespace vireo
