/*
 * Turns the joints of an island of bodies into trees, so that work such as projection can run from
 * each root outwards. A rebuild scores the bodies on the island list by their joints, sorts them
 * highest first and grows a tree depth first from each body that no earlier tree has reached. The
 * visited flag on the bodies is the state shared by these steps: scoring clears it across the
 * whole island before growth begins to set it. The finished group hangs on the island's root body,
 * and visiting, projecting and drawing then walk its trees parents first.
 */
#include "physics-sdk/scenecore/JointTrees.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkArray.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/lowlevel/DebugRenderer.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneJoints.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"

#include <new>

namespace vireo::physicssdk {

namespace {

// One body of the island with its score and the joint that anchors it to the world (or null).
struct JointTreeScore {
    RigidBodyCore* body;
    JointCore* anchor;
    int32_t score;
};

// The scoring records, grown to 2n + 2 entries when full.
using JointTreeScores = SdkArray<JointTreeScore, kPhysicsTagJointTreeGroup>;

// Quicksort by score, highest first, with the middle element as pivot.
void sortScoresDescending(JointTreeScores& scores, int32_t low, int32_t high) {
    // Equal scores may change places. For example, 1, 5, 3 has pivot 5 and becomes 5, 1, 3; the
    // loop then sorts the last two to give 5, 3, 1.
    while (low < high) {
        const int32_t pivot = scores[static_cast<uint32_t>(low + (high - low) / 2)].score;
        int32_t i = low;
        int32_t j = high;
        while (i <= j) {
            // Both scans stop at a score equal to the pivot, which keeps them inside the range
            // without a bounds test.
            while (scores[static_cast<uint32_t>(i)].score > pivot) {
                ++i;
            }
            while (scores[static_cast<uint32_t>(j)].score < pivot) {
                --j;
            }
            if (i <= j) {
                const JointTreeScore swapped = scores[static_cast<uint32_t>(i)];
                scores[static_cast<uint32_t>(i)] = scores[static_cast<uint32_t>(j)];
                scores[static_cast<uint32_t>(j)] = swapped;
                ++i;
                --j;
            }
        }
        // The smaller side recursively, the larger by the loop: the depth stays logarithmic.
        if (j - low < high - i) {
            sortScoresDescending(scores, low, j);
            low = i;
        } else {
            sortScoresDescending(scores, i, high);
            high = j;
        }
    }
}

// The result is null when the joint's other side is the world.
RigidBodyCore* jointOtherBody(const JointCore& joint, const RigidBodyCore* body) {
    return joint.bodies[0] == body ? joint.bodies[1] : joint.bodies[0];
}

// Walks a body's joints, its first-edge list then its second-edge list.
class BodyJointCursor {
public:
    // A body with an empty first list starts directly in its second list, so current() is null
    // only when no joint is left in either.
    explicit BodyJointCursor(const RigidBodyCore* walked) : body(walked), edge(walked->firstEdges) {
        skipToList();
    }
    JointCore* current() const { return edge; }
    void advance() {
        // The next link is read from the current joint, so advance needs a non-null current().
        // Which link applies depends on the list: a joint sits in one list for each of its bodies
        // and has a separate link for each.
        edge = inSecondList ? edge->linkInBody1 : edge->linkInBody0;
        skipToList();
    }

private:
    void skipToList() {
        if (edge == nullptr && !inSecondList) {
            inSecondList = true;
            edge = body->secondEdges;
        }
    }
    const RigidBodyCore* body;
    JointCore* edge;
    bool inSecondList = false;
};

bool jointAnchorsToWorld(const RigidBodyCore* other) {
    return other == nullptr || other->isKinematic();
}

// Adds up a score for each joint, with an extra share for anchored joints that project bodies. If
// several joints anchor the body, the last one walked becomes the anchor. A body without joints
// scores 0 and still gets a tree of its own.
int32_t scoreBody(const RigidBodyCore* body, JointCore*& anchor) {
    int32_t score = 0;
    anchor = nullptr;
    for (BodyJointCursor cursor(body); cursor.current() != nullptr; cursor.advance()) {
        JointCore* joint = cursor.current();
        if (jointAnchorsToWorld(jointOtherBody(*joint, body))) {
            score += kJointTreeAnchoredScore;
            if (joint->projectsBodies()) {
                score += kJointTreeGroupingScore;
            }
            anchor = joint;
        } else {
            score += kJointTreeLinkScore;
        }
    }
    return score;
}

JointTreeNode* makeTreeNode(JointTreeNode* parent, RigidBodyCore* body, JointCore* joint) {
    return sdkNew<JointTreeNode>(kPhysicsTagJointTreeNode, parent, body, joint);
}

void deleteTreeNode(JointTreeNode* node) {
    sdkDelete(node);
}

// Deletes every node below top, always a leaf (which leaves its parent's child list as it goes), so that
// no destructor finds children left: a long chain cannot exhaust the stack.
void deleteDescendants(JointTreeNode* top) {
    JointTreeNode* node = top;
    while (top->firstChild != nullptr) {
        while (node->firstChild != nullptr) {
            node = node->firstChild;
        }
        // The parent must be read before the leaf is deleted. Going on from there avoids a new
        // descent from the top, and as the leaf was its parent's first child, unlinking it takes
        // one step.
        JointTreeNode* parent = node->parent;
        deleteTreeNode(node);
        node = parent;
    }
}

void deleteTree(JointTreeNode* root) {
    deleteTreeNode(root);
}

// One level of the depth-first growth: the node and where its joint walk stands.
struct GrowFrame {
    JointTreeNode* node;
    BodyJointCursor cursor;
};

// Grows a tree from body entered through joint below no parent; null when memory fails (nothing left).
JointTreeNode* growTree(RigidBodyCore* body, JointCore* joint, PointerArray& stack) {
    // The flag is set as soon as a body gets its node, not when its joints are walked, so a second
    // joint to the same body cannot add it twice.
    body->setStateFlag(kBodyStateTreeVisited);
    JointTreeNode* root = makeTreeNode(nullptr, body, joint);
    if (root == nullptr) {
        return nullptr;
    }
    // Explicit frames rather than recursion, so that a long chain of bodies cannot exhaust the stack.
    auto pushFrame = [&stack](JointTreeNode* node) -> bool {
        auto* frame =
            sdkNew<GrowFrame>(kPhysicsTagJointTreeGroup, GrowFrame{node, BodyJointCursor(node->body)});
        if (frame == nullptr) {
            return false;
        }
        if (!stack.pushBack(frame)) {
            sdkDelete(frame);
            return false;
        }
        return true;
    };
    auto popFrame = [&stack]() {
        auto* frame = static_cast<GrowFrame*>(stack.at(stack.size() - 1));
        stack.popBack();
        sdkDelete(frame);
    };
    bool failed = !pushFrame(root);
    while (!failed && stack.size() > 0) {
        auto* frame = static_cast<GrowFrame*>(stack.at(stack.size() - 1));
        JointCore* edge = frame->cursor.current();
        if (edge == nullptr) {
            popFrame();
            continue;
        }
        // The cursor moves on before a child frame is pushed, so this frame resumes at its next
        // joint once the child's subtree is done.
        frame->cursor.advance();
        // Skips the joint the node was entered through; for a root that is its anchor joint, if it
        // has one.
        if (edge == frame->node->viaJoint) {
            continue;
        }
        RigidBodyCore* other = jointOtherBody(*edge, frame->node->body);
        // World and kinematic ends get no node, and visited bodies cut loops: with A, B and C
        // joined in a ring and grown from A, the tree is the chain A, B, C or A, C, B, and the
        // closing joint belongs to no node.
        if (other == nullptr || other->isKinematic() || other->hasStateFlag(kBodyStateTreeVisited)) {
            continue;
        }
        other->setStateFlag(kBodyStateTreeVisited);
        JointTreeNode* child = makeTreeNode(frame->node, other, edge);
        // A new child is linked to its parent on construction, so if pushing its frame fails,
        // deleting the root frees it too.
        failed = child == nullptr || !pushFrame(child);
    }
    // After a failure frames are still on the stack; draining them frees them and leaves the stack
    // empty for the caller, which reuses it for the next tree.
    while (stack.size() > 0) {
        popFrame();
    }
    if (failed) {
        deleteTree(root);
        return nullptr;
    }
    return root;
}

// The island's new group, or null when no tree resulted (or memory failed).
JointTreeGroup* buildJointTreeGroup(RigidBodyCore& root) {
    JointTreeScores scores;
    for (RigidBodyCore* body = &root; body != nullptr; body = body->islandNext) {
        // Clears marks left by an earlier build, including one that failed halfway. Growth starts
        // after this loop has covered the whole island.
        body->clearStateFlag(kBodyStateTreeVisited);
        JointCore* anchor = nullptr;
        const int32_t score = scoreBody(body, anchor);
        if (!scores.pushBack(JointTreeScore{body, anchor, score})) {
            return nullptr;
        }
    }
    if (scores.size() > 1) {
        sortScoresDescending(scores, 0, static_cast<int32_t>(scores.size()) - 1);
    }
    JointTreeGroup* group = nullptr;
    PointerArray stack;
    for (uint32_t i = 0; i < scores.size(); ++i) {
        const JointTreeScore& record = scores[i];
        // The body was reached from a higher-scoring one and already belongs to its tree.
        if (record.body->hasStateFlag(kBodyStateTreeVisited)) {
            continue;
        }
        JointTreeNode* tree = growTree(record.body, record.anchor, stack);
        if (tree == nullptr) {
            destroyJointTreeGroup(group);
            return nullptr;
        }
        if (group == nullptr) {
            group = sdkNew<JointTreeGroup>(kPhysicsTagJointTreeGroup);
            if (group == nullptr) {
                deleteTree(tree);
                return nullptr;
            }
        }
        if (!group->trees.pushBack(tree)) {
            // The tree is not in the group yet, so destroying the group would not free it.
            deleteTree(tree);
            destroyJointTreeGroup(group);
            return nullptr;
        }
    }
    return group;
}

} // namespace

JointTreeNode::JointTreeNode(JointTreeNode* parentNode, RigidBodyCore* nodeBody, JointCore* nodeJoint)
    : parent(parentNode), body(nodeBody), viaJoint(nodeJoint) {
    if (parent != nullptr) {
        // New children go in at the head, so siblings run from newest to oldest.
        nextSibling = parent->firstChild;
        parent->firstChild = this;
        parent->newestChild = this;
        ++parent->childCount;
    }
}

JointTreeNode::~JointTreeNode() {
    // Descendants go first, while this node's links are still whole; each of them unlinks itself
    // from its parent, which must therefore outlive it.
    deleteDescendants(this);
    if (parent != nullptr) {
        unlinkFromParent();
    }
    parent = nullptr;
    firstChild = nullptr;
    nextSibling = nullptr;
    body = nullptr;
    viaJoint = nullptr;
    newestChild = nullptr;
    childCount = 0;
}

void JointTreeNode::unlinkFromParent() {
    // Walking the links rather than the nodes lets the first child and later ones be removed in
    // the same way. The parent must not be null here.
    for (JointTreeNode** link = &parent->firstChild; *link != nullptr; link = &(*link)->nextSibling) {
        if (*link == this) {
            *link = nextSibling;
            --parent->childCount;
            break;
        }
    }
    if (parent->newestChild == this) {
        // Children are added at the head, so the first one left is also the newest one left.
        parent->newestChild = parent->firstChild;
    }
}

void JointTreeNode::visit(JointTreeVisitor& visitor) const {
    // Parents before children, siblings in order, without recursion.
    const JointTreeNode* node = this;
    while (node != nullptr) {
        visitor.visitNode(*node);
        if (node->firstChild != nullptr) {
            node = node->firstChild;
            continue;
        }
        // Climbs from a finished branch to the nearest ancestor with another sibling, but stops at
        // the starting node, so siblings of that node are not visited.
        while (node != nullptr && node != this && node->nextSibling == nullptr) {
            node = node->parent;
        }
        node = (node == nullptr || node == this) ? nullptr : node->nextSibling;
    }
}

namespace {

// The node after node in the subtree of top: its first child, else the next sibling of it or of its
// nearest ancestor below top; null at the end.
JointTreeNode* nextInSubtree(JointTreeNode* node, const JointTreeNode* top) {
    // For a top with children A and B, where A has a child C, the order is top, A, C, B and then
    // null.
    if (node->firstChild != nullptr) {
        return node->firstChild;
    }
    while (node != top && node->nextSibling == nullptr) {
        node = node->parent;
    }
    return node == top ? nullptr : node->nextSibling;
}

void projectThroughJoint(JointTreeNode& node) {
    JointCore* joint = node.viaJoint;
    // A root grown without an anchor has no joint and is passed over. Since the walk runs parents
    // first, a body is projected after the bodies between it and the root.
    if (joint != nullptr && !joint->isAnchoredToStatic() && joint->projectsBodies()) {
        joint->projectBody(node.body);
    }
}

void drawTreeNode(const JointTreeNode& node, DebugRenderer& renderer) {
    if (node.body == nullptr) {
        return;
    }
    const RigidPose& pose = node.body->massPose;
    // A body with a parent is drawn as a line from the parent's position; a root is drawn as its
    // three rotated axes instead.
    if (node.parent != nullptr && node.parent->body != nullptr) {
        renderer.addLine(node.parent->body->massPose.position, pose.position, kJointTreeLinkColour);
        return;
    }
    const float length =
        getSdkParameter(kSdkParameterBodyDebugLines) * getSdkParameter(kSdkParameterVisualizationScale);
    const Vector3 axes[3] = {{length, 0.0f, 0.0f}, {0.0f, length, 0.0f}, {0.0f, 0.0f, length}};
    for (const Vector3& axis : axes) {
        Vector3 end;
        pose.position.addInto(end, pose.rotation.rotateVector(axis));
        renderer.addLine(pose.position, end, kJointTreeAxisColour);
    }
}

} // namespace

// Walked without recursion: every node in the subtree is of this class, so the walk does for each what
// its own pass would.
void JointTreeNode::projectSubtree() {
    for (JointTreeNode* node = this; node != nullptr; node = nextInSubtree(node, this)) {
        projectThroughJoint(*node);
    }
}

void JointTreeNode::broadcastFloat(float x) {
    for (JointTreeNode* child = firstChild; child != nullptr; child = child->nextSibling) {
        child->broadcastFloat(x);
    }
}

void JointTreeNode::drawDebug(DebugRenderer& renderer) const {
    // The cast is there because nextInSubtree takes and returns plain pointers; drawing itself
    // only reads the nodes.
    auto* top = const_cast<JointTreeNode*>(this);
    for (JointTreeNode* node = top; node != nullptr; node = nextInSubtree(node, top)) {
        drawTreeNode(*node, renderer);
    }
}

bool hasJoints(const RigidBodyCore& body) {
    return body.firstEdges != nullptr || body.secondEdges != nullptr;
}

void rebuildJointTrees(RigidBodyCore& root) {
    // The request is used up even when the root wants no trees or the build gives none.
    root.clearStateFlag(kBodyStateJointTreesRequested);
    if (!root.hasStateFlag(kBodyStateJointTreesWanted)) {
        return;
    }
    JointTreeGroup* group = buildJointTreeGroup(root);
    if (group == nullptr) {
        return;
    }
    // The old group is destroyed only once the new one is complete, so a failed build leaves the
    // root with the group it had.
    destroyJointTreeGroup(static_cast<JointTreeGroup*>(root.jointGroup));
    root.jointGroup = group;
}

void visitTrees(const JointTreeGroup& group, JointTreeVisitor& visitor) {
    for (uint32_t i = 0; i < group.trees.size(); ++i) {
        static_cast<const JointTreeNode*>(group.trees.at(i))->visit(visitor);
    }
}

void projectTrees(const JointTreeGroup& group) {
    for (uint32_t i = 0; i < group.trees.size(); ++i) {
        static_cast<JointTreeNode*>(group.trees.at(i))->projectSubtree();
    }
}

void drawTrees(const JointTreeGroup& group, DebugRenderer& renderer) {
    for (uint32_t i = 0; i < group.trees.size(); ++i) {
        static_cast<const JointTreeNode*>(group.trees.at(i))->drawDebug(renderer);
    }
}

void destroyJointTreeGroup(JointTreeGroup* group) {
    if (group == nullptr) {
        return;
    }
    // Deleting a root deletes its whole tree, so one call per entry is enough. A null group is
    // accepted above because buildJointTreeGroup may fail before it has made one.
    for (uint32_t i = 0; i < group->trees.size(); ++i) {
        deleteTree(static_cast<JointTreeNode*>(group->trees.at(i)));
    }
    for (uint32_t i = 0; i < group->entries.size(); ++i) {
        deleteTreeNode(static_cast<JointTreeNode*>(group->entries.at(i)));
    }
    sdkDelete(group);
}

// The body's side of its island's group: gone when the island changes, rebuilt on request.
void RigidBodyCore::destroyJointGroup() {
    destroyJointTreeGroup(static_cast<JointTreeGroup*>(jointGroup));
    // Clearing the pointer makes a second call harmless and keeps the next rebuild from destroying
    // the same group again.
    jointGroup = nullptr;
}

void RigidBodyCore::rebuildJointTrees() {
    // The qualified name is needed: inside the class the plain name would find this member, not
    // the free function.
    vireo::physicssdk::rebuildJointTrees(*this);
}

} // namespace vireo::physicssdk
