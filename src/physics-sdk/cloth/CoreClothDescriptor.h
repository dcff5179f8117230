#pragma once
// The record a cloth or soft body is created from: its kind, its cooked mesh, the pose the mesh is placed
// with and every parameter the cloth copies onto its members at creation (and writes back for
// copyDescriptor). A plain record; the creation-time checks are the set-up's.

#include "physics-sdk/cloth/ClothRecords.h"
#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

class ClothMeshData;

struct CoreClothDescriptor {
    uint32_t kind = kClothKindCloth;
    const ClothMeshData* clothMesh = nullptr;
    const ClothMeshData* softBodyMesh = nullptr;
    Matrix3x4 globalPose = identityPose();
    float thickness = 0.01f;
    float selfCollisionThickness = 0.0f;
    float density = 1.0f;
    float bendingStiffness = 1.0f;
    float volumeStiffness = 1.0f;
    float stretchingStiffness = 1.0f;
    float tetherScale = 1.0f;
    float damping = 0.5f;
    float friction = 0.5f;
    float pressure = 1.0f;
    float tearFactor = 1.5f;
    float collisionResponseCoefficient = 0.2f;
    float attachmentResponseCoefficient = 0.2f;
    float attachmentTearFactor = 1.5f;
    float reservedParamA = 0.0f;
    float reservedParamB = 0.0f;
    float dragDistance = 0.0f;
    uint32_t solverIterations = 5;
    uint32_t hierarchicalIterations = 2;
    Vector3 externalAcceleration{0.0f, 0.0f, 0.0f};
    Vector3 windAcceleration{0.0f, 0.0f, 0.0f};
    float wakeUpCounter = 0.4f;
    // Negative: the SDK-wide default (the square root of SDK parameter 2).
    float sleepLinearVelocity = -1.0f;
    ClothReceiveBuffers receiveBuffers;
    ClothSplitRecordBuffer softBodySplitBuffer;
    ClothSplitRecordBuffer clothSplitBuffer;
    uint16_t collisionGroup = 0;
    uint32_t groupsMask[4] = {0, 0, 0, 0};
    MinMaxBox validBounds = emptyBox();
    float relativeGridSpacing = 0.25f;
    int16_t reservedHalfWord = 0;
    uint32_t flags = kClothGravity;
    uint32_t reservedWordB = 0;
    uint32_t reservedWordA = 0;

    void setToDefault() { *this = CoreClothDescriptor{}; }

    static Matrix3x4 identityPose() {
        Matrix3x4 pose;
        pose.rotation.setIdentity();
        pose.translation.setZero();
        return pose;
    }
    static MinMaxBox emptyBox() {
        MinMaxBox box;
        box.clearToEmpty();
        return box;
    }
};

} // namespace vireo::physicssdk
