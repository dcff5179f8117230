// The link's description stream: per graph added with a user value, where its nodes and inputs went.
#include "proctex/linker/LinkOutputBuilder.h"

#include <algorithm>

namespace vireo {
namespace {

constexpr uint32_t kDescriptionUsersCapped = 4095;

struct DescriptionInputCell {
    uint32_t slot = 0xFFFFFFFFu;
    LinkVector<uint32_t> values;
    uint32_t components = 0;
    uint32_t users = 0;
};

struct DescriptionTableEntry {
    LinkVector<uint32_t> nodes;
    LinkVector<DescriptionInputCell> inputs;
};

void descriptionPut(LinkBytes& out, uint32_t v) {
    uint8_t bytes[4];
    std::memcpy(bytes, &v, 4);
    out.insert(out.end(), bytes, bytes + 4);
}

} // namespace

bool LinkOutputBuilder::writeDescription(LinkBytes& output) {
    if (m_descriptions.empty()) {
        return false;
    }
    LinkVector<DescriptionTableEntry> table(m_descriptions.size());
    for (size_t r = 0; r < m_descriptions.size(); ++r) {
        table[r].nodes.assign(m_descriptions[r].nodeCount, 0xFFFFFFFFu);
        table[r].inputs.resize(m_descriptions[r].inputCount);
    }
    for (const auto& [id, input] : m_inputs) {
        if (input.descriptionIndex < 0 || static_cast<size_t>(input.descriptionIndex) >= table.size()) {
            continue;
        }
        LinkVector<DescriptionInputCell>& cells = table[static_cast<size_t>(input.descriptionIndex)].inputs;
        if (input.sequence >= cells.size()) {
            continue;
        }
        DescriptionInputCell& cell = cells[input.sequence];
        if ((input.flags & kInputAlias) != 0 || (input.flags & kInputFixed) == 0) {
            cell.slot = static_cast<uint32_t>(input.slot);
            continue;
        }
        uint32_t components = graphInputComponents(input.type);
        cell.values.assign(input.values, input.values + components);
        cell.components = components;
        cell.users = static_cast<uint32_t>(input.users.size());
        if (cell.users >= 1 && cell.users < kDescriptionUsersCapped) {
            cell.values.insert(cell.values.end(), input.users.begin(), input.users.end());
        }
    }
    for (const OutputNodeRecord& record : m_nodes) {
        if (record.descriptionIndex < 0 || record.finalIndex == 0xFFFFFFFFu) {
            continue;
        }
        LinkVector<uint32_t>& nodes = table[static_cast<size_t>(record.descriptionIndex)].nodes;
        if (record.localIndex < nodes.size()) {
            nodes[record.localIndex] = record.finalIndex;
        }
    }
    LinkVector<uint32_t> order(m_descriptions.size());
    for (uint32_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    auto key = [&](uint32_t i) {
        const DescriptionEntry& d = m_descriptions[i];
        return std::make_tuple(d.packageValue, d.graphIndex, d.variantIndex, d.userValue);
    };
    std::stable_sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) { return key(x) < key(y); });
    descriptionPut(output, static_cast<uint32_t>(m_descriptions.size()));
    for (uint32_t i : order) {
        const DescriptionEntry& d = m_descriptions[i];
        for (uint32_t v :
             {d.packageValue, d.graphIndex, d.variantIndex, d.userValue, d.nodeCount, d.inputCount}) {
            descriptionPut(output, v);
        }
        for (uint32_t n : table[i].nodes) {
            descriptionPut(output, n);
        }
        uint32_t valueWords = 0;
        for (const DescriptionInputCell& cell : table[i].inputs) {
            descriptionPut(output, (cell.slot & 0xFFFFu) | (cell.components << 16) |
                                       (std::min(cell.users, kDescriptionUsersCapped) << 20));
            valueWords += static_cast<uint32_t>(cell.values.size());
        }
        descriptionPut(output, valueWords);
        for (const DescriptionInputCell& cell : table[i].inputs) {
            for (uint32_t v : cell.values) {
                descriptionPut(output, v);
            }
        }
    }
    return true;
}

} // namespace vireo
