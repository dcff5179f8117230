#pragma once
// Joint trees of a body group: for the bodies of one island joined by joints, a forest of spanning trees
// rooted at the bodies best anchored to the world (a joint to the world or to a kinematic body weighs most)
// and grown depth first through the joints. The group hangs on the island root's jointGroup and is rebuilt
// on request; the simulation layer walks its trees and the body's debug drawing visits them.

#include "physics-sdk/foundation/PhysicsArrays.h"

#include <cstdint>

namespace vireo::physicssdk {

class JointCore;
class RigidBodyCore;

// Memory tags of a group and of a tree node.
inline constexpr int32_t kPhysicsTagJointTreeGroup = 2;
inline constexpr int32_t kPhysicsTagJointTreeNode = 3;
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

// A body in a tree, reached through joint (null for a root entered without one). A new node becomes its
// parent's first child (before the previous first child) and newest child.
class JointTreeNode {
public:
    JointTreeNode(JointTreeNode* parentNode, RigidBodyCore* nodeBody, JointCore* nodeJoint);
    virtual ~JointTreeNode() = default;
    JointTreeNode(const JointTreeNode&) = delete;
    JointTreeNode& operator=(const JointTreeNode&) = delete;

    // The visitor sees this node, then each child's subtree in sibling order.
    virtual void visit(JointTreeVisitor& visitor) const;
    // The simulation layer's pass over a tree; the node itself keeps nothing for it.
    virtual void touch() {}

    JointTreeNode* parent;
    JointTreeNode* firstChild = nullptr;
    JointTreeNode* nextSibling = nullptr;
    RigidBodyCore* body;
    JointCore* joint;
    JointTreeNode* newestChild = nullptr;
    uint32_t childCount = 0;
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
void touchTrees(const JointTreeGroup& group);
// Deletes every tree node by node (children before their parent), then the owned entries (nothing for
// null).
void destroyJointTreeGroup(JointTreeGroup* group);

} // namespace vireo::physicssdk
