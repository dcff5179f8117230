/*
 * Owns a set of separately allocated pair lists. The array holds pointers, so a list keeps its
 * address while others come and go. Destroying a list leaves its slot in the array, so callers
 * must drop that slot or the whole array straight afterwards.
 */
#include "physics-sdk/objects/SceneArrays.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"

#include <new>

namespace vireo::physicssdk {

ScenePairList* ScenePairListSet::add() {
    auto* list = sdkNew<ScenePairList>(kPhysicsTagScenePairList);
    if (list == nullptr) {
        return nullptr;
    }
    if (!m_lists.pushBack(list)) {
        sdkDelete(list);
        return nullptr;
    }
    return list;
}

void ScenePairListSet::destroyAt(uint32_t index) {
    ScenePairList* list = m_lists[index];
    sdkDelete(list);
}

void ScenePairListSet::remove(ScenePairList* list) {
    for (uint32_t i = 0; i < m_lists.size(); ++i) {
        if (m_lists[i] == list) {
            destroyAt(i);
            // The slot still holds the deleted pointer until this swap. Indices are not stable:
            // removing index 0 of three moves the list at 2 to 0.
            m_lists.removeSwapAt(i);
            return;
        }
    }
}

void ScenePairListSet::popBack() {
    if (!m_lists.empty()) {
        destroyAt(m_lists.size() - 1);
        m_lists.popBack();
    }
}

void ScenePairListSet::destroyAll() {
    for (uint32_t i = 0; i < m_lists.size(); ++i) {
        destroyAt(i);
    }
    m_lists.release();
}

uint32_t ScenePairListSet::broadcast(const ScenePair& pair) {
    for (uint32_t i = 0; i < m_lists.size(); ++i) {
        m_lists[i]->pushBack(pair);
    }
    return m_lists.size();
}

} // namespace vireo::physicssdk
