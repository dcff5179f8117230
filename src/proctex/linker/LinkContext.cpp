// Adding packages to a link with id reconciliation, and the selection, packed outputs and fixed values.
#include "proctex/linker/LinkContext.h"

#include "proctex/linker/LinkOutputBuilder.h"

#include <iterator>

namespace vireo {

struct LinkContext::IdUndo {
    LinkVector<uint32_t> outputs;
    LinkVector<uint32_t> inputs;
    LinkVector<uint32_t> aliases;
};

namespace {

constexpr int32_t kRenameOutput = 0;
constexpr int32_t kRenameInput = 1;
constexpr uint32_t kAliasSharedA = 1u;
constexpr uint32_t kAliasSharedB = 2u;

} // namespace

LinkContext::LinkContext(int32_t platform, const LinkerOptions* options, LinkRenameSink* job) {
    m_environment.platform = platform;
    m_environment.options = options;
    m_environment.job = job;
}

bool LinkContext::addPackageData(const uint8_t* bytes, uint32_t length, int32_t userValue) {
    size_t before = m_graphs.size();
    bool read = readPackageGraphs(m_environment, bytes, length, userValue, m_graphs);
    uint32_t aliasFlags = m_environment.option(kLinkerOptionAliasFlags) & 0xFFu;
    IdUndo undo;
    for (auto it = std::next(m_graphs.begin(), static_cast<ptrdiff_t>(before)); it != m_graphs.end(); ++it) {
        if (!reconcileOutputs(*it, undo) || !reconcileInputs(*it, aliasFlags, undo)) {
            m_environment.report(kLinkLevelError, kLinkMessageNoIdLeft,
                                 "package refused: no id is left above the largest id in use");
            undoPackage(undo, before);
            return false;
        }
    }
    return read;
}

bool LinkContext::reconcileOutputs(PackageGraph& graph, IdUndo& undo) {
    for (uint32_t& id : graph.interface.outputs) {
        if (m_outputIds.insert(id).second) {
            undo.outputs.push_back(id);
            continue;
        }
        // Adding 1 to the largest id would wrap to 0, which means "no output".
        if (*m_outputIds.rbegin() == 0xFFFFFFFFu) {
            return false;
        }
        uint32_t newId = newOutputId();
        if (m_environment.job == nullptr || !m_environment.job->forwardRename(kRenameOutput, id, newId)) {
            m_environment.report(kLinkLevelInfo, kLinkMessageOutputRenamed,
                                 "output id collided and was renumbered");
        }
        id = newId;
        m_outputIds.insert(newId);
        undo.outputs.push_back(newId);
    }
    return true;
}

bool LinkContext::reconcileInputs(PackageGraph& graph, uint32_t aliasFlags, IdUndo& undo) {
    for (GraphInput& input : graph.interface.inputs) {
        uint32_t oldId = input.id;
        if (m_inputIds.insert(oldId).second) {
            undo.inputs.push_back(oldId);
            continue;
        }
        if (*m_inputIds.rbegin() == 0xFFFFFFFFu) {
            return false;
        }
        uint32_t newId = *m_inputIds.rbegin() + 1u;
        bool alias = (oldId == kSharedInputA && (aliasFlags & kAliasSharedA) != 0) ||
                     (oldId == kSharedInputB && (aliasFlags & kAliasSharedB) != 0);
        if (alias) {
            m_aliases[newId] = oldId;
            m_fixedIds.insert(newId);
            undo.aliases.push_back(newId);
        } else if (m_environment.job == nullptr ||
                   !m_environment.job->forwardRename(kRenameInput, oldId, newId)) {
            m_environment.report(kLinkLevelWarning, kLinkMessageInputRenamed,
                                 "input id collided and was renumbered");
        }
        graph.interface.inputRenames.emplace(oldId, newId);
        input.id = newId;
        m_inputIds.insert(newId);
        undo.inputs.push_back(newId);
    }
    return true;
}

void LinkContext::undoPackage(const IdUndo& undo, size_t graphCount) {
    for (uint32_t id : undo.outputs) {
        m_outputIds.erase(id);
    }
    for (uint32_t id : undo.inputs) {
        m_inputIds.erase(id);
    }
    for (uint32_t id : undo.aliases) {
        m_aliases.erase(id);
        m_fixedIds.erase(id);
    }
    resizeGraphList(graphCount);
}

void LinkContext::resizeGraphList(size_t count) {
    m_graphs.resize(count);
}

bool LinkContext::selectOutput(bool on, uint32_t id) {
    if (!on && id == 0) {
        m_selectionMode = true;
        m_selection.clear();
        return true;
    }
    if (on == m_selectionMode) {
        for (const PackageGraph& graph : m_graphs) {
            for (uint32_t output : graph.interface.outputs) {
                if (output == id) {
                    m_selection.insert(id);
                    return true;
                }
            }
        }
        return false;
    }
    return m_selection.erase(id) != 0;
}

bool LinkContext::addPackedOutput(uint32_t* outId, const PackedOutputDesc& desc) {
    uint32_t sources = desc.channelFlag == 0 ? 1u : 0u;
    if (desc.channelFlag == 0 || desc.formatHigh < 0 || desc.formatLow < 0) {
        if (m_outputIds.count(desc.referenceOutputId) == 0) {
            return false;
        }
    }
    if (desc.channelFlag != 0) {
        for (const ChannelSource& channel : desc.channels) {
            if (channel.sourceOutputId == 0) {
                continue;
            }
            if (m_outputIds.count(channel.sourceOutputId) == 0) {
                return false;
            }
            ++sources;
        }
    }
    if (sources == 0) {
        return false;
    }
    if (!m_outputIds.empty() && *m_outputIds.rbegin() == 0xFFFFFFFFu) {
        return false;
    }
    uint32_t newId = newOutputId();
    PackedOutputRecord record;
    record.newId = newId;
    record.desc = desc;
    if (desc.channelFlag == 0) {
        for (int32_t i = 0; i < 4; ++i) {
            record.desc.channels[i].sourceOutputId = desc.referenceOutputId;
            record.desc.channels[i].sourceChannel = i;
        }
        record.desc.rangesGiven = 0;
    }
    m_packedOutputs[newId] = record;
    *outId = newId;
    m_outputIds.insert(newId);
    return true;
}

int32_t LinkContext::setInputValue(uint32_t id, const void* value) {
    if (m_fixedIds.count(id) != 0) {
        return kLinkContextInputFixed;
    }
    const GraphInput* found = nullptr;
    for (const PackageGraph& graph : m_graphs) {
        for (const GraphInput& input : graph.interface.inputs) {
            if (input.id == id) {
                found = &input;
                break;
            }
        }
        if (found != nullptr) {
            break;
        }
    }
    if (found == nullptr) {
        return kLinkContextFailed;
    }
    if (!graphInputSettable(found->type)) {
        return kLinkContextInputNotSettable;
    }
    storeInputValue(id, value);
    for (auto it = m_aliases.begin(); it != m_aliases.end();) {
        if (it->second == id) {
            storeInputValue(it->first, value);
            it = m_aliases.erase(it);
        } else {
            ++it;
        }
    }
    return kLinkContextOk;
}

void LinkContext::storeInputValue(uint32_t id, const void* value) {
    if (m_fixedValues.count(id) == 0) {
        FixedInputValue record;
        if (value == nullptr) {
            record.absent = 1;
        } else {
            std::memcpy(record.words, value, sizeof(record.words));
        }
        m_fixedValues.emplace(id, record);
    }
    m_fixedIds.insert(id);
}

bool LinkContext::emit(LinkBytes& result, LinkBytes& description) {
    {
        LinkOutputBuilder builder(m_environment, m_fixedValues);
        // Each graph is destroyed right after it was handed on; its document goes with its last graph.
        while (!m_graphs.empty()) {
            builder.addGraph(m_graphs.front(), 0);
            m_graphs.pop_front();
        }
        resizeGraphList(0);
        builder.filterOutputs(m_selectionMode, m_selection);
        for (const auto& [id, record] : m_packedOutputs) {
            builder.addChannelOutput(record);
        }
        for (const auto& [alias, target] : m_aliases) {
            builder.aliasInput(target, alias);
        }
        builder.writeImage(result);
        builder.writeDescription(description);
        m_selectionMode = false;
        m_packedOutputs.clear();
        m_selection.clear();
        m_aliases.clear();
        m_fixedIds.clear();
        m_inputIds.clear();
        m_outputIds.clear();
    }
    return true;
}

} // namespace vireo
