// The cloth hierarchy builder: budgeted constraint groups, level by level, and the simulation order.
#include "physics-sdk/foundation/cooking/ClothHierarchyBuilder.h"

#include "physics-sdk/foundation/PhysicsErrors.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

namespace {

bool hierarchyAssert(const char* what, int32_t line) {
    return reportPhysicsError(kPhysicsErrorAssertion, __FILE__, line, nullptr, "%s", what);
}

// The upper 16 bits of a float's pattern.
uint16_t hierarchyUpperHalf(float value) {
    // Keeps the sign, the 8 exponent bits and the top 7 mantissa bits, cutting the rest toward
    // zero: 0.1f is 0x3DCCCCCD and becomes 0x3DCC, about 0.09961.
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return static_cast<uint16_t>(bits >> 16);
}

// The working state of one build: the open group, the budgets, the current level and the candidates.
struct HierarchyState {
    // Owned by the state until a close or the end of the build hands it to the group list; an
    // empty one left at the end is freed.
    ClothConstraintGroup* open = nullptr;
    int32_t openUsed = 0;
    int32_t levelUsed = 0;
    ClothGroupBox box;
    int32_t level = 0;
    int32_t budget = kGroupBudget;
    // One entry per edge record: the index of the group that took it, or -1 while it waits. It
    // spans all levels, so a record is placed once.
    ClothArray<int32_t> assignment;
    // Records touching the open group's vertices. It may hold a record twice or one assigned
    // since, so readers check the assignment.
    ClothArray<uint32_t> candidates;
};

bool hierarchyHasContent(const ClothConstraintGroup* group) {
    return group->vertices.size() != 0 || group->records.size() != 0;
}

int32_t hierarchyUsedBudget(const ClothConstraintGroup* group) {
    return kGroupRecordCost * int32_t(group->records.size()) +
           kGroupVertexCost * int32_t(group->vertices.size());
}

// Slots stay valid as a group grows because vertices are only ever appended to its list.
uint16_t hierarchyPositionIn(const ClothConstraintGroup* group, uint32_t vertex) {
    for (uint32_t j = 0; j < group->vertices.size(); ++j) {
        if (group->vertices[j] == vertex) {
            return static_cast<uint16_t>(j);
        }
    }
    hierarchyAssert("a cloth group owns a vertex missing from its list", __LINE__);
    return kClothRecordNoSlot;
}

} // namespace

// fmin and fmax return the other operand when one is NaN, so a NaN coordinate leaves that side of
// the box unchanged.
void ClothGroupBox::grow(const Vector3& p) {
    minimum.set(std::fmin(minimum.x, p.x), std::fmin(minimum.y, p.y), std::fmin(minimum.z, p.z));
    maximum.set(std::fmax(maximum.x, p.x), std::fmax(maximum.y, p.y), std::fmax(maximum.z, p.z));
}

// Only the pointers are kept, so the arrays must outlive the builder.
ClothHierarchyBuilder::ClothHierarchyBuilder(uint32_t builderKind, bool builderOption,
                                             const ClothArray<Vector3>* positions,
                                             const ClothArray<ClothEdgeRecord>* edgeRecords,
                                             ClothArray<uint32_t>* map, ClothArray<uint32_t>* starts,
                                             ClothArray<ClothConstraintGroup*>* groupList)
    : kind(builderKind), option(builderOption), weldedPositions(positions), records(edgeRecords),
      vertexMap(map), levelStarts(starts), groups(groupList) {}

// Lays the lists out back to back by counting first and filling second. Triangles (0,1,2) and
// (1,2,3) give counts 1,2,2,1, offsets 0,1,3,5 and the list 0 | 0,1 | 0,1 | 1.
void ClothHierarchyBuilder::buildVertexRecordLists() {
    const uint32_t vertices = weldedPositions->size();
    recordCountPerVertex.resize(vertices, 0);
    recordOffsetPerVertex.resize(vertices, 0);
    for (uint32_t v = 0; v < vertices; ++v) {
        recordCountPerVertex[v] = 0;
    }
    for (const ClothEdgeRecord& r : *records) {
        for (int32_t corner : r.corners) {
            if (corner >= 0 && uint32_t(corner) < vertices) {
                ++recordCountPerVertex[uint32_t(corner)];
            }
        }
    }
    uint32_t total = 0;
    for (uint32_t v = 0; v < vertices; ++v) {
        recordOffsetPerVertex[v] = total;
        total += recordCountPerVertex[v];
    }
    recordsPerVertex.resize(total, 0);
    // The number of entries written so far per vertex; added to the offset it gives the next free
    // place, and it ends equal to the vertex's count.
    ClothArray<uint32_t> filled;
    filled.resize(vertices, 0);
    for (uint32_t i = 0; i < records->size(); ++i) {
        for (int32_t corner : (*records)[i].corners) {
            if (corner >= 0 && uint32_t(corner) < vertices) {
                recordsPerVertex[recordOffsetPerVertex[uint32_t(corner)] + filled[uint32_t(corner)]++] = i;
            }
        }
    }
}

// Rates a record for the open group and replaces the running best if it wins. The score counts
// corners the group already owns; a corner owned by another group of this level rules the record
// out.
void ClothHierarchyBuilder::scoreCandidate(uint32_t record, int32_t openGroup,
                                           const ClothArray<int32_t>& owners, const ClothGroupBox& box,
                                           int32_t& bestScore, float& bestMeasure,
                                           int32_t& bestRecord) const {
    const ClothEdgeRecord& r = (*records)[record];
    int32_t score = 0;
    for (int k = 0; k < 4; ++k) {
        const int32_t c = r.corners[k];
        // An absent corner counts as owned. A triangle with no fourth corner and three unowned
        // vertices therefore scores 1, while a tetrahedron with four unowned vertices scores 0.
        const int32_t owner = c < 0 ? openGroup : owners[uint32_t(c)];
        if (owner == openGroup) {
            score = k == 0 ? 1 : score + 1;
        } else if (owner == -1) {
            score = k == 0 ? 0 : score;
        } else {
            // Later corners can add at most 3, so the result is at most -7 and never beats the
            // starting best of -1.
            score = -10;
        }
    }
    // A score of 0 carries the current best measure along, so among records that tie at 0 the
    // first one seen stays.
    float measure = bestMeasure;
    if (score >= 1) {
        ClothGroupBox grown = box;
        grown.grow((*weldedPositions)[uint32_t(r.corners[0])]);
        grown.grow((*weldedPositions)[uint32_t(r.corners[1])]);
        if (r.corners[3] >= 0) {
            grown.grow((*weldedPositions)[uint32_t(r.corners[2])]);
            grown.grow((*weldedPositions)[uint32_t(r.corners[3])]);
        }
        const float dx = grown.maximum.x - grown.minimum.x;
        const float dy = grown.maximum.y - grown.minimum.y;
        const float dz = grown.maximum.z - grown.minimum.z;
        // Zero for a cube and larger the more the extents differ: extents 1, 2 and 4 give 2 + 1 +
        // 3 = 6. At equal scores the group thus prefers to stay compact.
        measure = std::fabs(dy - dz) + std::fabs(dx - dy) + std::fabs(dz - dx);
    }
    if (score > bestScore || (score == bestScore && measure < bestMeasure)) {
        bestScore = score;
        bestMeasure = measure;
        bestRecord = int32_t(record);
    }
}

namespace {

// ---- the build's steps ----

void hierarchyOpenGroup(HierarchyState& s) {
    s.open = clothCreateGroup();
    s.openUsed = 0;
    s.box = ClothGroupBox{};
    s.candidates.clear();
}

void hierarchyCloseGroup(ClothHierarchyBuilder& b, HierarchyState& s) {
    // The push must come before the new group opens: the open group's index is taken to be the
    // list's size, and owners were recorded under that number.
    b.groups->pushBack(s.open);
    ++b.groupCount;
    hierarchyOpenGroup(s);
}

// Returns the best unassigned record, or -1 if none can join. The flag ends false only when no
// unassigned record is left, which lets the build tell "finished" from "this level is full".
int32_t hierarchyBest(const ClothHierarchyBuilder& b, const HierarchyState& s, bool& evaluated) {
    const ClothArray<int32_t>& owners = b.levelOwners[s.level];
    const int32_t openIndex = int32_t(b.groups->size());
    int32_t bestScore = -1;
    float bestMeasure = kCoordinateMax;
    int32_t best = -1;
    evaluated = false;
    for (uint32_t r : s.candidates) {
        if (s.assignment[r] == -1) {
            evaluated = true;
            b.scoreCandidate(r, openIndex, owners, s.box, bestScore, bestMeasure, best);
        }
    }
    // No neighbour fits, so all records are scanned. This also seeds a fresh group, whose
    // candidate list is empty.
    if (best < 0) {
        for (uint32_t r = 0; r < b.records->size(); ++r) {
            if (s.assignment[r] == -1) {
                evaluated = true;
                b.scoreCandidate(r, openIndex, owners, s.box, bestScore, bestMeasure, best);
            }
        }
    }
    return best;
}

// Vertices that no record names join a group of the first level: next fit over the closed groups, then
// the open group (closed at once) takes the rest.
void hierarchyPlaceLooseVertices(ClothHierarchyBuilder& b, HierarchyState& s) {
    // Runs before the second level starts, so every closed group belongs to the first. Vertices
    // named only by records still waiting for a later level are unowned here too and are placed as
    // well.
    ClothArray<int32_t>& owners = b.levelOwners[0];
    // Only moves forward: a group found full is not tried again for later vertices.
    uint32_t fit = 0;
    ClothConstraintGroup* overflow = nullptr;
    int32_t overflowIndex = -1;
    for (uint32_t v = 0; v < owners.size(); ++v) {
        if (owners[v] != -1) {
            continue;
        }
        if (overflow == nullptr) {
            while (fit < b.groups->size() &&
                   hierarchyUsedBudget((*b.groups)[fit]) + kGroupVertexCost > s.budget) {
                ++fit;
            }
            if (fit < b.groups->size()) {
                owners[v] = int32_t(fit);
                (*b.groups)[fit]->vertices.pushBack(v);
                continue;
            }
            // The pointer and index are taken before closing, which replaces the open group. Later
            // vertices are appended through this pointer with no budget check.
            overflow = s.open;
            overflowIndex = int32_t(b.groups->size());
            hierarchyCloseGroup(b, s);
        }
        owners[v] = overflowIndex;
        overflow->vertices.pushBack(v);
    }
}

// False when the next level would be past the level slots.
bool hierarchyStartLevel(ClothHierarchyBuilder& b, HierarchyState& s) {
    if (s.level + 1 >= kClothHierarchyLevelSlots) {
        return false;
    }
    ++s.level;
    // Ownership is per level, so every vertex is free again and records blocked on the previous
    // level can be placed.
    b.levelOwners[s.level].resize(b.weldedPositions->size(), -1);
    // The open group must be empty here, since its index becomes the first of the new level.
    b.levelStarts->pushBack(b.groups->size());
    s.levelUsed = 0;
    return true;
}

void hierarchyAddRecord(ClothHierarchyBuilder& b, HierarchyState& s, uint32_t r) {
    const ClothEdgeRecord& edge = (*b.records)[r];
    ClothArray<int32_t>& owners = b.levelOwners[s.level];
    const int32_t openIndex = int32_t(b.groups->size());
    ClothConstraintRecord record;
    // Bytes that the kind's branch below does not write stay zero.
    std::memset(&record, 0, sizeof(record));
    for (int k = 0; k < 4; ++k) {
        const int32_t v = edge.corners[k];
        if (v < 0) {
            record.corners[k] = kClothRecordNoSlot;
            continue;
        }
        if (owners[uint32_t(v)] == -1) {
            owners[uint32_t(v)] = openIndex;
            s.open->vertices.pushBack(uint32_t(v));
            s.openUsed += kGroupVertexCost;
            s.levelUsed += kGroupVertexCost;
            s.box.grow((*b.weldedPositions)[uint32_t(v)]);
            const uint32_t first = b.recordOffsetPerVertex[uint32_t(v)];
            for (uint32_t j = 0; j < b.recordCountPerVertex[uint32_t(v)]; ++j) {
                const uint32_t other = b.recordsPerVertex[first + j];
                // The record being added passes this test too, as its assignment is set only after
                // the loop; the search skips it later.
                if (s.assignment[other] == -1) {
                    s.candidates.pushBack(other);
                }
            }
        } else if (owners[uint32_t(v)] != openIndex) {
            // The build does not get here, because such a record scores below zero and is never
            // chosen.
            hierarchyAssert("a cloth record joins a group while another owns its vertex", __LINE__);
        }
        record.corners[k] = hierarchyPositionIn(s.open, uint32_t(v));
    }
    s.assignment[r] = openIndex;
    if (b.kind == kClothPrimitiveTriangles) {
        record.body.triangle.unusedSlots[0] = kClothRecordNoSlot;
        record.body.triangle.unusedSlots[1] = kClothRecordNoSlot;
        for (int k = 0; k < 3; ++k) {
            record.body.triangle.values[k] = edge.values[k];
        }
    } else if (b.kind == kClothPrimitiveTetrahedra) {
        record.body.tetrahedron.volumeTerm = edge.values[6];
        for (int k = 0; k < 6; ++k) {
            record.body.tetrahedron.pairLengths[k] = hierarchyUpperHalf(edge.values[k]);
        }
    } else {
        hierarchyAssert("a cloth record of an unknown kind", __LINE__);
    }
    // The edge record's word at byte 28.
    record.extra = static_cast<uint16_t>(edge.word28 & 0xFFFF);
    s.open->records.pushBack(record);
    s.openUsed += kGroupRecordCost;
    s.levelUsed += kGroupRecordCost;
}

// Must be asked before the record is added, since adding claims the vertices. Vertices the open
// group already owns cost nothing, so sharing records pack tighter.
int32_t hierarchyRecordCost(const ClothHierarchyBuilder& b, const HierarchyState& s, uint32_t r) {
    int32_t cost = kGroupRecordCost;
    for (int32_t v : (*b.records)[r].corners) {
        if (v >= 0 && b.levelOwners[s.level][uint32_t(v)] == -1) {
            cost += kGroupVertexCost;
        }
    }
    return cost;
}

int32_t hierarchyChooseBudget(uint32_t kind, bool option) {
    if (!option) {
        return kGroupBudget;
    }
    if (kind != kClothPrimitiveTriangles && kind != kClothPrimitiveTetrahedra) {
        hierarchyAssert("the cloth builder option needs cloth or soft-body records", __LINE__);
    }
    return kind == kClothPrimitiveTetrahedra ? kGroupBudgetSoftBodyOption : kGroupBudgetClothOption;
}

} // namespace

// Greedy loop: pick the best record, close the group if it would overflow, otherwise add it. When
// every remaining record touches another group's vertex, the next level starts.
void ClothHierarchyBuilder::build() {
    HierarchyState s;
    s.budget = hierarchyChooseBudget(kind, option);
    hierarchyOpenGroup(s);
    s.assignment.resize(records->size(), -1);
    levelOwners[0].resize(weldedPositions->size(), -1);
    buildVertexRecordLists();
    levelStarts->clear();
    levelStarts->pushBack(0);
    bool recordsRemain = true;
    for (;;) {
        bool evaluated = false;
        const int32_t best = hierarchyBest(*this, s, evaluated);
        if (!evaluated) {
            recordsRemain = false;
            break;
        }
        if (best < 0) {
            if (hierarchyHasContent(s.open)) {
                hierarchyCloseGroup(*this, s);
            }
            if (s.level == 0) {
                hierarchyPlaceLooseVertices(*this, s);
            }
            if (!hierarchyStartLevel(*this, s)) {
                break;
            }
            continue;
        }
        const int32_t cost = hierarchyRecordCost(*this, s, uint32_t(best));
        // An empty group takes a record whatever its cost; without that test an oversized record
        // would close groups forever. After a close the choice is made again, as the ownership
        // scores have changed.
        if (s.openUsed + cost > s.budget && hierarchyHasContent(s.open)) {
            hierarchyCloseGroup(*this, s);
            continue;
        }
        hierarchyAddRecord(*this, s, uint32_t(best));
    }
    if (hierarchyHasContent(s.open)) {
        groups->pushBack(s.open);
        ++groupCount;
    } else {
        clothFreeGroup(s.open);
    }
    // Without records and with an empty group list nothing was placed, and the level count is 0.
    const bool levelHasContent = s.levelUsed > 0 || groups->size() > (*levelStarts)[levelStarts->size() - 1];
    levelCount = s.level + ((recordsRemain || levelHasContent) ? 1 : 0);
}

// Needs a finished build. Orders vertices by owning group, then by slot within it: groups [2,0]
// and [1] give map[2]=0, map[0]=1, map[1]=2.
void ClothHierarchyBuilder::buildVertexMap() {
    const uint32_t vertices = weldedPositions->size();
    ClothArray<ClothVertexKey> keys;
    keys.resize(vertices);
    for (uint32_t v = 0; v < vertices; ++v) {
        int32_t first = levelOwners[0].size() > v ? levelOwners[0][v] : -1;
        // Owner arrays of later levels are sized only once their level starts, hence the level
        // count tests.
        if (first == -1 && levelCount >= 2) {
            first = levelOwners[1][v];
        }
        if (first == -1 && levelCount >= 3) {
            first = levelOwners[2][v];
        }
        keys[v] = ClothVertexKey{first, -1, int32_t(v)};
    }
    for (uint32_t i = 0; i < groups->size(); ++i) {
        const ClothConstraintGroup* group = (*groups)[i];
        for (uint32_t j = 0; j < group->vertices.size(); ++j) {
            ClothVertexKey& key = keys[group->vertices[j]];
            // A vertex can be listed by groups of several levels; only the slot in its chosen
            // group counts. Vertices without an owner keep -1, -1 and sort to the front.
            if (key.first == int32_t(i)) {
                key.second = int32_t(j);
            }
        }
    }
    if (vertices > 1) {
        sortVertexKeys(keys.data(), 0, int32_t(vertices) - 1);
    }
    vertexMap->resize(vertices, 0);
    for (uint32_t i = 0; i < vertices; ++i) {
        (*vertexMap)[uint32_t(keys[i].vertex)] = i;
    }
}

namespace {

bool hierarchyKeyLess(const ClothVertexKey& a, const ClothVertexKey& b) {
    return a.first < b.first || (a.first == b.first && a.second < b.second);
}

} // namespace

// Quicksort over an inclusive range. It is not stable, so keys equal in both fields end in no
// promised order.
void sortVertexKeys(ClothVertexKey* keys, int32_t first, int32_t last) {
    while (first < last) {
        // Copied by value because the swaps below may move the pivot element.
        const ClothVertexKey pivot = keys[(first + last) / 2];
        int32_t i = first;
        int32_t j = last;
        while (i <= j) {
            while (hierarchyKeyLess(keys[i], pivot)) {
                ++i;
            }
            while (hierarchyKeyLess(pivot, keys[j])) {
                --j;
            }
            // Equal indices also swap and step, otherwise the outer loop would not end.
            if (i <= j) {
                const ClothVertexKey t = keys[i];
                keys[i] = keys[j];
                keys[j] = t;
                ++i;
                --j;
            }
        }
        if (first < j) {
            sortVertexKeys(keys, first, j);
        }
        // The right part is handled by looping instead of a second recursive call.
        first = i;
    }
}

} // namespace vireo::physicssdk
