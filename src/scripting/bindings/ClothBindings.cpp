// The cloth components as scripts reach them: the cloth base's settings and its simulated vertices and
// normals, the free cloth (its mesh, settings, tearing, force input and live pins), the skin-attached
// cloth (its per-vertex coefficients, its world-motion factors and its blended activation) and the cloth
// renderer's pause switch. Values that are not finite are refused with a report (PhysicsBindingSupport.h).

#include "core/log/Log.h"
#include "core/strings/StringUtilities.h"
#include "gfx/mesh/Mesh.h"
#include "physics/ClothComponent.h"
#include "physics/ClothMeshRenderer.h"
#include "physics/Collider.h"
#include "physics/FreeCloth.h"
#include "physics/SkinAttachedCloth.h"
#include "scripting/ScriptManager.h"
#include "scripting/bindings/PhysicsBindingSupport.h"

#include <cstdint>
#include <cstring>

namespace vireo {

namespace {

constexpr char kClothVector3ClassName[] = "Vector3";

// A managed Vector3 array holding the values.
ManagedArray* clothBindingVectorArray(const DynamicArray<Vector3>& values) {
    // Without a script manager, or when the class is not found, the script receives null instead
    // of an array.
    ScriptManager* scripts = getScriptManager();
    ManagedClass* vectorClass =
        scripts != nullptr ? scripts->findEngineNamespaceClass(kClothVector3ClassName, true) : nullptr;
    if (vectorClass == nullptr) {
        return nullptr;
    }
    // An empty input still gives an array, of length 0; the copy below is then skipped because
    // there is no first element to address.
    ManagedArray* array = newManagedArray(vectorClass, static_cast<int32_t>(sizeof(Vector3)), values.size());
    if (array != nullptr && !values.empty()) {
        // One block copy fills the whole array, which relies on the managed Vector3 having the
        // size and field order of the native one.
        std::memcpy(managedArrayElementAddress(array, 0, sizeof(Vector3)), values.data(),
                    values.size() * sizeof(Vector3));
    }
    return array;
}

// The script gets a fresh copy on each read, so writing to the returned elements does not move the
// cloth, and reading the property inside a loop allocates an array every time.
ManagedArray* clothBindingVertices(ManagedObject* self) {
    return clothBindingVectorArray(resolveBindingReceiver<ClothComponent>(self)->simulatedPositions);
}

ManagedArray* clothBindingNormals(ManagedObject* self) {
    return clothBindingVectorArray(resolveBindingReceiver<ClothComponent>(self)->simulatedNormals);
}

// ---- the free cloth ----

ManagedObject* freeClothBindingMesh(ManagedObject* self) {
    return bindingWrapperResult(resolveBindingReceiver<FreeCloth>(self)->getMesh());
}

void freeClothBindingSetMesh(ManagedObject* self, ManagedObject* mesh) {
    FreeCloth* cloth = resolveBindingReceiver<FreeCloth>(self);
    // The mesh is resolved as an argument, not as a receiver, so a null result is passed on to the
    // cloth and not stopped here.
    cloth->setMesh(resolveBindingArgument<Mesh>(mesh));
}

// Both vectors and the value have to be finite or no force is applied at all. The checks stop at
// the first that fails, so one call leads to one report at most, under the name in kWhat. The mode
// is handed on as given.
void freeClothBindingApplyForce(ManagedObject* self, const Vector3* first, const Vector3* second, float value,
                                int32_t mode) {
    FreeCloth* cloth = resolveBindingReceiver<FreeCloth>(self);
    constexpr char kWhat[] = "FreeCloth.ApplyForceAction";
    if (physicsBindingFinite(*first, kWhat) && physicsBindingFinite(*second, kWhat) &&
        physicsBindingFinite(value, kWhat)) {
        cloth->applyForceAction(*first, *second, value, mode);
    }
}

// The two switches arrive as second, then first, and are passed on by position in that same order.
// Sorting the parameters by name would exchange them without any compile error, since both have
// the same type.
void freeClothBindingPin(ManagedObject* self, ManagedObject* collider, uint32_t second, uint32_t first) {
    FreeCloth* cloth = resolveBindingReceiver<FreeCloth>(self);
    cloth->pinToCollider(resolveBindingArgument<Collider>(collider), bindingBoolArgument(second),
                         bindingBoolArgument(first));
}

void freeClothBindingUnpin(ManagedObject* self, ManagedObject* collider) {
    FreeCloth* cloth = resolveBindingReceiver<FreeCloth>(self);
    cloth->unpinFromCollider(resolveBindingArgument<Collider>(collider));
}

// ---- the skin-attached cloth ----

constexpr char kClothCoefficientClassName[] = "ClothSkinCoefficient";
constexpr char kClothCoefficientLayoutError[] =
    "The engine's script assembly has no usable ClothSkinCoefficient structure; the coefficients are not "
    "passed";
constexpr char kClothCoefficientCountError[] =
    "SkinAttachedCloth.VertexCoefficients: the array holds %u records but the cloth has %u; nothing changes";
constexpr char kClothCoefficientNotFiniteError[] =
    "SkinAttachedCloth.VertexCoefficients: record %u holds a value that is not finite; nothing changes";

// Where the four values of the managed coefficient structure lie inside one element, and its size.
struct ClothCoefficientLayout {
    // Set even when the lookup as a whole fails, so a class that is not null does not prove that
    // the offsets and the size are usable; the result of clothCoefficientLayout does.
    ManagedClass* recordClass = nullptr;
    size_t elementSize = 0;
    // Byte offsets from the start of an element, in the order First, Second, Third, Fourth. The
    // reader and the writer below index them with the same k as their values arrays, so that order
    // must match in all three places.
    size_t fields[4] = {};
};

// Finds the fields by name on each call instead of assuming the layout of the native structure. On
// false the error has already been reported, so callers just return and leave the layout unused.
bool clothCoefficientLayout(ClothCoefficientLayout& layout) {
    ScriptManager* scripts = getScriptManager();
    layout.recordClass =
        scripts != nullptr ? scripts->findEngineNamespaceClass(kClothCoefficientClassName, true) : nullptr;
    const char* const names[4] = {"First", "Second", "Third", "Fourth"};
    bool complete = layout.recordClass != nullptr;
    // Ends at the first field that is not found. A null class makes the loop run zero times, so no
    // offset is asked of a class that does not exist.
    for (int i = 0; complete && i < 4; ++i) {
        complete = physicsValueFieldOffset(layout.recordClass, names[i], layout.fields[i]);
    }
    if (!complete) {
        VIREO_REPORT_ERROR(kClothCoefficientLayoutError);
        return false;
    }
    // The distance between elements is asked of the array class, because the managed structure may
    // be larger than its four floats or differ from sizeof(SkinVertexCoefficients). This comes
    // after the check above, since it needs the class.
    layout.elementSize =
        static_cast<size_t>(managedArrayClassElementSize(managedArrayClass(layout.recordClass, 1)));
    return true;
}

ManagedArray* skinClothBindingCoefficients(ManagedObject* self) {
    // A reference into the component, not a copy; the records are only read here, while the
    // managed array is filled.
    const DynamicArray<SkinVertexCoefficients>& records =
        resolveBindingReceiver<SkinAttachedCloth>(self)->getVertexCoefficients();
    ClothCoefficientLayout layout;
    if (!clothCoefficientLayout(layout)) {
        return nullptr;
    }
    ManagedArray* array =
        newManagedArray(layout.recordClass, static_cast<int32_t>(layout.elementSize), records.size());
    // The null test sits in the loop condition, so a failed allocation skips the filling and null
    // is returned.
    for (size_t i = 0; array != nullptr && i < records.size(); ++i) {
        char* element = managedArrayElementAddress(array, i, layout.elementSize);
        const float values[4] = {records[i].first, records[i].second, records[i].third, records[i].fourth};
        for (int k = 0; k < 4; ++k) {
            // Each float goes to the offset of its own field, so the managed fields may lie in any
            // order inside the element. With offsets 0, 4, 8 and 12 this gives the same bytes as
            // four floats in a row.
            std::memcpy(element + layout.fields[k], &values[k], sizeof(float));
        }
    }
    return array;
}

// One record per simulated vertex, all finite, or nothing changes.
void skinClothBindingSetCoefficients(ManagedObject* self, ManagedArray* array) {
    SkinAttachedCloth* cloth = resolveBindingReceiver<SkinAttachedCloth>(self);
    const uint32_t given = managedArrayLength(array);
    const auto expected = static_cast<uint32_t>(cloth->getVertexCoefficients().size());
    String message;
    // The cloth is later given a bare pointer without a length, so the counts have to agree here.
    // With 100 vertices, an array of 99 records is refused, and so is one of 101.
    if (given != expected) {
        formatString(message, kClothCoefficientCountError, given, expected);
        VIREO_REPORT_ERROR(message.c_str());
        return;
    }
    ClothCoefficientLayout layout;
    if (!clothCoefficientLayout(layout)) {
        return;
    }
    // The records are gathered in temporary storage first. Writing them straight to the cloth
    // would leave it half changed when a later record turns out to be bad.
    DynamicArray<SkinVertexCoefficients> records(kMemLabelTemp);
    records.resize(given);
    for (uint32_t i = 0; i < given; ++i) {
        const char* element = managedArrayElementAddress(array, i, layout.elementSize);
        float values[4];
        for (int k = 0; k < 4; ++k) {
            std::memcpy(&values[k], element + layout.fields[k], sizeof(float));
        }
        records[i] = SkinVertexCoefficients{values[0], values[1], values[2], values[3]};
        // Tested as soon as the record is built, so the report names the first bad index and no
        // later record is read.
        if (!records[i].isFinite()) {
            formatString(message, kClothCoefficientNotFiniteError, i);
            VIREO_REPORT_ERROR(message.c_str());
            return;
        }
    }
    // Reached only with a full set of finite records. The temporary array is freed when this
    // function returns, so the pointer is good for the length of this call only.
    cloth->setVertexCoefficients(records.data());
}

// The component decides what a duration that is not above 0 (or not a number) means: an immediate switch.
void skinClothBindingSetActive(ManagedObject* self, uint32_t on, float duration) {
    resolveBindingReceiver<SkinAttachedCloth>(self)->setActive(bindingBoolArgument(on), duration);
}

// ---- the table ----

#define VIREO_CLOTH_FLOAT(cls, prop, getter, setter)                                                         \
    VIREO_PHYSICS_ROW(#cls "::get_" prop, (physicsGetFloat<cls, &cls::getter>)),                             \
        VIREO_PHYSICS_ROW(#cls "::set_" prop, (physicsSetFloat<cls, &cls::setter, #cls "." prop>))
// A bool cannot be infinite or not a number, so this setter, unlike the float and value ones,
// takes no property name for a report.
#define VIREO_CLOTH_BOOL(cls, prop, getter, setter)                                                          \
    VIREO_PHYSICS_ROW(#cls "::get_" prop, (physicsGetBool<cls, &cls::getter>)),                              \
        VIREO_PHYSICS_ROW(#cls "::set_" prop, (physicsSetBool<cls, &cls::setter>))
// Structures use the prefixes Read and Write in place of get_ and set_. For ClothComponent and
// "ConstantAcceleration" the two rows are "ClothComponent::ReadConstantAcceleration" and
// "ClothComponent::WriteConstantAcceleration", and a refused value is reported as
// "ClothComponent.ConstantAcceleration".
#define VIREO_CLOTH_VALUE(cls, prop, type, getter, setter)                                                   \
    VIREO_PHYSICS_ROW(#cls "::Read" prop, (physicsGetValue<cls, type, &cls::getter>)),                       \
        VIREO_PHYSICS_ROW(#cls "::Write" prop, (physicsSetValue<cls, type, &cls::setter, #cls "." prop>))

// Each row holds a name together with its function, so there is no second table to keep in step.
// Plain properties need no function of their own: the macros pass the component's accessors as
// template arguments to the shared physics getters and setters. Only rows that convert arrays,
// objects or several arguments use the functions above.
const BindingEntry kClothBindingRows[] = {
    // the cloth base
    VIREO_CLOTH_FLOAT(ClothComponent, "CoefficientA", getCoefficientA, setCoefficientA),
    VIREO_CLOTH_FLOAT(ClothComponent, "CoefficientB", getCoefficientB, setCoefficientB),
    VIREO_CLOTH_FLOAT(ClothComponent, "CoefficientC", getCoefficientC, setCoefficientC),
    VIREO_CLOTH_FLOAT(ClothComponent, "ValueD", getValueD, setValueD),
    VIREO_CLOTH_VALUE(ClothComponent, "ConstantAcceleration", Vector3, getConstantAcceleration,
                      setConstantAcceleration),
    VIREO_CLOTH_VALUE(ClothComponent, "JitterAcceleration", Vector3, getJitterAcceleration,
                      setJitterAcceleration),
    VIREO_CLOTH_BOOL(ClothComponent, "SwitchA", getSwitchA, setSwitchA),
    VIREO_CLOTH_BOOL(ClothComponent, "SwitchB", getSwitchB, setSwitchB),
    VIREO_PHYSICS_ROW("ClothComponent::get_Vertices", clothBindingVertices),
    VIREO_PHYSICS_ROW("ClothComponent::get_Normals", clothBindingNormals),
    // the free cloth
    VIREO_PHYSICS_ROW("FreeCloth::get_Mesh", freeClothBindingMesh),
    VIREO_PHYSICS_ROW("FreeCloth::set_Mesh", freeClothBindingSetMesh),
    VIREO_CLOTH_FLOAT(FreeCloth, "CoefficientE", getCoefficientE, setCoefficientE),
    VIREO_CLOTH_FLOAT(FreeCloth, "CreationValue", getCreationValue, setCreationValue),
    VIREO_CLOTH_FLOAT(FreeCloth, "AmountF", getAmountF, setAmountF),
    VIREO_CLOTH_FLOAT(FreeCloth, "AmountG", getAmountG, setAmountG),
    VIREO_CLOTH_FLOAT(FreeCloth, "TearAmount", getTearAmount, setTearAmount),
    VIREO_CLOTH_FLOAT(FreeCloth, "AmountH", getAmountH, setAmountH),
    VIREO_CLOTH_FLOAT(FreeCloth, "CoefficientI", getCoefficientI, setCoefficientI),
    VIREO_PHYSICS_ROW("FreeCloth::get_IsTorn", (physicsGetBool<FreeCloth, &FreeCloth::isTorn>)),
    VIREO_PHYSICS_ROW("FreeCloth::ApplyForceActionByRef", freeClothBindingApplyForce),
    VIREO_PHYSICS_ROW("FreeCloth::PinToCollider", freeClothBindingPin),
    VIREO_PHYSICS_ROW("FreeCloth::UnpinFromCollider", freeClothBindingUnpin),
    // the skin-attached cloth
    VIREO_PHYSICS_ROW("SkinAttachedCloth::get_VertexCoefficients", skinClothBindingCoefficients),
    VIREO_PHYSICS_ROW("SkinAttachedCloth::set_VertexCoefficients", skinClothBindingSetCoefficients),
    VIREO_CLOTH_FLOAT(SkinAttachedCloth, "WorldMotionVelocityFactor", getWorldMotionVelocityFactor,
                      setWorldMotionVelocityFactor),
    VIREO_CLOTH_FLOAT(SkinAttachedCloth, "WorldMotionAccelerationFactor", getWorldMotionAccelerationFactor,
                      setWorldMotionAccelerationFactor),
    VIREO_PHYSICS_ROW("SkinAttachedCloth::SetActive", skinClothBindingSetActive),
    // the cloth renderer
    VIREO_CLOTH_BOOL(ClothMeshRenderer, "PauseWhileHidden", getPauseWhileHidden, setPauseWhileHidden),
};

#undef VIREO_CLOTH_VALUE
#undef VIREO_CLOTH_BOOL
#undef VIREO_CLOTH_FLOAT

} // namespace

// The table is a template argument, which the language allows only for an object with static
// storage; moving it into this function as an ordinary local would not compile.
void registerClothBindingRows() {
    registerBindingRows<kClothBindingRows>();
}

} // namespace vireo
