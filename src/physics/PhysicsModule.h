#pragma once
// The physics module's state, which every 3D physics component reaches: the SDK root, the main scene that
// is stepped and queried, and the inactive-body scene that holds the actors of inactive bodies. All of it
// is null before the module starts, after it stops, and when the SDK could not be created.

namespace vireo {

namespace physicssdk {
class PhysicsScene;
class SdkRoot;
} // namespace physicssdk

class PhysicsManager;

// The scene every active rigid body, static collider, joint and material lives in.
physicssdk::PhysicsScene* getMainPhysicsScene();
// The scene, never stepped, that keeps the actors of bodies whose entities are inactive.
physicssdk::PhysicsScene* getInactiveBodyScene();
// The manager in slot 9 of the manager table; null while none is loaded.
PhysicsManager* getPhysicsManager();

// Creates the inactive-body scene when it is missing and a new main scene. Nothing without an SDK.
void createPhysicsScenes();
// Releases the main scene and the inactive-body scene.
void releasePhysicsScenes();

} // namespace vireo
