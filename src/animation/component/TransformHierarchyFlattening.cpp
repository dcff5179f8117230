/*
 * Converts a character between a full hierarchy of bone transforms and a flat one. Flattening
 * frees the skinned renderers from their bones, hangs the descendants directly below the animation
 * root and destroys the entities that are not needed. Restoring finds or creates a transform for
 * the skeleton's nodes from the avatar's stored paths, then binds the renderers again through the
 * bone hashes of their meshes. Both directions start with the same character lookup, consult the
 * animator's hierarchy flag to see whether there is work, and change that flag last.
 */
#include "animation/component/TransformHierarchyFlattening.h"

#include "animation/avatar/AnimationRootSearch.h"
#include "animation/avatar/AvatarAsset.h"
#include "animation/component/AnimatorComponent.h"
#include "core/containers/TreeMap.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/SkinningRenderer.h"
#include "world/Transform.h"
#include "world/components/ComponentAddition.h"
#include "world/components/ObjectDestruction.h"
#include "world/entities/Entity.h"

#include <cstring>

namespace vireo {

namespace {

// What both directions work on: the entity's animator, its avatar and the animation root.
struct HierarchyCharacter {
    AnimatorComponent* animator = nullptr;
    AvatarAsset* avatar = nullptr;
    Transform* root = nullptr;
};

// On failure the record may be partly filled, for instance with an animator but no avatar, so its
// fields count only after a true answer.
bool hierarchyFindCharacter(Entity& entity, HierarchyCharacter& out) {
    out.animator =
        static_cast<AnimatorComponent*>(entity.findComponentDerivedFrom(AnimatorComponent::kClassId));
    if (out.animator == nullptr) {
        return false;
    }
    out.avatar = static_cast<AvatarAsset*>(out.animator->getAvatar().resolveChecked(AvatarAsset::kClassId));
    Component* own = entity.getTransform();
    if (out.avatar == nullptr || own == nullptr) {
        return false;
    }
    // The search is given the animator's current mode, so it has to run before either direction
    // changes the flag.
    out.root = findAnimationRootTransform(out.avatar->constant, *static_cast<Transform*>(own),
                                          out.animator->getUsesTransformHierarchy());
    return out.root != nullptr;
}

// The text after the last '/', the whole text without one.
const char* hierarchyLastComponent(const char* path) {
    // "a/b/c" gives "c", and a path that ends in '/' gives an empty text. The result points into
    // the argument and lives no longer than it.
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// Every skinned renderer below the transform, inactive ones included.
void hierarchySkinnedRenderers(Transform& root, DynamicArray<SkinningRenderer*>& out) {
    DynamicArray<Transform*> transforms(kMemLabelTemp);
    collectTransformsDepthFirst(root, transforms);
    for (Transform* transform : transforms) {
        Entity* entity = transform->getEntity();
        Component* renderer =
            entity != nullptr ? entity->findComponentDerivedFrom(SkinningRenderer::kClassId) : nullptr;
        if (renderer != nullptr) {
            out.pushBack(static_cast<SkinningRenderer*>(renderer));
        }
    }
}

// The renderers draw without bones from now on, each placed where its root bone was.
void hierarchyDetachBones(Transform& root) {
    DynamicArray<SkinningRenderer*> renderers(kMemLabelTemp);
    hierarchySkinnedRenderers(root, renderers);
    for (SkinningRenderer* renderer : renderers) {
        Transform* own = static_cast<Transform*>(renderer->getEntity()->getTransform());
        auto* bone = static_cast<Transform*>(renderer->rootBone.resolveChecked(Transform::kClassId));
        // The bone's world place must be read before the reference is cleared below. Position and
        // rotation are carried over, scale is not.
        if (bone != nullptr && own != nullptr) {
            Vector3 position;
            Quaternion rotation;
            bone->getWorldPositionAndRotation(position, rotation);
            own->setWorldPositionAndRotation(position, rotation);
        }
        renderer->rootBone = ObjectReference{};
        renderer->setBones(DynamicArray<ObjectReference>(kMemLabelTemp));
    }
}

// ---- restoring ----

// The stored path of every skeleton node, empty where the avatar has none.
void hierarchyNodePaths(const AvatarAsset& avatar, const SkeletonBlob& skeleton, DynamicArray<String>& out) {
    const uint32_t* ids = skeleton.nodeIds.get();
    out.resize(skeleton.nodeCount);
    for (uint32_t i = 0; i < skeleton.nodeCount; ++i) {
        // Nodes without a stored path still get an entry, so that an index into the paths is
        // always the node's index.
        const String* path = ids != nullptr ? avatar.nameTable.find(ids[i]) : nullptr;
        out[i] = path != nullptr ? *path : String();
    }
}

Transform* hierarchyNodeTransform(Transform& root, const char* name) {
    // Nodes that survived the flattening are reused by name, wherever they hang below the root;
    // only missing ones are created.
    if (Transform* found = root.findDescendantByName(name)) {
        return found;
    }
    Entity* made = createEntityWithComponents(name, nullptr);
    if (made == nullptr) {
        return nullptr;
    }
    // Adds a transform only if the new entity came without one.
    if (made->getTransform() == nullptr) {
        addComponentsByName(made, Transform::kClassName, nullptr);
    }
    return static_cast<Transform*>(made->getTransform());
}

// A path without '/' belongs directly below the root. For "Hips/Spine/Chest" the last slash is at
// offset 10, so the first 10 characters, "Hips/Spine", are looked up.
Transform* hierarchyParentOf(Transform& root, const String& path) {
    const char* slash = std::strrchr(path.c_str(), '/');
    if (slash == nullptr) {
        return &root;
    }
    return root.findByPath(path.c_str(), static_cast<size_t>(slash - path.c_str()));
}

// The fields are assigned directly, so the scale kind and the change message have to follow, once
// all three values are in place.
void hierarchyPlaceNode(Transform& node, const BlobTransform& pose) {
    node.localPosition = Vector3{pose.translation.x, pose.translation.y, pose.translation.z};
    node.localRotation = Quaternion{pose.rotation.x, pose.rotation.y, pose.rotation.z, pose.rotation.w};
    node.localScale = Vector3{pose.scale.x, pose.scale.y, pose.scale.z};
    node.updateScaleKind();
    node.sendTransformChanged(kTransformChangedLocalValues);
}

void hierarchyRebuildNodes(Transform& root, const SkeletonBlob& skeleton, const NodePoseSet* pose,
                           const DynamicArray<String>& paths) {
    // Node 0 is left out because the animation root already stands for it. Parents are looked up
    // by path among the nodes placed so far, so the loop counts on a parent having a lower index
    // than its children.
    for (uint32_t i = 1; i < skeleton.nodeCount; ++i) {
        Transform* node = hierarchyNodeTransform(root, hierarchyLastComponent(paths[i].c_str()));
        if (node == nullptr) {
            continue;
        }
        // The parent comes first because the pose values are local to it. A node without a pose
        // entry keeps the world place it had.
        node->setParent(hierarchyParentOf(root, paths[i]), kSetParentKeepWorldPlace);
        if (pose != nullptr && i < pose->transforms.count) {
            hierarchyPlaceNode(*node, pose->transforms[i]);
        }
    }
}

// Goes from hash to node index to stored path to transform; null when the skeleton lacks the hash
// or nothing lies at the path. This needs the rebuilt hierarchy, so it runs after
// hierarchyRebuildNodes.
Transform* hierarchyBoneByHash(Transform& root, const SkeletonBlob& skeleton,
                               const DynamicArray<String>& paths, uint32_t hash) {
    const int32_t node = findSkeletonNodeById(&skeleton, hash);
    if (node < 0 || static_cast<uint32_t>(node) >= paths.size()) {
        return nullptr;
    }
    return root.findByPath(paths[static_cast<uint32_t>(node)].c_str());
}

void hierarchyRebindBones(Transform& root, const SkeletonBlob& skeleton, const DynamicArray<String>& paths) {
    DynamicArray<SkinningRenderer*> renderers(kMemLabelTemp);
    hierarchySkinnedRenderers(root, renderers);
    for (SkinningRenderer* renderer : renderers) {
        Mesh* mesh = renderer->getMesh();
        if (mesh == nullptr) {
            continue;
        }
        // An id of 0 leaves the renderer's root bone as it is, and so does a bone that is the
        // renderer's own transform.
        if (mesh->extraBoneId != 0) {
            Transform* bone = hierarchyBoneByHash(root, skeleton, paths, mesh->extraBoneId);
            if (bone != renderer->getEntity()->getTransform()) {
                renderer->rootBone = ObjectReference{bone != nullptr ? bone->getInstanceId() : 0};
            }
        }
        DynamicArray<ObjectReference> bones(kMemLabelTemp);
        bones.resize(mesh->boneIds.size());
        for (size_t b = 0; b < mesh->boneIds.size(); ++b) {
            Transform* bone = hierarchyBoneByHash(root, skeleton, paths, mesh->boneIds[b]);
            // A bone that is not found keeps its slot with an id of 0, since bones[b] must stay in
            // step with the mesh's boneIds[b]. With the second of three missing, slots 0 and 2 are
            // still right.
            bones[b] = ObjectReference{bone != nullptr ? bone->getInstanceId() : 0};
        }
        renderer->setBones(bones);
    }
}

} // namespace

// Takes child 0 again and again because each successful move removes it from the list. For a
// transform with children B (holding C) and D, the moves are B, C, D. A failed move returns, as
// the same child would otherwise come up forever. The loop relies on newParent being a different
// transform.
void moveDescendantsUnder(Transform& transform, Transform& newParent) {
    while (transform.getChildCount() != 0) {
        Transform* child = transform.getChild(0);
        if (child == nullptr || !child->setParent(&newParent, kSetParentKeepWorldPlace)) {
            return;
        }
        moveDescendantsUnder(*child, newParent);
    }
}

void flattenChildren(Entity& entity) {
    Component* own = entity.getTransform();
    if (own == nullptr) {
        return;
    }
    Transform& root = *static_cast<Transform*>(own);
    // The direct children are listed first because the moves add new children to the root while
    // the loop runs.
    DynamicArray<Transform*> children(kMemLabelTemp);
    for (size_t i = 0; i < root.getChildCount(); ++i) {
        children.pushBack(root.getChild(i));
    }
    for (Transform* child : children) {
        if (child != nullptr) {
            moveDescendantsUnder(*child, root);
        }
    }
}

// Keeps a transform if its entity has more than one component, if it is named, or if something
// below it is kept; the entities of the rest are destroyed.
void pruneTransformHierarchy(Entity& entity, const char* const* names, uint32_t count) {
    Component* own = entity.getTransform();
    if (own == nullptr) {
        return;
    }
    Transform& root = *static_cast<Transform*>(own);
    DynamicArray<Transform*> transforms(kMemLabelTemp);
    collectTransformsDepthFirst(root, transforms);
    TreeMap<Transform*, bool> keep;
    for (Transform* transform : transforms) {
        const Entity* owner = transform->getEntity();
        keep[transform] = owner != nullptr && owner->getComponentCount() > 1;
    }
    for (uint32_t n = 0; n < count; ++n) {
        Transform* named = names[n] != nullptr ? root.findByPath(names[n]) : nullptr;
        // Flattened nodes hang below the animation root, which may lie deeper than the entity's own
        // transform: a name that is no path from here names the first node of that name below.
        if (named == nullptr && names[n] != nullptr) {
            named = root.findDescendantByName(names[n]);
        }
        // The count test keeps transforms outside the collected set from being added to the map.
        if (named != nullptr && keep.count(named) != 0) {
            keep[named] = true;
        }
    }
    // Depth-first order puts parents before children, so walking backwards carries a mark up the
    // whole chain in one pass: for A/B/C with only C kept, C marks B and then B marks A. The
    // condition tests before it decrements, so the unsigned index ends cleanly at 0.
    for (size_t i = transforms.size(); i-- > 0;) {
        Transform* parent = transforms[i]->getParent();
        if (keep[transforms[i]] && parent != nullptr && keep.count(parent) != 0) {
            keep[parent] = true;
        }
    }
    // Backwards again, so descendants go before their parents and no entry is read after an
    // ancestor was destroyed. The entity itself is spared even when nothing marks it.
    for (size_t i = transforms.size(); i-- > 0;) {
        Entity* owner = transforms[i]->getEntity();
        if (!keep[transforms[i]] && owner != nullptr && owner != &entity) {
            destroyObjectImmediately(owner, false);
        }
    }
}

void flattenTransformHierarchy(Entity& entity, const char* const* exposedPaths, uint32_t count) {
    HierarchyCharacter character;
    if (!hierarchyFindCharacter(entity, character) || !character.animator->getUsesTransformHierarchy()) {
        return;
    }
    // Must come before the moves and the pruning, while the root bones still exist and stand in
    // their old places.
    hierarchyDetachBones(*character.root);
    if (Entity* rootEntity = character.root->getEntity()) {
        flattenChildren(*rootEntity);
    }
    DynamicArray<const char*> names(kMemLabelTemp);
    for (uint32_t i = 0; i < count; ++i) {
        // The full paths no longer hold once the nodes are flat, so "Hips/Spine/Head" is searched
        // as "Head". Null entries are passed on to keep the count right, and the pruning skips
        // them.
        names.pushBack(exposedPaths[i] != nullptr ? hierarchyLastComponent(exposedPaths[i]) : nullptr);
    }
    pruneTransformHierarchy(entity, names.data(), count);
    character.animator->setUsesTransformHierarchy(false);
}

// False means that no complete character was found; one already in hierarchy mode answers true
// with nothing touched.
bool restoreTransformHierarchy(Entity& entity) {
    HierarchyCharacter character;
    if (!hierarchyFindCharacter(entity, character)) {
        return false;
    }
    if (character.animator->getUsesTransformHierarchy()) {
        return true;
    }
    const AvatarRootRecord* definition = character.avatar->constant;
    const SkeletonBlob* skeleton = definition != nullptr ? definition->skeleton.get() : nullptr;
    // Without a skeleton there is nothing to rebuild or bind, yet the mode is still switched and
    // the answer is true.
    if (skeleton != nullptr) {
        DynamicArray<String> paths(kMemLabelTemp);
        hierarchyNodePaths(*character.avatar, *skeleton, paths);
        hierarchyRebuildNodes(*character.root, *skeleton, definition->secondaryPose.get(), paths);
        hierarchyRebindBones(*character.root, *skeleton, paths);
    }
    character.animator->setUsesTransformHierarchy(true);
    return true;
}

} // namespace vireo
