// Destination requests and the path search queue: requests wait for one of 8 search slots, the slots'
// searches share an iteration budget per update, and finished searches become the agents' corridors. A
// target that moves a little is dragged over the mesh instead of being searched again.
#include "navigation/crowd/NavCrowd.h"

#include <cstring>

namespace vireo {

namespace {

// Upper limit on the polygons one target slide reports in startRequestedSearches; it sizes the
// local visited array there.
constexpr int kNavRequestSlideVisited = 16;
// Updates a finished result waits to be fetched before its slot is freed.
constexpr int32_t kNavQueueKeepAlive = 2;

} // namespace

// ---- the queue ----

bool NavPathSearchQueue::init(int32_t maxPathCount, int32_t searchNodes, const NavMesh* mesh) {
    // Starting with release makes a repeated init legal: the old search object, path buffers and
    // records go first. It also means the members must already hold values that release can handle
    // before the first call.
    release();
    // One search object serves all the slots, so their searches run one after another, never side
    // by side.
    m_query = createNavMeshSearch(mesh, searchNodes);
    if (m_query == nullptr) {
        return false;
    }
    m_maxPath = maxPathCount;
    for (NavPathSearchSlot& slot : m_slots) {
        slot.handle = 0;
        slot.status = 0;
        slot.path = static_cast<NavPolygonRef*>(
            allocateNavigation(static_cast<size_t>(maxPathCount) * sizeof(NavPolygonRef)));
        // Buffers allocated so far stay with their slots and are freed by the next release. Slots
        // without a buffer are skipped by request.
        if (slot.path == nullptr) {
            return false;
        }
    }
    m_head = 0;
    return true;
}

void NavPathSearchQueue::release() {
    destroyNavMeshSearch(m_query);
    m_query = nullptr;
    for (NavPathSearchSlot& slot : m_slots) {
        freeNavigation(slot.path);
        NavPathSearchRecord::release(slot.record);
        slot.path = nullptr;
        slot.handle = 0;
        slot.status = 0;
    }
}

// Takes the first free slot and only stores the parameters; the search itself begins in a later
// update. Returns 0 when no slot is free, and the caller is expected to try again.
uint32_t NavPathSearchQueue::request(NavPolygonRef startRef, NavPolygonRef endRef, const Vector3& start,
                                     const Vector3& end, const NavCostFilter& filter, bool capture) {
    for (NavPathSearchSlot& slot : m_slots) {
        if (slot.handle != 0 || slot.path == nullptr) {
            continue;
        }
        // Handle 0 marks a free slot and also means "no search" to callers, so the counter steps
        // over 0 when it wraps and continues at 1.
        slot.handle = m_nextHandle++;
        if (m_nextHandle == 0) {
            m_nextHandle = 1;
        }
        slot.startRef = startRef;
        slot.endRef = endRef;
        slot.startPosition = start;
        slot.endPosition = end;
        // Status 0 means queued but not begun; update uses it to decide when to call
        // beginPathSearch.
        slot.status = 0;
        slot.pathCount = 0;
        slot.keepAlive = 0;
        slot.filter = filter;
        slot.capture = capture ? 1 : 0;
        // Drops a record left by the slot's previous search, which stays behind if that result was
        // never fetched or was fetched without asking for the record.
        NavPathSearchRecord::release(slot.record);
        return slot.handle;
    }
    return 0;
}

// Walks the slots round-robin from m_head, at most once around, and spends the iteration budget on
// one search at a time. Queued slots pass through begin, continue and end in a single visit if the
// budget allows.
void NavPathSearchQueue::update(int budget) {
    if (m_query == nullptr) {
        return;
    }
    for (int visited = 0; visited < kNavQueueSlots; ++visited) {
        NavPathSearchSlot& slot = m_slots[m_head % kNavQueueSlots];
        if (slot.handle != 0) {
            if ((slot.status & (kNavSuccess | kNavFailure)) != 0) {
                // Results nobody fetches would block their slot, so they age on each later visit.
                // With a limit of 2, the first two visits after finishing keep the result and the
                // third frees the slot. Failed searches and those whose request was replaced or
                // dropped leave this way. An update that runs out of budget early does not reach
                // the later slots, so they age more slowly.
                if (++slot.keepAlive > kNavQueueKeepAlive) {
                    slot.handle = 0;
                    slot.status = 0;
                }
            } else {
                if (slot.status == 0) {
                    // The begin call may already report success or failure; the checks below then
                    // skip the iteration step or the path fetch accordingly, without spending
                    // budget.
                    slot.status = m_query->beginPathSearch(slot.startRef, slot.endRef, slot.startPosition,
                                                           slot.endPosition, slot.filter);
                    // Records the mesh version the search started on, which finishRequest later
                    // hands to the corridor.
                    slot.meshStamp = m_query->mesh()->changeCounter();
                }
                if ((slot.status & kNavInProgress) != 0) {
                    int done = 0;
                    slot.status = m_query->continuePathSearch(budget, &done);
                    budget -= done;
                }
                if (navSucceeded(slot.status)) {
                    // The status from endPathSearch replaces the earlier one, so a failure while
                    // writing the path also counts as a failed search.
                    slot.status = m_query->endPathSearch(slot.path, slot.pathCount, m_maxPath);
                    // The record is read out of m_query's nodes, so it has to be taken here,
                    // before the next slot begins a search on the same object.
                    if (slot.capture != 0) {
                        NavPathSearchRecord::capture(slot.record, slot.startRef, slot.endRef,
                                                     slot.startPosition, slot.endPosition, *m_query);
                    }
                }
                // Returning without moving m_head is essential: the half-done search lives in
                // m_query, and moving on would let another slot begin over it.
                if (budget <= 0) {
                    return; // the same slot continues next update
                }
            }
        }
        m_head = (m_head + 1) % kNavQueueSlots;
    }
}

// An unknown handle reads as a failure, including one whose slot has been fetched or has aged out.
// Callers therefore have to ask for the status before calling result.
NavResultCode NavPathSearchQueue::status(uint32_t handle) const {
    if (handle == 0) {
        return kNavFailure;
    }
    for (const NavPathSearchSlot& slot : m_slots) {
        if (slot.handle == handle) {
            return slot.status;
        }
    }
    return kNavFailure;
}

// Hands over the path and frees the slot, so each handle can be fetched once. It does not look at
// the search status: call it only after status reports success. The returned code says only that
// the slot was found; a partial search is visible only through status.
NavResultCode NavPathSearchQueue::result(uint32_t handle, NavPolygonRef* outPath, int& outCount,
                                         uint32_t& outMeshStamp, NavPathSearchRecord** outRecord,
                                         int maxPath) {
    outCount = 0;
    if (handle == 0) {
        return kNavFailure;
    }
    for (NavPathSearchSlot& slot : m_slots) {
        if (slot.handle != handle) {
            continue;
        }
        // A path longer than the caller's buffer loses its tail, the end nearest the target.
        const int n = slot.pathCount < maxPath ? slot.pathCount : maxPath;
        std::memcpy(outPath, slot.path, static_cast<size_t>(n) * sizeof(NavPolygonRef));
        outCount = n;
        outMeshStamp = slot.meshStamp;
        if (outRecord != nullptr) {
            // The caller gets its own copy to release, independent of the slot's record, which is
            // released at once.
            NavPathSearchRecord::copy(*outRecord, slot.record);
            NavPathSearchRecord::release(slot.record);
        }
        slot.handle = 0;
        slot.status = 0;
        return kNavSuccess;
    }
    return kNavFailure;
}

// Zeroes the stamp of a search still under way, so its result arrives with stamp 0, the value
// finishRequest also uses when nothing was fetched. Finished slots keep their stamp, and a slot
// that has not begun is stamped afresh when it does.
void NavPathSearchQueue::forgetStamp(uint32_t handle) {
    for (NavPathSearchSlot& slot : m_slots) {
        if (slot.handle == handle && handle != 0 && (slot.status & (kNavSuccess | kNavFailure)) == 0) {
            slot.meshStamp = 0;
        }
    }
}

// ---- requests ----

NavDestinationRequest* NavCrowd::findRequest(int32_t agent) {
    for (int32_t i = 0; i < m_requestCount; ++i) {
        if (m_requests[i].agent == agent) {
            return &m_requests[i];
        }
    }
    return nullptr;
}

// The zeroed entry matters: adjustRef 0 means that no target move is pending. The returned pointer
// is good only until processDestinationRequests compacts the array.
NavDestinationRequest* NavCrowd::appendRequest(int32_t agent) {
    if (m_requestCount >= m_agentCapacity) {
        return nullptr;
    }
    NavDestinationRequest* request = &m_requests[m_requestCount++];
    std::memset(request, 0, sizeof(NavDestinationRequest));
    request->agent = agent;
    return request;
}

// Sets a new destination, reusing the agent's open request so that each agent has at most one. The
// handle indexes m_agents directly and must be a valid agent index. Returns false only when the
// request array is full.
bool NavCrowd::requestDestination(int32_t handle, NavPolygonRef ref, const Vector3& position) {
    NavDestinationRequest* request = findRequest(handle);
    if (request == nullptr) {
        request = appendRequest(handle);
        if (request == nullptr) {
            return false;
        }
    }
    request->targetRef = ref;
    request->targetPosition = position;
    // Lets go of any search already queued for the old destination. That slot still runs to its
    // end and is freed by ageing in the queue's update.
    request->queueHandle = 0;
    request->state = kNavRequestRequesting;
    // The request path starts as just the target polygon; later target slides extend it, and
    // finishRequest joins it to the search result.
    request->requestPath[0] = ref;
    request->requestPathCount = 1;
    NavCrowdAgent& agent = m_agents[handle];
    // An agent in the traversing state keeps it; the request is still queued and handled as usual.
    if (agent.state != kNavAgentTraversing) {
        agent.state = kNavAgentWalking;
    }
    agent.targetRequested = 1;
    return true;
}

// Moves the destination without asking for a new search. With an open request, the move is stored
// and applied to that request's target, even while its search is running. Without one, a new entry
// in the adjust state drags the corridor's existing target. Several moves between two updates
// collapse into the last one.
bool NavCrowd::amendDestination(int32_t handle, NavPolygonRef ref, const Vector3& position) {
    NavDestinationRequest* request = findRequest(handle);
    if (request == nullptr) {
        request = appendRequest(handle);
        if (request == nullptr) {
            return false;
        }
        request->state = kNavRequestAdjust;
    }
    request->adjustRef = ref;
    request->adjustPosition = position;
    NavCrowdAgent& agent = m_agents[handle];
    if (agent.state != kNavAgentTraversing) {
        agent.state = kNavAgentWalking;
    }
    agent.targetRequested = 1;
    return true;
}

void NavCrowd::startRequestedSearches() {
    for (int32_t i = 0; i < m_requestCount; ++i) {
        NavDestinationRequest& request = m_requests[i];
        NavCrowdAgent& agent = m_agents[request.agent];
        if (agent.active == 0 || agent.targetRequested == 0) {
            request.state = kNavRequestFailed;
            continue;
        }
        if (request.adjustRef != 0) {
            // No search is involved here: the corridor's own target is slid, and the request is
            // dropped at the end of the same update.
            if (request.state == kNavRequestAdjust) {
                agent.corridor.slideTarget(request.adjustPosition, *m_query, m_filters[request.agent]);
                request.state = kNavRequestDone;
                continue;
            }
            NavPolygonRef visited[kNavRequestSlideVisited];
            int visitedCount = 0;
            Vector3 result = request.targetPosition;
            // The slide starts from the last polygon of the request path, where the previous slide
            // left the target. If it fails, the target stays where it was and the move is
            // discarded.
            if (navSucceeded(m_query->slideAlongSurface(request.requestPath[request.requestPathCount - 1],
                                                        request.targetPosition, request.adjustPosition,
                                                        m_filters[request.agent], result, visited,
                                                        visitedCount, kNavRequestSlideVisited))) {
                request.requestPathCount =
                    spliceAfterTargetSlide(request.requestPath, request.requestPathCount,
                                           kNavRequestPathCapacity, visited, visitedCount);
                request.targetPosition = result;
            }
            request.adjustRef = 0;
            request.adjustPosition = Vector3{0, 0, 0};
        }
        if (request.state == kNavRequestRequesting) {
            const uint32_t handle = m_pathSearchQueue.request(
                agent.corridor.firstPolygon(), request.targetRef, agent.corridor.position,
                request.targetPosition, m_filters[request.agent], m_capturePathSearches != 0);
            // With all slots taken the handle is 0 and the state stays at requesting, so the next
            // update tries again.
            if (handle != 0) {
                request.queueHandle = handle;
                // Cuts the corridor down to the polygon the agent stands on, with its own position
                // as target, while it waits. The search starts from that same polygon, which is
                // what lets finishRequest join the result to the corridor's end.
                agent.corridor.assignPath(agent.corridor.position, *m_query, agent.corridor.path,
                                          agent.corridor.pathCount > 0 ? 1 : 0, false);
                request.state = kNavRequestWaiting;
            }
        }
    }
}

// Turns a finished search into the agent's corridor, or fails the request.
void NavCrowd::finishRequest(NavDestinationRequest& request) {
    NavCrowdAgent& agent = m_agents[request.agent];
    NavCorridor& corridor = agent.corridor;
    // Read before result, which frees the slot; afterwards the handle would report failure and the
    // partial flag would be lost.
    const NavResultCode searchStatus = m_pathSearchQueue.status(request.queueHandle);
    int count = 0;
    uint32_t stamp = 0;
    NavPathSearchRecord* record = nullptr;
    const bool capturing = m_capturePathSearches != 0;
    const bool fetched =
        navSucceeded(m_pathSearchQueue.result(request.queueHandle, m_pathBuffer, count, stamp,
                                              capturing ? &record : nullptr, kNavCorridorCapacity));
    request.queueHandle = 0;
    corridor.meshStamp = fetched ? stamp : 0;
    if (capturing) {
        keepPathSearchRecord(record, request.agent);
    }
    const bool usable = fetched && count > 0;
    // A count above 1 means the target was slid while the request was open, so the polygons it
    // crossed are merged onto the end of the found path.
    if (usable && request.requestPathCount > 1) {
        count = spliceAfterTargetSlide(m_pathBuffer, count, kNavCorridorCapacity, request.requestPath,
                                       request.requestPathCount);
    }
    // The result must begin where the corridor ends, or the two cannot be joined. The corridor may
    // have grown since the search began, but its last polygon has to be the search's start.
    if (!usable || corridor.lastPolygon() != m_pathBuffer[0]) {
        request.state = kNavRequestFailed;
        return;
    }
    // Puts the polygons ahead of the join in front of the result, dropping the shared one. With
    // corridor A B C and result C D E, front is 2 and the buffer becomes A B C D E. The result is
    // shifted first, by memmove because the ranges overlap. If the sum exceeds the capacity, the
    // far end is cut; at least one result polygon remains, since front is below the capacity.
    if (corridor.pathCount > 1) {
        const int front = corridor.pathCount - 1;
        if (count + front > kNavCorridorCapacity) {
            count = kNavCorridorCapacity - front;
        }
        std::memmove(m_pathBuffer + front, m_pathBuffer, static_cast<size_t>(count) * sizeof(NavPolygonRef));
        std::memcpy(m_pathBuffer, corridor.path, static_cast<size_t>(front) * sizeof(NavPolygonRef));
        count += front;
    }
    Vector3 target = request.targetPosition;
    // A result that stops short of the target's polygon (a partial search, or a path cut at the buffer's
    // length) ends at the nearest point of its last polygon, and counts as partial.
    const bool reachesTarget = m_pathBuffer[count - 1] == request.targetRef;
    if (!reachesTarget && m_query->closestPointOnPolygon(m_pathBuffer[count - 1], request.targetPosition,
                                                         target) != kNavSuccess) {
        request.state = kNavRequestFailed;
        return;
    }
    const bool partial = (searchStatus & kNavPartialResult) != 0 || !reachesTarget;
    // Saved and put back around assignPath, so the corridor carries the version its search began
    // on, whatever assignPath writes there.
    const uint32_t keptStamp = corridor.meshStamp;
    corridor.assignPath(target, *m_query, m_pathBuffer, count, partial);
    corridor.meshStamp = keptStamp;
    request.state = kNavRequestDone;
}

// ---- captured records ----

NavPathSearchRecord* NavCrowd::findPathSearchRecord(int32_t agent) const {
    for (int32_t i = 0; i < m_pathSearchRecordCount; ++i) {
        if (m_pathSearchRecords[i]->agent == agent) {
            return m_pathSearchRecords[i];
        }
    }
    return nullptr;
}

// Keeps the agent's newest record: it replaces the agent's earlier one, or the list grows by one. A fetch
// that brought no record (the memory could not be had) keeps nothing.
void NavCrowd::keepPathSearchRecord(NavPathSearchRecord* record, int32_t agent) {
    // Takes ownership of the record: it ends up in the list or is released.
    if (record == nullptr) {
        return;
    }
    NavPathSearchRecord::setAgent(record, agent);
    for (int32_t i = 0; i < m_pathSearchRecordCount; ++i) {
        if (m_pathSearchRecords[i]->agent == agent) {
            NavPathSearchRecord::release(m_pathSearchRecords[i]);
            m_pathSearchRecords[i] = record;
            return;
        }
    }
    if (m_pathSearchRecordCount == m_pathSearchRecordCapacity) {
        // The list grows 4, 8, 16 and so on. The members change only once the new block is known
        // to exist; otherwise the new record is released and the list stays as it is.
        const int32_t capacity = m_pathSearchRecordCapacity > 0 ? m_pathSearchRecordCapacity * 2 : 4;
        void* grown = reallocateNavigation(m_pathSearchRecords,
                                           sizeof(NavPathSearchRecord*) * static_cast<size_t>(capacity));
        if (grown == nullptr) {
            NavPathSearchRecord::release(record);
            return;
        }
        m_pathSearchRecords = static_cast<NavPathSearchRecord**>(grown);
        m_pathSearchRecordCapacity = capacity;
    }
    m_pathSearchRecords[m_pathSearchRecordCount++] = record;
}

// The agent's record, when it has one, takes the nodes of the crowd query's last search (capture keeps the
// record's agent).
void NavCrowd::refreshPathSearchRecord(int32_t agent, NavPolygonRef startRef, NavPolygonRef endRef,
                                       const Vector3& start, const Vector3& end) {
    for (int32_t i = 0; i < m_pathSearchRecordCount; ++i) {
        if (m_pathSearchRecords[i]->agent != agent) {
            continue;
        }
        NavPathSearchRecord::capture(m_pathSearchRecords[i], startRef, endRef, start, end, *m_query);
        if (m_pathSearchRecords[i] == nullptr) {
            // The memory could not be had: the list closes over the empty entry.
            m_pathSearchRecords[i] = m_pathSearchRecords[--m_pathSearchRecordCount];
        }
        return;
    }
}

void NavCrowd::releasePathSearchRecords() {
    for (int32_t i = 0; i < m_pathSearchRecordCount; ++i) {
        NavPathSearchRecord::release(m_pathSearchRecords[i]);
    }
    freeNavigation(m_pathSearchRecords);
    // Resetting the pointer and both counts leaves an empty list that keepPathSearchRecord can
    // grow again from 4.
    m_pathSearchRecords = nullptr;
    m_pathSearchRecordCount = 0;
    m_pathSearchRecordCapacity = 0;
}

// Runs one update of all requests in a fixed order: start searches, spend the iteration budget,
// then collect results. A short search can thus be requested and turned into a corridor within a
// single call.
void NavCrowd::processDestinationRequests() {
    if (m_query == nullptr) {
        return;
    }
    startRequestedSearches();
    m_pathSearchQueue.update(m_maxPathIterations);
    int32_t kept = 0;
    for (int32_t i = 0; i < m_requestCount; ++i) {
        NavDestinationRequest& request = m_requests[i];
        // A status that is neither failed nor succeeded means queued or running, and the request
        // simply keeps waiting.
        if (request.state == kNavRequestWaiting) {
            const NavResultCode status = m_pathSearchQueue.status(request.queueHandle);
            if (navFailed(status)) {
                request.queueHandle = 0;
                request.state = kNavRequestFailed;
                m_agents[request.agent].corridor.setValid(false);
            } else if (navSucceeded(status)) {
                finishRequest(request);
            }
        }
        if (request.state == kNavRequestDone || request.state == kNavRequestFailed) {
            // Finished and failed requests both clear the flag and are left out of the compacted
            // array. Survivors slide down in order: if entry 0 of three is done, entries 1 and 2
            // move to 0 and 1. Older requests therefore stay first in line for free search slots.
            m_agents[request.agent].targetRequested = 0;
            continue;
        }
        if (kept != i) {
            m_requests[kept] = request;
        }
        ++kept;
    }
    m_requestCount = kept;
}

} // namespace vireo
