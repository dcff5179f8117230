// The agents that cross off-mesh links, recorded before carving or link maintenance rebuilds links and
// tiles, and bound to the rebuilt links afterwards, so that a crossing agent keeps crossing.
#include "navigation/crowd/NavCrowd.h"

namespace vireo {

namespace {

NavLinkRefResolver g_navLinkRefResolver = nullptr;

} // namespace

void setNavLinkRefResolver(NavLinkRefResolver resolver) {
    g_navLinkRefResolver = resolver;
}

void NavMesh::captureAgentLinkRefs(const NavCrowd& crowd,
                                   DynamicArray<NavAgentLinkRecord>& outRecords) const {
    for (int32_t slot = 0; slot < crowd.agentCapacity(); ++slot) {
        const NavPolygonRef link = crowd.getOffMeshTraversal(slot)->linkRef;
        if (crowd.getAgent(slot)->active == 0 || link == 0) {
            continue;
        }
        const int32_t index = offMeshLinkIndexOfRef(link);
        uint32_t user = 0;
        if (index == -1 && (navFailed(linkUserValue(link, user)) || user == 0)) {
            continue;
        }
        outRecords.push_back(
            NavAgentLinkRecord{slot, static_cast<int32_t>(tileIndexOfRef(link)), index, user});
    }
}

void NavMesh::restoreAgentLinkRefs(const DynamicArray<NavAgentLinkRecord>& records, NavCrowd& crowd) const {
    for (const NavAgentLinkRecord& record : records) {
        if (record.agentIndex < 0 || record.agentIndex >= crowd.agentCapacity()) {
            continue;
        }
        NavPolygonRef ref = 0;
        if (record.userValue != 0 && g_navLinkRefResolver != nullptr) {
            ref = g_navLinkRefResolver(record.userValue);
        }
        if (ref == 0) {
            ref = refOfOffMeshLink(record.tileIndex, record.linkIndex);
        }
        if (ref != 0) {
            crowd.getOffMeshTraversal(record.agentIndex)->linkRef = ref;
        }
    }
}

} // namespace vireo
