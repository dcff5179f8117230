#pragma once
// PlanarPhysicsSettings (class 19, a global manager in slot 16 of the manager table): the project's 2D
// physics settings. Gravity, the fallback material, the solver iteration counts, the Box2D tunables (read by
// the vendored Box2D at run time through b2_tunables), three behaviour flags of the queries and the contact
// reporting, and the 32 x 32 layer collision matrix. Its class callbacks start and stop the 2D physics
// module (PlanarPhysicsModule.h).
//
// Every setter clamps as the consistency check does: iteration counts to at least 1, the float tunables to
// [kPhysicsEpsilon, kPhysicsValueMax] (the polygon radius to [kPhysicsEpsilon, 1]).

#include "core/containers/DynamicArray.h"
#include "core/objects/ObjectReference.h"
#include "math/Vector.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/ManagerBase.h"

#include <cstdint>

namespace vireo {

// The older stored name of invalidatedEventsStopDelivery, mapped by the converting reader.
inline constexpr char kPlanarSettingsOldStopDeliveryFieldName[] = "changeStopsCallbacks";

class PlanarPhysicsSettings : public GlobalManager {
public:
    static constexpr int32_t kClassId = 19;
    static constexpr char kClassName[] = "PlanarPhysicsSettings";

    // The manager base and an empty layer matrix; the object system resets it at once.
    PlanarPhysicsSettings(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }

    // The reset values (the fallback material is kept).
    void reset() override;
    // The clamps, applied to loaded values.
    void validate() override { checkConsistency(); }
    void checkConsistency();
    // After loading: gravity and tunables reach Box2D.
    void awake(int32_t mode) override;

    // ---- gravity and iterations ----
    const Vector2& getGravity() const { return gravity; }
    // Stores and applies (applyPlanarGravity).
    void setGravity(const Vector2& value);
    int32_t getVelocityIterations() const { return velocityIterations; }
    int32_t getPositionIterations() const { return positionIterations; }
    void setVelocityIterations(int32_t value);
    void setPositionIterations(int32_t value);

    // ---- the tunables (each setter clamps, stores and calls applyPlanarTunables) ----
    float getVelocityThreshold() const { return velocityThreshold; }
    float getMaxLinearCorrection() const { return maxLinearCorrection; }
    float getMaxAngularCorrection() const { return maxAngularCorrection; }
    float getMaxTranslation() const { return maxTranslation; }
    float getMaxRotation() const { return maxRotation; }
    float getPolygonRadius() const { return polygonRadius; }
    float getBaumgarte() const { return baumgarte; }
    float getToiBaumgarte() const { return toiBaumgarte; }
    float getTimeToSleep() const { return timeToSleep; }
    float getLinearSleepTolerance() const { return linearSleepTolerance; }
    float getAngularSleepTolerance() const { return angularSleepTolerance; }
    void setVelocityThreshold(float value);
    void setMaxLinearCorrection(float value);
    void setMaxAngularCorrection(float value);
    void setMaxTranslation(float value);
    void setMaxRotation(float value);
    void setPolygonRadius(float value);
    void setBaumgarte(float value);
    void setToiBaumgarte(float value);
    void setTimeToSleep(float value);
    void setLinearSleepTolerance(float value);
    void setAngularSleepTolerance(float value);

    // ---- behaviour flags ----
    bool getQueriesReportSensors() const { return queriesReportSensors; }
    bool getQueriesReportStartInside() const { return queriesReportStartInside; }
    bool getInvalidatedEventsStopDelivery() const { return invalidatedEventsStopDelivery; }
    void setQueriesReportSensors(bool value) { queriesReportSensors = value; }
    void setQueriesReportStartInside(bool value) { queriesReportStartInside = value; }
    void setInvalidatedEventsStopDelivery(bool value) { invalidatedEventsStopDelivery = value; }

    // ---- the layer matrix ----
    // Layers outside 0-31 are reported and change nothing. Existing contacts are not refiltered.
    void setIgnoreLayerCollision(int32_t layerA, int32_t layerB, bool ignore);
    // True when the two layers do not collide; out of range: reported, false.
    bool getIgnoreLayerCollision(int32_t layerA, int32_t layerB) const;

    // Writes every tunable into Box2D's run-time record (degrees as radians, the squares beside).
    void applyPlanarTunables() const;
    // Sets the Box2D world's gravity; a non-zero gravity wakes every sleeping dynamic body whose gravity
    // scale is not 0.
    void applyPlanarGravity() const;

    VIREO_DECLARE_OBJECT_TRANSFERS();

    Vector2 gravity{0.0f, 0.0f};
    ObjectReference fallbackMaterial;
    int32_t velocityIterations = 8;
    int32_t positionIterations = 3;
    float velocityThreshold = 1.0f;
    float maxLinearCorrection = 0.2f;
    float maxAngularCorrection = 8.0f;
    float maxTranslation = 2.0f;
    float maxRotation = 90.0f;
    float polygonRadius = 0.01f;
    float baumgarte = 0.2f;
    float toiBaumgarte = 0.75f;
    float timeToSleep = 0.5f;
    float linearSleepTolerance = 0.01f;
    float angularSleepTolerance = 2.0f;
    bool queriesReportSensors = true;
    bool queriesReportStartInside = true;
    bool invalidatedEventsStopDelivery = false;
    // Row a, bit b set: layers a and b collide.
    DynamicArray<uint32_t> layerCollisionBits;
};

// The manager in slot 16, or null.
PlanarPhysicsSettings* getPlanarPhysicsSettings();

Object* createPlanarPhysicsSettingsObject(MemoryLabel label, ObjectCreationMode mode);
// Registers class 19 (its base first when missing).
void registerPlanarPhysicsSettingsClass();

} // namespace vireo
