#pragma once
// FreeCloth (class 160): the cloth component that simulates a mesh of its own in world space. At creation
// the referenced Mesh's vertices are moved once into world space; from then on only the SDK simulation
// moves them. It can tear (the SDK splits vertices into the head-room of the receive buffers) and be
// pinned to colliders, stored ones at creation and live ones from scripts. The cloth renderer on the same
// entity draws it.

#include "physics/ClothComponent.h"

#include <cstdint>

namespace vireo {

class Collider;

// The capacity factor of the receive buffers of a tearing cloth, and of one that does not tear.
inline constexpr int kClothTearingCapacityFactor = 2;
inline constexpr int kClothPlainCapacityFactor = 1;
// The attachment flags of pinToShape: the two switches of an attachment.
inline constexpr uint32_t kClothPinFirst = 1;
inline constexpr uint32_t kClothPinSecond = 2;
// A stored attachment's stream form: the collider reference (two 32-bit words) and the two switch bytes.
inline constexpr uint32_t kClothAttachmentStoredBytes = 10;
inline constexpr char kClothAttachmentMissingCollider[] =
    "A free cloth's attachment names a collider that does not exist; the attachment is skipped";

// One stored attachment of a free cloth to a collider.
struct ClothAttachment {
    ObjectReference collider;
    uint8_t firstFlag = 0;
    uint8_t secondFlag = 0;

    // The pinToShape flags of the two switches.
    uint32_t pinFlags() const {
        return (firstFlag != 0 ? kClothPinFirst : 0u) | (secondFlag != 0 ? kClothPinSecond : 0u);
    }
    template <typename Kind> void transfer(Kind& kind);
};

class FreeCloth final : public ClothComponent {
public:
    static constexpr int32_t kClassId = 160;
    static constexpr char kClassName[] = "FreeCloth";

    FreeCloth(MemoryLabel label, ObjectCreationMode mode);
    ~FreeCloth() override;
    int32_t getClassId() const override { return kClassId; }

    // The base defaults and the free cloth's (attachments untouched).
    void reset() override;
    // The base checks, then the free cloth's stored floats brought into their ranges (a value that is not
    // finite reported once and set to its default) and attachment switch bytes to 0 or 1.
    void validate() override;
    // With a cloth: made anew when the mesh changed, then the settings again through the setters; then the
    // base awake.
    void awake(int32_t mode) override;
    void onEnable() override;
    void onDisable() override;
    void stepUpdate() override;
    uint32_t fetchSimulationResults() override;
    void pauseSimulation() override;
    void resumeSimulation() override;
    bool createCloth() override;

    // ---- settings ----
    float getCoefficientE() const { return coefficientE; }
    float getCreationValue() const { return creationValue; }
    float getAmountF() const { return amountF; }
    float getAmountG() const { return amountG; }
    float getAmountH() const { return amountH; }
    float getCoefficientI() const { return coefficientI; }
    float getTearAmount() const { return tearAmount; }
    void setCoefficientE(float value);
    // A change that the cloth's own value does not match makes the cloth anew.
    void setCreationValue(float value);
    void setAmountF(float value);
    void setAmountG(float value);
    void setAmountH(float value);
    void setCoefficientI(float value);
    // Switching tearing on or off makes the cloth anew (with receive buffers of the new capacity).
    void setTearAmount(float value);

    Mesh* getMesh() const { return resolveMesh(); }
    // Nothing when mesh is the one the current cloth was built from; otherwise stored and the cloth made
    // anew.
    void setMesh(Mesh* value);
    bool isTorn() const { return torn != 0; }

    // Wakes the cloth (unless the engine put it to sleep) and hands the SDK the input.
    void applyForceAction(const Vector3& first, const Vector3& second, float value, int mode);
    // A live pin of the cloth to the collider's shape (not stored).
    void pinToCollider(Collider* collider, bool secondFlag, bool firstFlag);
    void unpinFromCollider(Collider* collider);

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // ---- data ----
    float coefficientE = kClothDefaultA;
    float creationValue = 1.0f;
    float amountF = 0.0f;
    float amountG = 0.0f;
    float tearAmount = 0.0f;
    float amountH = kClothDefaultA;
    float coefficientI = kClothDefaultB;
    DynamicArray<ClothAttachment> attachments;

    uint8_t torn = 0;
    ObjectReference meshInUse;
    UpdateListNode stepLink;

private:
    void markTorn();
    void pinStoredAttachments();
};

// Registers class 160, registering class 183 first when it is missing.
void registerFreeClothClass();

} // namespace vireo
