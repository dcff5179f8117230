/*
 * One function-local map from text to id backs every call: lookup by text inserts on a miss, while
 * lookup by id scans the entries in turn.
 */
#include "gfx/shaders/compiler/ShaderTagRegistry.h"

#include "core/containers/TreeMap.h"
#include "gfx/shaders/ShaderKeywords.h"

namespace vireo {

namespace {

TreeMap<String, int32_t>& shaderTagTable() {
    static TreeMap<String, int32_t> table;
    return table;
}

} // namespace

int32_t getShaderTagId(const String& text) {
    TreeMap<String, int32_t>& table = shaderTagTable();
    const auto position = table.lower_bound(text);
    if (position != table.end() && position->first.view() == text.view()) {
        return position->second;
    }
    // The size before insertion is the next free id: with two texts stored, a third gets 2.
    // Entries leave only in a full clear, so ids stay dense.
    const auto id = static_cast<int32_t>(table.size());
    table.emplace_hint(position, text, id);
    return id;
}

int32_t getShaderTagId(const char* text) {
    return getShaderTagId(String(text != nullptr ? text : ""));
}

String getShaderTagName(int32_t id) {
    for (const auto& entry : shaderTagTable()) {
        if (entry.second == id) {
            return entry.first;
        }
    }
    return String(kUnknownShaderTagText);
}

void clearShaderTagRegistry() {
    shaderTagTable().clear();
    resetShaderKeywordRegistry();
}

} // namespace vireo
