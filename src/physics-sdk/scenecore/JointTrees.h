#pragma once
// Joint trees of a body group: for the bodies of one island joined by joints, a forest of spanning trees
// rooted at the bodies best anchored to the world (a joint to the world or to a kinematic body weighs most)
// and grown depth first through the joints. The group hangs on the island root's jointGroup and is rebuilt
// on request. After every step the scene runs the projection pass down each tree, so that joints that
// project pull their bodies back parents first; the island root's debug drawing draws its trees.

#include "physics-sdk/foundation/PhysicsArrays.h"

#include <cstdint>

namespace vireo::physicssdk {

class DebugRenderer;
class JointCore;
class RigidBodyCore;

// Memory tags of a group and of a tree node.
inline constexpr int32_t kPhysicsTagJointTreeGroup = 2;
inline constexpr int32_t kPhysicsTagJointTreeNode = 3;
// Colours of a tree's drawing: the line from a parent's body to its child's, the axes of a top body.
inline constexpr uint32_t kJointTreeLinkColour = 0x00A000;
inline constexpr uint32_t kJointTreeAxisColour = 0xFF0000;
// Scores of a body's joints: to the world or a kinematic body, the extra for a grouping joint, to a
// dynamic body.
inline constexpr int32_t kJointTreeAnchoredScore = 100000;
inline constexpr int32_t kJointTreeGroupingScore = 100;
inline constexpr int32_t kJointTreeLinkScore = 1000;

class JointTreeNode;

// What a visit of the trees calls for every node, parents before their children.
class JointTreeVisitor {
public:
    virtual ~JointTreeVisitor() = default;
    virtual void visitNode(const JointTreeNode& node) = 0;
};

// A body in a tree, reached through viaJoint (null for a root entered without one). A new node becomes its
// parent's first child (before the previous first child) and newest child. Deleting a node deletes its
// whole subtree and takes it out of its parent's children.
class JointTreeNode {
public:
    JointTreeNode(JointTreeNode* parentNode, RigidBodyCore* nodeBody, JointCore* nodeJoint);
    virtual ~JointTreeNode();
    JointTreeNode(const JointTreeNode&) = delete;
    JointTreeNode& operator=(const JointTreeNode&) = delete;

    // The visitor sees this node, then each child's subtree in sibling order.
    virtual void visit(JointTreeVisitor& visitor) const;
    // The projection pass: each node of the subtree, parents before children and siblings first to last,
    // has its body projected through viaJoint when that joint has a side the solver moves and asks for
    // projection.
    virtual void projectSubtree();
    // Hands x on to every child, first to last; a node keeps nothing of it.
    virtual void broadcastFloat(float x);
    // With a parent body: a line from it to this body; otherwise the body's three axes, each of the tree
    // drawing parameter times the visualisation scale long. Then the children draw themselves.
    virtual void drawDebug(DebugRenderer& renderer) const;

    JointTreeNode* parent;
    JointTreeNode* firstChild = nullptr;
    JointTreeNode* nextSibling = nullptr;
    RigidBodyCore* body;
    JointCore* viaJoint;
    JointTreeNode* newestChild = nullptr;
    uint32_t childCount = 0;

private:
    // Leaves the parent's child list, so that a node deleted on its own leaves no stale child behind.
    void unlinkFromParent();
};

struct JointTreeGroup {
    PointerArray entries; // owned entries, deleted with the group
    PointerArray trees;   // JointTreeNode* roots
};

// Clears the request; with kBodyStateJointTreesWanted builds the island's trees and, when any tree
// results, replaces the root's group.
void rebuildJointTrees(RigidBodyCore& root);
// Either joint list of the body is not empty.
bool hasJoints(const RigidBodyCore& body);
void visitTrees(const JointTreeGroup& group, JointTreeVisitor& visitor);
// Runs the projection pass down every tree of the group.
void projectTrees(const JointTreeGroup& group);
void drawTrees(const JointTreeGroup& group, DebugRenderer& renderer);
// Deletes every tree (a root's deletion takes its subtree), then the owned entries (nothing for null).
void destroyJointTreeGroup(JointTreeGroup* group);

} // namespace vireo::physicssdk
