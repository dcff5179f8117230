// The scene's queries: each asks its primary scene core first and then, where the query combines
// answers, the scene cores of its compartments, in order.
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/scenecore/SceneCore.h"

namespace vireo::physicssdk {

namespace {

// False, with code 1, for a max distance the ray queries refuse (NaN included).
bool rayDistanceAccepted(float maxDistance, const char* operation) {
    // The test is strict, so a distance equal to the limit is refused. NaN fails it because every
    // comparison with NaN is false; turning the test round to refuse on less-or-equal would let
    // NaN through.
    if (maxDistance > kSceneRaycastMinDistance) {
        return true;
    }
    reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                       "PhysicsScene::%s: the max distance must exceed %g", operation,
                       static_cast<double>(kSceneRaycastMinDistance));
    return false;
}

// Calls ask on each compartment's scene core until it answers true; whether one did.
template <typename Ask> bool anyCompartmentAnswers(const SceneExtension& extension, Ask ask) {
    for (uint32_t i = 0; i < extension.getCompartmentCount(); ++i) {
        SceneCore* compartment = extension.getCompartmentScene(i);
        // An empty compartment slot is skipped, and the first true answer ends the loop, so the
        // compartments after it are not queried at all.
        if (compartment != nullptr && ask(*compartment)) {
            return true;
        }
    }
    return false;
}

// The sum of ask over the compartments' scene cores.
template <typename Ask> uint32_t compartmentCount(const SceneExtension& extension, Ask ask) {
    uint32_t total = 0;
    for (uint32_t i = 0; i < extension.getCompartmentCount(); ++i) {
        // A compartment without a scene core adds nothing to the sum. Unlike the any-queries there
        // is no early end, since each remaining compartment can still add hits.
        if (SceneCore* compartment = extension.getCompartmentScene(i)) {
            total += ask(*compartment);
        }
    }
    return total;
}

// An overlap's count over the primary scene core and then the compartments. Without a report the
// compartments fill the caller's buffer after what the scene cores before them wrote, while room is left.
template <typename Ask>
uint32_t combinedOverlap(SceneCore& primary, const SceneExtension& extension, uint32_t count, void** buffer,
                         ShapeOverlapReport* report, Ask ask) {
    // The primary scene core gets the caller's whole buffer, and its count decides where the first
    // compartment may start writing.
    uint32_t total = ask(primary, count, buffer);
    for (uint32_t i = 0; i < extension.getCompartmentCount(); ++i) {
        SceneCore* compartment = extension.getCompartmentScene(i);
        if (compartment == nullptr) {
            continue;
        }
        // With a report, each scene core is given the same count and the start of the same buffer,
        // so the buffer is not divided between them and the total is the plain sum of their
        // counts.
        if (report != nullptr) {
            total += ask(*compartment, count, buffer);
        } else if (buffer != nullptr && total < count) {
            // The room shrinks by what is already counted. With count 8 and 5 found by the
            // primary, the first compartment gets 3 slots starting at buffer + 5; if it fills
            // them, total is 8 and the later compartments are not asked. The test total < count
            // also keeps the unsigned subtraction from wrapping. With neither a report nor a
            // buffer, only the primary's count is returned.
            total += ask(*compartment, count - total, buffer + total);
        }
    }
    return total;
}

// The closest hit of the primary scene core and the compartments: the user-facing shape hit, with hit the
// nearest one's record.
template <typename Ask>
void* closestOverAll(SceneCore& primary, const SceneExtension& extension, RaycastHit& hit, Ask ask) {
    void* closest = ask(primary, hit);
    for (uint32_t i = 0; i < extension.getCompartmentCount(); ++i) {
        SceneCore* compartment = extension.getCompartmentScene(i);
        if (compartment == nullptr) {
            continue;
        }
        // Each compartment writes into a record of its own, so a miss or a farther hit cannot
        // overwrite the nearest hit found so far.
        RaycastHit candidate;
        void* shape = ask(*compartment, candidate);
        // While nothing has been hit, hit.distance means nothing, so the null test has to come
        // first and the first shape found is taken whatever its distance. After that only a
        // strictly nearer hit replaces it: with the primary at 4.0 and two compartments both at
        // 2.5, the first of the two wins.
        if (shape != nullptr && (closest == nullptr || candidate.distance < hit.distance)) {
            closest = shape;
            // The shape and its record are replaced together, so the returned pointer and the hit
            // describe the same shape.
            hit = candidate;
        }
    }
    // Null means that no scene core found a shape; the caller should then not read hit as a
    // result.
    return closest;
}

} // namespace

// ---- raycasts ----

bool SdkScene::raycastAnyBounds(const Ray& ray, uint32_t shapeTypes, uint32_t groups, float maxDistance,
                                const GroupMask* groupFilterMask) {
    // The scene core is tested first, so without one the query answers false and reports no error,
    // even for a refused distance.
    if (m_lowLevelScene == nullptr || !rayDistanceAccepted(maxDistance, "raycastAnyBounds")) {
        return false;
    }
    auto ask = [&](SceneCore& scene) {
        return physicssdk::raycastAnyBounds(scene, ray, shapeTypes, groups, maxDistance, groupFilterMask);
    };
    // The primary's true answer short-circuits the rest, so compartments are searched only after
    // it has found nothing.
    return ask(*m_lowLevelScene) || anyCompartmentAnswers(m_extension, ask);
}

bool SdkScene::raycastAnyShape(const Ray& ray, uint32_t shapeTypes, uint32_t groups, float maxDistance,
                               const GroupMask* groupFilterMask, ShapeCore** cache) {
    if (m_lowLevelScene == nullptr || !rayDistanceAccepted(maxDistance, "raycastAnyShape")) {
        return false;
    }
    // Captures by reference are enough here, because the lambda is only called before this method
    // returns.
    auto ask = [&](SceneCore& scene) {
        return physicssdk::raycastAnyShape(scene, ray, shapeTypes, groups, maxDistance, groupFilterMask,
                                           cache);
    };
    return ask(*m_lowLevelScene) || anyCompartmentAnswers(m_extension, ask);
}

uint32_t SdkScene::raycastAllBounds(const Ray& ray, RaycastReport* report, uint32_t shapeTypes,
                                    uint32_t groups, float maxDistance, uint32_t hintFlags,
                                    const GroupMask* groupFilterMask) {
    if (m_lowLevelScene == nullptr || !rayDistanceAccepted(maxDistance, "raycastAllBounds")) {
        return 0;
    }
    auto ask = [&](SceneCore& scene) {
        return physicssdk::raycastAllBounds(scene, ray, report, shapeTypes, groups, maxDistance, hintFlags,
                                            groupFilterMask);
    };
    // The two counts are added without removing duplicates. The same report is handed to each
    // scene core, so it can be called for shapes of the primary and of the compartments within one
    // query.
    return ask(*m_lowLevelScene) + compartmentCount(m_extension, ask);
}

uint32_t SdkScene::raycastAllShapes(const Ray& ray, RaycastReport* report, uint32_t shapeTypes,
                                    uint32_t groups, float maxDistance, uint32_t hintFlags,
                                    const GroupMask* groupFilterMask) {
    if (m_lowLevelScene == nullptr || !rayDistanceAccepted(maxDistance, "raycastAllShapes")) {
        return 0;
    }
    auto ask = [&](SceneCore& scene) {
        return physicssdk::raycastAllShapes(scene, ray, report, shapeTypes, groups, maxDistance, hintFlags,
                                            groupFilterMask);
    };
    // The result is the sum over the primary and the compartments: 3 hits in the primary and 2 in
    // a compartment give 5.
    return ask(*m_lowLevelScene) + compartmentCount(m_extension, ask);
}

void* SdkScene::raycastClosestBounds(const Ray& ray, uint32_t shapeTypes, RaycastHit& hit, uint32_t groups,
                                     float maxDistance, uint32_t hintFlags,
                                     const GroupMask* groupFilterMask) {
    if (m_lowLevelScene == nullptr || !rayDistanceAccepted(maxDistance, "raycastClosestBounds")) {
        return nullptr;
    }
    // The lambda takes the record to fill as a parameter, which lets closestOverAll pass the
    // caller's hit for the primary and a separate candidate for each compartment.
    return closestOverAll(*m_lowLevelScene, m_extension, hit, [&](SceneCore& scene, RaycastHit& out) {
        return physicssdk::raycastClosestBounds(scene, ray, shapeTypes, out, groups, maxDistance, hintFlags,
                                                groupFilterMask);
    });
}

void* SdkScene::raycastClosestShape(const Ray& ray, uint32_t shapeTypes, RaycastHit& hit, uint32_t groups,
                                    float maxDistance, uint32_t hintFlags, const GroupMask* groupFilterMask,
                                    ShapeCore** cache) {
    if (m_lowLevelScene == nullptr || !rayDistanceAccepted(maxDistance, "raycastClosestShape")) {
        return nullptr;
    }
    // The closest hint is added to whatever the caller asked for, so it reaches each scene core
    // even when hintFlags is 0. The other hint bits pass through unchanged.
    const uint32_t hints = hintFlags | kSceneRaycastClosestHint;
    return closestOverAll(*m_lowLevelScene, m_extension, hit, [&](SceneCore& scene, RaycastHit& out) {
        return physicssdk::raycastClosestShape(scene, ray, shapeTypes, out, groups, maxDistance, hints,
                                               groupFilterMask, cache);
    });
}

// ---- overlaps ----

uint32_t SdkScene::overlapSphereShapes(const BoundingSphere& sphere, uint32_t shapeTypes, uint32_t count,
                                       void** buffer, ShapeOverlapReport* report, uint32_t groups,
                                       const GroupMask* groupFilterMask, bool exact) {
    // Overlaps have no distance to check, so a missing scene core is the only case refused before
    // the query runs.
    if (m_lowLevelScene == nullptr) {
        return 0;
    }
    // Only the primary scene core is asked here, so shapes in the compartments are neither counted
    // nor written to the buffer.
    return physicssdk::overlapSphereShapes(*m_lowLevelScene, sphere, shapeTypes, count, buffer, report,
                                           groups, groupFilterMask, exact);
}

uint32_t SdkScene::overlapMinMaxBoxShapes(const MinMaxBox& box, uint32_t shapeTypes, uint32_t count,
                                          void** buffer, ShapeOverlapReport* report, uint32_t groups,
                                          const GroupMask* groupFilterMask, bool exact) {
    if (m_lowLevelScene == nullptr) {
        return 0;
    }
    // The lambda's room and into stand for the part of the buffer given to the scene core being
    // asked. Passing the captured count and buffer instead would make a compartment overwrite the
    // results of those before it.
    return combinedOverlap(*m_lowLevelScene, m_extension, count, buffer, report,
                           [&](SceneCore& scene, uint32_t room, void** into) {
                               return physicssdk::overlapMinMaxBoxShapes(scene, box, shapeTypes, room, into,
                                                                         report, groups, groupFilterMask,
                                                                         exact);
                           });
}

uint32_t SdkScene::overlapOrientedBoxShapes(const OrientedBox& box, uint32_t shapeTypes, uint32_t count,
                                            void** buffer, ShapeOverlapReport* report, uint32_t groups,
                                            const GroupMask* groupFilterMask, bool exact) {
    if (m_lowLevelScene == nullptr) {
        return 0;
    }
    // The box is the same for each scene core, while room and into change from one to the next as
    // combinedOverlap hands out the rest of the buffer.
    return combinedOverlap(*m_lowLevelScene, m_extension, count, buffer, report,
                           [&](SceneCore& scene, uint32_t room, void** into) {
                               return physicssdk::overlapOrientedBoxShapes(scene, box, shapeTypes, room, into,
                                                                           report, groups, groupFilterMask,
                                                                           exact);
                           });
}

uint32_t SdkScene::overlapCapsuleShapes(const simulation::CapsuleVolume& capsule, uint32_t shapeTypes,
                                        uint32_t count, void** buffer, ShapeOverlapReport* report,
                                        uint32_t groups, const GroupMask* groupFilterMask, bool exact) {
    if (m_lowLevelScene == nullptr) {
        return 0;
    }
    // As with the box overlaps, a returned total can cover several scene cores, with the primary's
    // shapes first in the buffer when no report is given.
    return combinedOverlap(*m_lowLevelScene, m_extension, count, buffer, report,
                           [&](SceneCore& scene, uint32_t room, void** into) {
                               return physicssdk::overlapCapsuleShapes(scene, capsule, shapeTypes, room, into,
                                                                       report, groups, groupFilterMask,
                                                                       exact);
                           });
}

uint32_t SdkScene::overlapShapesE(PhysicsShape* shape, uint32_t shapeTypes, uint32_t count, void** buffer,
                                  ShapeOverlapReport* report, uint32_t groups,
                                  const GroupMask* groupFilterMask, bool exact) {
    // The shape given by the caller is turned into its low-level shape before anything is queried,
    // and a null result is reported as an invalid parameter and counts as no overlap.
    ShapeCore* volume = lowLevelShapeOf(shape);
    if (volume == nullptr) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::overlapShapesE: the shape is not a shape of this scene");
        return 0;
    }
    // The one low-level shape serves as the volume for the compartments too, although it is looked
    // up just once.
    return combinedOverlap(*m_lowLevelScene, m_extension, count, buffer, report,
                           [&](SceneCore& scene, uint32_t room, void** into) {
                               return physicssdk::overlapShapesE(scene, *volume, shapeTypes, room, into,
                                                                 report, groups, groupFilterMask, exact);
                           });
}

uint32_t SdkScene::overlapPlanesShapes(uint32_t planeCount, const Plane* planes, uint32_t shapeTypes,
                                       uint32_t count, void** buffer, ShapeOverlapReport* report,
                                       uint32_t groups, const GroupMask* groupFilterMask) {
    // Too many planes only brings a warning: the query still runs with all of them. The test comes
    // before the scene core check, so the warning is given even when the method then returns 0.
    if (planeCount > kSceneOverlapPlaneWarningCount) {
        reportPhysicsError(kPhysicsErrorWarning, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::overlapPlanesShapes: %u planes, more than %u", planeCount,
                           kSceneOverlapPlaneWarningCount);
    }
    if (m_lowLevelScene == nullptr) {
        return 0;
    }
    // The planes are passed on by pointer for each scene core asked, so the caller's array must
    // stay valid and unchanged until the method returns, report calls included.
    return combinedOverlap(*m_lowLevelScene, m_extension, count, buffer, report,
                           [&](SceneCore& scene, uint32_t room, void** into) {
                               return physicssdk::overlapPlanesShapes(scene, planeCount, planes, shapeTypes,
                                                                      room, into, report, groups,
                                                                      groupFilterMask);
                           });
}

bool SdkScene::overlapSphereAny(const BoundingSphere& sphere, uint32_t shapeTypes, uint32_t groups,
                                const GroupMask* groupFilterMask) {
    if (m_lowLevelScene == nullptr) {
        return false;
    }
    auto ask = [&](SceneCore& scene) {
        return physicssdk::overlapSphereAny(scene, sphere, shapeTypes, groups, groupFilterMask);
    };
    // Compartments count for this answer: a sphere that touches nothing in the primary but one
    // shape in a compartment gives true.
    return ask(*m_lowLevelScene) || anyCompartmentAnswers(m_extension, ask);
}

bool SdkScene::overlapMinMaxBoxAny(const MinMaxBox& box, uint32_t shapeTypes, uint32_t groups,
                                   const GroupMask* groupFilterMask) {
    if (m_lowLevelScene == nullptr) {
        return false;
    }
    auto ask = [&](SceneCore& scene) {
        return physicssdk::overlapMinMaxBoxAny(scene, box, shapeTypes, groups, groupFilterMask);
    };
    // No buffer or report is involved, so the search can stop at the first scene core that answers
    // true.
    return ask(*m_lowLevelScene) || anyCompartmentAnswers(m_extension, ask);
}

bool SdkScene::overlapOrientedBoxAny(const OrientedBox& box, uint32_t shapeTypes, uint32_t groups,
                                     const GroupMask* groupFilterMask) {
    if (m_lowLevelScene == nullptr) {
        return false;
    }
    auto ask = [&](SceneCore& scene) {
        return physicssdk::overlapOrientedBoxAny(scene, box, shapeTypes, groups, groupFilterMask);
    };
    // False means that the primary and each compartment with a scene core were asked and none
    // found an overlap.
    return ask(*m_lowLevelScene) || anyCompartmentAnswers(m_extension, ask);
}

bool SdkScene::overlapCapsuleAny(const simulation::CapsuleVolume& capsule, uint32_t shapeTypes,
                                 uint32_t groups, const GroupMask* groupFilterMask) {
    if (m_lowLevelScene == nullptr) {
        return false;
    }
    auto ask = [&](SceneCore& scene) {
        return physicssdk::overlapCapsuleAny(scene, capsule, shapeTypes, groups, groupFilterMask);
    };
    // The order matters for cost only, not for the answer: a true from the primary saves the
    // compartment queries.
    return ask(*m_lowLevelScene) || anyCompartmentAnswers(m_extension, ask);
}

// ---- sweeps ----

namespace {

// Gathers the options that the box and capsule sweeps share, so both fill the argument record the
// same way. The pointers are stored as given, so the hits, report and mask must outlive the sweep
// call.
SceneSweepArguments sceneSweepArguments(uint32_t flags, void* userData, uint32_t count, SweepHit* hits,
                                        SweepBatchReport* report, uint32_t groups,
                                        const GroupMask* groupFilterMask) {
    SceneSweepArguments arguments;
    arguments.flags = flags;
    arguments.userData = userData;
    arguments.count = count;
    arguments.hits = hits;
    arguments.report = report;
    arguments.groups = groups;
    arguments.groupFilterMask = groupFilterMask;
    return arguments;
}

} // namespace

uint32_t SdkScene::sweepOrientedBox(const OrientedBox& box, const Vector3& motion, uint32_t flags,
                                    void* userData, uint32_t count, SweepHit* hits, SweepBatchReport* report,
                                    uint32_t groups, const GroupMask* groupFilterMask) {
    if (m_lowLevelScene == nullptr) {
        return 0;
    }
    // Sweeps go to the primary scene core alone, and its return value is passed back unchanged;
    // shapes in the compartments are not swept.
    return physicssdk::sweepOrientedBox(
        *m_lowLevelScene, box, motion,
        sceneSweepArguments(flags, userData, count, hits, report, groups, groupFilterMask));
}

uint32_t SdkScene::sweepCapsule(const simulation::CapsuleVolume& capsule, const Vector3& motion,
                                uint32_t flags, void* userData, uint32_t count, SweepHit* hits,
                                SweepBatchReport* report, uint32_t groups, const GroupMask* groupFilterMask) {
    if (m_lowLevelScene == nullptr) {
        return 0;
    }
    // The argument record is a temporary that lives until the end of this full expression, which
    // covers the whole sweep call.
    return physicssdk::sweepCapsule(
        *m_lowLevelScene, capsule, motion,
        sceneSweepArguments(flags, userData, count, hits, report, groups, groupFilterMask));
}

// ---- query batches ----

SceneQueryBatch* SdkScene::createQueryBatch(const SceneQueryBatchDescriptor& descriptor) {
    if (m_lowLevelScene == nullptr) {
        return nullptr;
    }
    // The batch is made on the primary scene core and must be released on that same one, as both
    // release calls below do.
    SceneQueryBatch* batch = physicssdk::createQueryBatch(*m_lowLevelScene, descriptor);
    if (batch == nullptr) {
        return nullptr;
    }
    // The size before the push is kept because the push is not checked through a return value;
    // growth by exactly one is the sign that the batch was stored.
    const uint32_t count = m_queryBatches.size();
    m_queryBatches.pushBack(batch);
    if (m_queryBatches.size() != count + 1) {
        // A batch missing from the list could never be released through releaseQueryBatch, which
        // only accepts listed ones, so it is given back at once and the caller gets null.
        physicssdk::releaseQueryBatch(*m_lowLevelScene, batch);
        return nullptr;
    }
    // The notice goes out only after the batch is listed, so a creation that failed is never
    // announced.
    notifyChange({kSceneChangeQueryBatchCreated, batch});
    return batch;
}

bool SdkScene::releaseQueryBatch(SceneQueryBatch* batch) {
    // The notice is sent before the batch is released, so the pointer it carries does not yet
    // refer to a freed batch.
    notifyChange({kSceneChangeQueryBatchReleased, batch});
    // The null test is part of the loop condition, so a null batch skips the search and gives
    // false.
    for (uint32_t i = 0; batch != nullptr && i < m_queryBatches.size(); ++i) {
        // Only addresses are compared, so a pointer that is not in the list is not dereferenced by
        // this search and is not passed on for release.
        if (m_queryBatches.at(i) == batch) {
            // The entry leaves the list before the batch is released, so the list never holds a
            // released batch. Returning right after is what makes it fine to change the array
            // inside the loop.
            m_queryBatches.removeSwapLast(batch, nullptr);
            physicssdk::releaseQueryBatch(*m_lowLevelScene, batch);
            return true;
        }
    }
    return false;
}

} // namespace vireo::physicssdk
