#include "physics-sdk/objects/HeightfieldShapeObject.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/objects/HullAndClothMeshes.h"
#include "physics-sdk/objects/ObjectNameTable.h"
#include "physics-sdk/objects/RemoteDebuggerLink.h"
#include "physics-sdk/objects/SharedGeometry.h"
#include "physics-sdk/scenecore/HeightFieldData.h"
#include "physics-sdk/simulation/HeightfieldShape.h"

#include <cmath>
#include <cstring>
#include <new>

namespace vireo::physicssdk {
namespace {

constexpr const char* kHeightfieldText = "heightfield";
constexpr const char* kHeightfieldParamHeightScale = "heightScale";
constexpr const char* kHeightfieldParamRowScale = "rowScale";
constexpr const char* kHeightfieldParamColumnScale = "columnScale";
constexpr const char* kHeightfieldParamFlags = "heightFieldFlags";
constexpr const char* kHeightfieldParamPose = "localPose";
constexpr const char* kHeightfieldParamRows = "rowCount";
constexpr const char* kHeightfieldParamColumns = "columnCount";
constexpr const char* kHeightfieldParamValueA = "verticalExtent";
constexpr const char* kHeightfieldParamValueB = "thickness";
constexpr const char* kHeightfieldParamValueC = "convexEdgeThreshold";
constexpr const char* kHeightfieldParamFormat = "format";
constexpr const char* kHeightfieldParamDataFlags = "flags";
constexpr const char* kHeightfieldParamSamples = "samples";
// The heightfield's report goes out as a first report.
constexpr bool kHeightfieldReportInitial = true;

bool heightfieldScaleAbove(float value) {
    return isFiniteValue(value) && value > kHeightfieldScaleThreshold;
}

bool heightfieldMagnitudeAbove(float value) {
    return isFiniteValue(value) && std::fabs(value) > kHeightfieldScaleThreshold;
}

// An unsigned count as a float, exactly as the grid holds it.
float heightfieldCountAsFloat(uint32_t count) {
    return static_cast<float>(count);
}

void heightfieldPutWord(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
    at[2] = static_cast<uint8_t>(value >> 16);
    at[3] = static_cast<uint8_t>(value >> 24);
}

void heightfieldPutFloat(uint8_t* at, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    heightfieldPutWord(at, bits);
}

void heightfieldSendInteger(RemoteDebuggerLink* link, uint32_t value, const void* identity,
                            const char* name) {
    const auto sent = static_cast<int32_t>(value);
    link->sendInteger(&sent, identity, kHeightfieldReportInitial, name, kShapeDebugGroupObject);
}

void heightfieldSendFloat(RemoteDebuggerLink* link, float value, const void* identity, const char* name) {
    link->sendFloat(&value, identity, kHeightfieldReportInitial, name, kShapeDebugGroupObject);
}

} // namespace

uint32_t heightfieldExportSize(uint32_t rows, uint32_t columns) {
    const uint64_t total =
        uint64_t{rows} * columns * kHeightfieldExportSampleBytes + kHeightfieldExportHeaderBytes;
    return total > 0xFFFFFFFFu ? 0u : static_cast<uint32_t>(total);
}

// ---- descriptor ----

void HeightfieldShapeDescriptor::setToDefault() {
    ShapeDescriptor::setToDefault();
    heightField = nullptr;
    heightScale = 1.0f;
    rowScale = 1.0f;
    columnScale = 1.0f;
    materialIndexHighBits = 0;
    auxMaterialIndex = 0;
    heightFieldFlags = 0;
}

bool HeightfieldShapeDescriptor::isValid() const {
    if (heightField == nullptr) {
        return false;
    }
    if (!heightfieldScaleAbove(heightScale) || !heightfieldMagnitudeAbove(rowScale) ||
        !heightfieldMagnitudeAbove(columnScale)) {
        return false;
    }
    if (heightField->getFormat() != kHeightfieldShapeSampleFormat) {
        return false;
    }
    if ((materialIndexHighBits & kHeightfieldMaterialLowBits) != 0 ||
        auxMaterialIndex > kHeightfieldAuxMaterialLimit || heightFieldFlags >= kHeightfieldShapeFlagLimit) {
        return false;
    }
    return ShapeDescriptor::isValid();
}

// ---- the shape ----

HeightfieldShapeImpl::HeightfieldShapeImpl() {
    mirrorKind(true, true);
}

HeightfieldShapeImpl::~HeightfieldShapeImpl() {
    // The hold goes before the common part: the data object may be released once no shape holds it.
    if (m_holdsData) {
        if (PhysicsHeightField* data = getHeightField()) {
            --static_cast<HeightFieldObject*>(data)->referenceCount;
        }
        m_holdsData = false;
    }
}

void HeightfieldShapeImpl::initialise(const HeightfieldShapeDescriptor& descriptor,
                                      ShapeCoreInterface* shapeCore, ShapeOwnerActor* owner) {
    attachCore(shapeCore);
    if (PhysicsHeightField* data = getHeightField()) {
        ++static_cast<HeightFieldObject*>(data)->referenceCount;
        m_holdsData = true;
    }
    setActor(owner);
    initFromDescriptor(descriptor, &userData);
    setObjectName(static_cast<PhysicsShape*>(this), descriptor.name);
    if (objectDebuggerLink()->isConnected()) {
        mirrorKind(false, false);
    }
    // The core holds the descriptor's swept mesh: the shape's hold on it, given back at release.
    if (descriptor.sweptMesh != nullptr) {
        ++descriptor.sweptMesh->referenceCount;
    }
}

PhysicsHeightField* HeightfieldShapeImpl::getHeightField() const {
    const HeightfieldShape* shape = core != nullptr ? core->heightfieldCore() : nullptr;
    const HeightFieldData* data = shape != nullptr ? shape->getHeightField() : nullptr;
    return data != nullptr ? data->getUserObject() : nullptr;
}

float HeightfieldShapeImpl::getHeightScale() const {
    return core->heightfieldCore()->getHeightScale();
}

float HeightfieldShapeImpl::getRowScale() const {
    return core->heightfieldCore()->getRowScale();
}

float HeightfieldShapeImpl::getColumnScale() const {
    return core->heightfieldCore()->getColumnScale();
}

uint16_t HeightfieldShapeImpl::getMaterialIndexHighBits() const {
    return core->heightfieldCore()->getMaterialIndexHighBits();
}

uint16_t HeightfieldShapeImpl::getAuxMaterialIndex() const {
    return core->heightfieldCore()->getHoleMaterial();
}

uint32_t HeightfieldShapeImpl::getHeightFieldFlags() const {
    return core->heightfieldCore()->getHeightfieldFlags();
}

void HeightfieldShapeImpl::writeDescriptor(HeightfieldShapeDescriptor& out) const {
    out.heightField = getHeightField();
    out.heightScale = getHeightScale();
    out.columnScale = getColumnScale();
    out.rowScale = getRowScale();
    out.materialIndexHighBits = getMaterialIndexHighBits();
    out.auxMaterialIndex = getAuxMaterialIndex();
    out.heightFieldFlags = getHeightFieldFlags();
    ShapeObject::writeDescriptor(out, userData);
}

void HeightfieldShapeImpl::setHeightScale(float scale) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsHeightfieldShape::setHeightScale");
    if (!guard.isLocked()) {
        return;
    }
    core->heightfieldCore()->setHeightScale(scale);
    objectDebuggerLink()->sendFloat(&scale, identity(), false, kHeightfieldParamHeightScale,
                                    kShapeDebugGroupObject);
}

void HeightfieldShapeImpl::setRowScale(float scale) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsHeightfieldShape::setRowScale");
    if (!guard.isLocked()) {
        return;
    }
    core->heightfieldCore()->setRowScale(scale);
    objectDebuggerLink()->sendFloat(&scale, identity(), false, kHeightfieldParamRowScale,
                                    kShapeDebugGroupObject);
}

void HeightfieldShapeImpl::setColumnScale(float scale) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsHeightfieldShape::setColumnScale");
    if (!guard.isLocked()) {
        return;
    }
    core->heightfieldCore()->setColumnScale(scale);
    objectDebuggerLink()->sendFloat(&scale, identity(), false, kHeightfieldParamColumnScale,
                                    kShapeDebugGroupObject);
}

void HeightfieldShapeImpl::setMaterialIndexHighBits(uint32_t bits) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsHeightfieldShape::setMaterialIndexHighBits");
    if (!guard.isLocked()) {
        return;
    }
    core->heightfieldCore()->setMaterialIndexHighBits(static_cast<uint16_t>(bits));
}

void HeightfieldShapeImpl::setAuxMaterialIndex(uint32_t index) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsHeightfieldShape::setAuxMaterialIndex");
    if (!guard.isLocked()) {
        return;
    }
    core->heightfieldCore()->setHoleMaterial(static_cast<uint16_t>(index));
}

void HeightfieldShapeImpl::setHeightFieldFlags(uint32_t flags) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsHeightfieldShape::setHeightFieldFlags");
    if (!guard.isLocked()) {
        return;
    }
    core->heightfieldCore()->setHeightfieldFlags(flags);
    const auto sent = static_cast<int32_t>(flags);
    objectDebuggerLink()->sendInteger(&sent, identity(), false, kHeightfieldParamFlags,
                                      kShapeDebugGroupObject);
}

bool HeightfieldShapeImpl::gridQuery(const MinMaxBox& box, uint32_t flags,
                                     HeightfieldTriangleReport& report) const {
    return core->heightfieldCore()->overlapBoxTriangles(box, flags, report);
}

float HeightfieldShapeImpl::pointQueryA(float x, float z) const {
    return core->heightfieldCore()->getHeightAt(x, z);
}

int32_t HeightfieldShapeImpl::pointQueryB(float x, float z) const {
    return core->heightfieldCore()->getTriangleIndexAt(x, z);
}

uint16_t HeightfieldShapeImpl::pointQueryC(float x, float z) const {
    return core->heightfieldCore()->getMaterialAt(x, z);
}

Vector3& HeightfieldShapeImpl::pointRecordQueryA(Vector3& out, float x, float z) const {
    out = core->heightfieldCore()->getNormalAt(x, z);
    return out;
}

Vector3& HeightfieldShapeImpl::pointRecordQueryB(Vector3& out, float x, float z) const {
    out = core->heightfieldCore()->getSmoothNormalAt(x, z);
    return out;
}

bool HeightfieldShapeImpl::computeMassProperties(ShapeMassProperties& out) const {
    const PhysicsHeightField* data = getHeightField();
    const float rows = data != nullptr ? heightfieldCountAsFloat(data->getRowCount()) : 0.0f;
    const float columns = data != nullptr ? heightfieldCountAsFloat(data->getColumnCount()) : 0.0f;
    const float x = rows * getRowScale() * 0.5f;
    const float z = columns * getColumnScale() * 0.5f;
    Matrix3x4 local;
    commonGetLocalPose(local);
    Matrix3x4 box;
    box.rotation = local.rotation;
    local.transformPointInto(Vector3{x, 0.0f, z}, box.translation);
    const Vector3 halfExtents{std::fabs(x), getHeightScale() * kHeightfieldMassBoxHeightFactor, std::fabs(z)};
    out.add(ShapeMassProperties::solidBox(halfExtents, box));
    return true;
}

// ---- debugger ----

void HeightfieldShapeImpl::mirrorKind(bool announce, bool declare) const {
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (!link->isConnected()) {
        return;
    }
    if (announce) {
        link->createObject(identity(), kShapeDebugTypeHeightfield, kHeightfieldText, kShapeDebugGroupObject);
    }
    if (declare || core == nullptr) {
        return;
    }
    const PhysicsHeightField* data = getHeightField();
    if (data != nullptr) {
        link->attachObject(identity(), data, kShapeDebugGroupObject);
        heightfieldSendInteger(link, data->getColumnCount(), data, kHeightfieldParamColumns);
        heightfieldSendInteger(link, data->getRowCount(), data, kHeightfieldParamRows);
        heightfieldSendFloat(link, data->getValueA(), data, kHeightfieldParamValueA);
        heightfieldSendFloat(link, data->getValueB(), data, kHeightfieldParamValueB);
        heightfieldSendFloat(link, data->getValueC(), data, kHeightfieldParamValueC);
        heightfieldSendInteger(link, data->getFormat(), data, kHeightfieldParamFormat);
        heightfieldSendInteger(link, data->getFlags(), data, kHeightfieldParamDataFlags);
    }
    heightfieldSendFloat(link, getHeightScale(), identity(), kHeightfieldParamHeightScale);
    heightfieldSendFloat(link, getColumnScale(), identity(), kHeightfieldParamColumnScale);
    heightfieldSendFloat(link, getRowScale(), identity(), kHeightfieldParamRowScale);
    heightfieldSendInteger(link, getHeightFieldFlags(), identity(), kHeightfieldParamFlags);
    Matrix3x4 pose;
    commonGetLocalPose(pose);
    link->sendPose(&pose, identity(), kHeightfieldReportInitial, kHeightfieldParamPose,
                   kShapeDebugGroupObject);
    sendSamples();
}

void HeightfieldShapeImpl::sendSamples() const {
    const PhysicsHeightField* data = getHeightField();
    const HeightFieldData* grid =
        data != nullptr ? static_cast<const HeightFieldObject*>(data)->getCore() : nullptr;
    if (grid == nullptr) {
        return;
    }
    const uint32_t rows = grid->getRowCount();
    const uint32_t columns = grid->getColumnCount();
    const uint32_t size = heightfieldExportSize(rows, columns);
    const auto* samples = static_cast<const uint8_t*>(grid->getSamples());
    const uint32_t stride = grid->getSampleStride();
    // A grid too large for the size word, or one without samples, exports nothing.
    if (size == 0 || (samples == nullptr && rows != 0 && columns != 0) ||
        stride < kHeightfieldExportSampleBytes) {
        return;
    }
    auto* buffer = static_cast<uint8_t*>(physicsAllocate(size, kPhysicsTagHeightfieldShape));
    if (buffer == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "the heightfield's sample export of %u bytes cannot be allocated", size);
        return;
    }
    heightfieldPutWord(buffer, 0);
    heightfieldPutFloat(buffer + 4, getHeightScale());
    heightfieldPutFloat(buffer + 8, getColumnScale());
    heightfieldPutFloat(buffer + 12, getRowScale());
    const uint16_t material = getMaterialIndexHighBits();
    buffer[16] = static_cast<uint8_t>(material);
    buffer[17] = static_cast<uint8_t>(material >> 8);
    uint8_t* at = buffer + kHeightfieldExportHeaderBytes;
    const uint64_t count = uint64_t{rows} * columns;
    for (uint64_t s = 0; s < count; ++s) {
        std::memcpy(at, samples + s * stride, kHeightfieldExportSampleBytes);
        at += kHeightfieldExportSampleBytes;
    }
    // The size word is filled in once the samples are written.
    heightfieldPutWord(buffer, size);
    objectDebuggerLink()->sendBuffer(buffer, data, kHeightfieldReportInitial, kHeightfieldParamSamples,
                                     kShapeDebugGroupObject);
    physicsFree(buffer);
}

// ---- creation and release ----

ShapeObject* constructHeightfieldShape() {
    auto* made = sdkNew<HeightfieldShapeImpl>(kPhysicsTagHeightfieldShape);
    if (made == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "the heightfield shape object cannot be allocated");
        return nullptr;
    }
    return made;
}

PhysicsShape* initialiseHeightfieldShape(ShapeObject* object, const ShapeDescriptor& descriptor,
                                         ShapeCoreInterface* core, ShapeOwnerActor* owner) {
    PhysicsShape* shape = object != nullptr ? &object->getShapeInterface() : nullptr;
    auto* heightfield = dynamic_cast<HeightfieldShapeImpl*>(shape);
    if (heightfield == nullptr || descriptor.type != kShapeHeightfield || core == nullptr) {
        return nullptr;
    }
    heightfield->initialise(static_cast<const HeightfieldShapeDescriptor&>(descriptor), core, owner);
    return heightfield;
}

bool releaseHeightfieldShape(PhysicsShape* shape) {
    auto* heightfield = dynamic_cast<HeightfieldShapeImpl*>(shape);
    if (heightfield == nullptr) {
        return false;
    }
    sdkDelete(heightfield);
    return true;
}

} // namespace vireo::physicssdk
