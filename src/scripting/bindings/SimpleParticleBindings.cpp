// The older particle components as scripts reach them: the emitter base's settings, its particles copied
// in and out as 60-byte script records (angles in degrees, colours as four unit floats), emission of a
// count or of one particle and its simulation step; the animator's settings, auto-destruct state and five
// ramp colours; the renderer's mode, stretch and size settings, texture-sheet tiles, cycles and tile
// rectangles. The emitter's sizes, lifetimes, rates and random spin are never stored negative from here (a
// negative value stores 0, a value that is not a number is stored as given).

#include "core/containers/NumericHelpers.h"
#include "math/Rect.h"
#include "particles/simple/SimpleParticleAnimator.h"
#include "particles/simple/SimpleParticleEmitter.h"
#include "particles/simple/SimpleParticleRenderer.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"
#include "world/components/ScriptComponentServices.h"

#include <cstdint>
#include <cstring>

namespace vireo {

namespace {

// One particle handed to the emitter by a script (56 bytes): angles in degrees, the colour as unit floats.
struct SimpleParticleEmitParams {
    // The script fills this block itself, so the order and width of the fields are a contract with
    // the managed side. In bytes, position starts at 0, velocity at 12, size at 24, lifetime at
    // 28, color at 32, rotation at 48 and angularVelocity at 52.
    Vector3 position;
    Vector3 velocity;
    float size;
    float lifetime;
    // Four floats here, while the emitter takes four bytes, so simpleEmitterEmitOne converts the
    // colour before passing it on.
    ColorRGBA color;
    float rotation;
    float angularVelocity;
};
// The sum is 3 + 3 + 1 + 1 + 4 + 1 + 1 = 14 floats of 4 bytes. The check catches a field added,
// removed or padded, but not two fields of equal size that change places.
static_assert(sizeof(SimpleParticleEmitParams) == 56, "the script's emit parameters are 14 words");

// Finds the managed class for the arrays that the getters return. The getters test the result for
// null and then return a null array, so a class that can't be found doesn't lead to an allocation.
ManagedClass* simpleBindingEngineClass(const char* name) {
    return findCachedClass(name, kEngineScriptAssemblyName, kEngineScriptNamespace);
}

// The three receiver helpers differ only in the component type. The rows dereference the result at
// once, so a null or destroyed component has to be handled inside resolveBindingReceiver.
SimpleParticleEmitter* simpleEmitterSelf(ManagedObject* self) {
    return resolveBindingReceiver<SimpleParticleEmitter>(self);
}
SimpleParticleAnimator* simpleAnimatorSelf(ManagedObject* self) {
    return resolveBindingReceiver<SimpleParticleAnimator>(self);
}
SimpleParticleRenderer* simpleRendererSelf(ManagedObject* self) {
    return resolveBindingReceiver<SimpleParticleRenderer>(self);
}

// A negative value stores 0; one that is not a number is kept as given.
float simpleNotNegative(float value) {
    // The order of the comparison matters: any comparison with a NaN is false, so NaN takes the
    // second branch and comes out unchanged. Writing it as value > 0 ? value : 0 would turn NaN
    // into 0. For example, -2 gives 0 and 1.5 stays 1.5.
    return value < 0.0f ? 0.0f : value;
}

// ---- the emitter ----

uint8_t simpleEmitterEmitting(ManagedObject* self) {
    // Flags are kept as bytes in the components, so the getters compare with 0 and any other byte
    // counts as true.
    return bindingBoolResult(simpleEmitterSelf(self)->emitting != 0);
}
void simpleEmitterSetEmitting(ManagedObject* self, uint32_t value) {
    // Emitting and enabled are changed through the emitter's own methods, while most other
    // settings are written straight to their fields. The generic flag setter below isn't a
    // substitute for these two.
    simpleEmitterSelf(self)->setEmitting(bindingBoolArgument(value));
}
uint8_t simpleEmitterEnabled(ManagedObject* self) {
    return bindingBoolResult(simpleEmitterSelf(self)->enabled != 0);
}
void simpleEmitterSetEnabled(ManagedObject* self, uint32_t value) {
    simpleEmitterSelf(self)->setEnabled(bindingBoolArgument(value));
}

// The field is a template argument, so every setting gets a function of its own with a distinct
// address. The binding table needs that, since a row holds only a name and an address and can't
// carry a field along.
template <float SimpleParticleEmitter::*Field> float simpleEmitterFloat(ManagedObject* self) {
    return simpleEmitterSelf(self)->*Field;
}
// Stores the value exactly as given, sign included. The table uses it for the emitter velocity
// scale and the angular velocity, where a negative value means the opposite direction.
template <float SimpleParticleEmitter::*Field> void simpleEmitterSetFloat(ManagedObject* self, float value) {
    simpleEmitterSelf(self)->*Field = value;
}
// The clamping twin of the setter above. Which of the two a setting gets is decided only in the
// table, so a new setting that must not go below 0 has to be bound to this one.
template <float SimpleParticleEmitter::*Field>
void simpleEmitterSetNotNegative(ManagedObject* self, float value) {
    simpleEmitterSelf(self)->*Field = simpleNotNegative(value);
}
// Vectors cross the boundary by pointer: the caller supplies the storage and the row fills it.
// That is why the table binds them under Read and Write names and not as get_ and set_ properties.
template <Vector3 SimpleParticleEmitter::*Field> void simpleEmitterVector(ManagedObject* self, Vector3* out) {
    *out = simpleEmitterSelf(self)->*Field;
}
template <Vector3 SimpleParticleEmitter::*Field>
void simpleEmitterSetVector(ManagedObject* self, const Vector3* value) {
    // Copies all three components at once, with no clamping, so velocities may point either way.
    simpleEmitterSelf(self)->*Field = *value;
}
template <uint8_t SimpleParticleEmitter::*Field> uint8_t simpleEmitterFlag(ManagedObject* self) {
    return bindingBoolResult(simpleEmitterSelf(self)->*Field != 0);
}
template <uint8_t SimpleParticleEmitter::*Field>
void simpleEmitterSetFlag(ManagedObject* self, uint32_t value) {
    // Stores exactly 1 or 0, whatever non-zero number the script's bool arrived as, so the byte
    // has one form for true.
    simpleEmitterSelf(self)->*Field = bindingBoolArgument(value) ? 1 : 0;
}

// Returns a fresh array holding copies of the live particles. A script that changes the records
// changes nothing in the emitter until it assigns the array back through
// simpleEmitterSetParticles.
ManagedArray* simpleEmitterParticles(ManagedObject* self) {
    SimpleParticleEmitter* emitter = simpleEmitterSelf(self);
    // The count is read once and used for both the allocation and the copy, so the copy can't run
    // past the array's end.
    const int32_t count = emitter->getParticleCount();
    ManagedClass* recordClass = simpleBindingEngineClass("SimpleParticleRecord");
    // The element size passed here is the native record's size. It has to equal the size of the
    // managed record, because the emitter writes records back to back at that spacing.
    ManagedArray* array =
        recordClass != nullptr
            ? newManagedArray(recordClass, static_cast<int32_t>(sizeof(SimpleParticleScriptRecord)),
                              static_cast<uintptr_t>(count))
            : nullptr;
    // With no particles the script still gets an array, of length 0, and not null. The test also
    // avoids asking for the address of element 0 in an array that has none.
    if (array != nullptr && count > 0) {
        // The emitter writes straight into the array's own storage, with no buffer in between. The
        // range starts at particle 0 and covers the full count.
        emitter->getParticles(reinterpret_cast<SimpleParticleScriptRecord*>(
                                  managedArrayElementAddress(array, 0, sizeof(SimpleParticleScriptRecord))),
                              0, count);
    }
    return array;
}

// Hands the script's records to the emitter in place, without a copy made here. The pointer refers
// to the managed array's storage.
void simpleEmitterSetParticles(ManagedObject* self, ManagedArray* records) {
    SimpleParticleEmitter* emitter = simpleEmitterSelf(self);
    const uint32_t length = managedArrayLength(records);
    // An empty array has no first element to point to, so the emitter gets a null source with a
    // count of 0 in that case.
    const auto* source = length != 0
                             ? reinterpret_cast<const SimpleParticleScriptRecord*>(
                                   managedArrayElementAddress(records, 0, sizeof(SimpleParticleScriptRecord)))
                             : nullptr;
    // An array longer than an int counts as the particle limit's excess: the emitter reports and cuts it.
    const int32_t count =
        length > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(length);
    // The emitter applies its own particle limit to this count, so the number of particles
    // afterwards can be lower than the array's length.
    emitter->setParticles(source, count);
}

int32_t simpleEmitterParticleCount(ManagedObject* self) {
    return simpleEmitterSelf(self)->getParticleCount();
}
void simpleEmitterClearParticles(ManagedObject* self) {
    simpleEmitterSelf(self)->clearParticles();
}
void simpleEmitterEmitCount(ManagedObject* self, int32_t count) {
    // The count goes on as given, negative or zero included, so any limit on it is the emitter's
    // matter.
    simpleEmitterSelf(self)->scriptEmit(count);
}
// Emits a single particle from the script's parameter block. The block is only read during this
// call.
void simpleEmitterEmitOne(ManagedObject* self, const SimpleParticleEmitParams* params) {
    // Each channel is converted on its own, alpha included, because emitParticle takes a colour of
    // four bytes. The order r, g, b, a has to match that of ColorRGBA32.
    const ColorRGBA32 color{unitFloatToByte(params->color.r), unitFloatToByte(params->color.g),
                            unitFloatToByte(params->color.b), unitFloatToByte(params->color.a)};
    // Rotation and angular velocity are passed on in degrees, as they came. Size and lifetime also
    // go on as given, since simpleNotNegative is applied only to the emitter's settings and not to
    // single particles.
    simpleEmitterSelf(self)->emitParticle(params->position, params->velocity, params->size, params->lifetime,
                                          color, params->rotation, params->angularVelocity);
}
void simpleEmitterSimulate(ManagedObject* self, float time) {
    // Steps the emitter by the script's own time value, within the call, so the particles have
    // moved on by the time the script gets control back.
    simpleEmitterSelf(self)->update(time);
}

// ---- the animator ----

uint8_t simpleAnimatorDoesAnimateColor(ManagedObject* self) {
    return bindingBoolResult(simpleAnimatorSelf(self)->animateColor != 0);
}
void simpleAnimatorSetDoesAnimateColor(ManagedObject* self, uint32_t value) {
    // Written as a plain 1 or 0, matching the byte that the getter compares with 0.
    simpleAnimatorSelf(self)->animateColor = bindingBoolArgument(value) ? 1 : 0;
}
// The animator's copies of the field templates. They can't share the emitter's, since a member
// pointer is tied to its class and the receiver is resolved to a different type.
template <Vector3 SimpleParticleAnimator::*Field>
void simpleAnimatorVector(ManagedObject* self, Vector3* out) {
    *out = simpleAnimatorSelf(self)->*Field;
}
template <Vector3 SimpleParticleAnimator::*Field>
void simpleAnimatorSetVector(ManagedObject* self, const Vector3* value) {
    simpleAnimatorSelf(self)->*Field = *value;
}
template <float SimpleParticleAnimator::*Field> float simpleAnimatorFloat(ManagedObject* self) {
    return simpleAnimatorSelf(self)->*Field;
}
// Growth and damping are the settings bound to this setter. Both are stored as given, with no
// lower limit.
template <float SimpleParticleAnimator::*Field>
void simpleAnimatorSetFloat(ManagedObject* self, float value) {
    simpleAnimatorSelf(self)->*Field = value;
}
uint8_t simpleAnimatorAutodestruct(ManagedObject* self) {
    // The native side keeps a state and the script sees a bool, so every state other than off
    // reads as true.
    return bindingBoolResult(simpleAnimatorSelf(self)->autoDestruct != kSimpleAutoDestructOff);
}
void simpleAnimatorSetAutodestruct(ManagedObject* self, uint32_t value) {
    // Writing true always stores the armed state, whatever the state was before, and writing false
    // stores off. The setter never writes any other state.
    simpleAnimatorSelf(self)->autoDestruct =
        bindingBoolArgument(value) ? kSimpleAutoDestructArmed : kSimpleAutoDestructOff;
}

// The animator fills a native array of float colours first, and the managed array is made after
// that. The result is a copy, so editing an element has no effect until the whole array is
// assigned back.
ManagedArray* simpleAnimatorColors(ManagedObject* self) {
    ColorRGBA colors[kSimpleColorKeys];
    simpleAnimatorSelf(self)->getColorKeys(colors);
    ManagedClass* colorClass = simpleBindingEngineClass("Color");
    ManagedArray* array =
        colorClass != nullptr ? newManagedArray(colorClass, sizeof(ColorRGBA), kSimpleColorKeys) : nullptr;
    if (array != nullptr) {
        // Copies the whole ramp in one go: five colours of four floats are 5 x 16 = 80 bytes. This
        // relies on the managed colour having the same layout as ColorRGBA.
        std::memcpy(managedArrayElementAddress(array, 0, sizeof(ColorRGBA)), colors, sizeof(colors));
    }
    return array;
}

void simpleAnimatorSetColors(ManagedObject* self, ManagedArray* colors) {
    // Null is rejected before the length is read. After it comes the length check, and the
    // component is resolved last, so a bad array is reported ahead of a bad component.
    requireNonNullArgument(colors);
    // The copy below always reads the full ramp, so the length must match exactly. Four colours
    // would make it read past the array's end, and six would silently lose one, so both raise.
    if (managedArrayLength(colors) != kSimpleColorKeys) {
        raiseScriptException("The particle animator takes exactly %d colours, not %u", kSimpleColorKeys,
                             managedArrayLength(colors));
    }
    // The keys are copied into a native array first, so setColorKeys works on memory that doesn't
    // belong to the script's array.
    ColorRGBA keys[kSimpleColorKeys];
    std::memcpy(keys, managedArrayElementAddress(colors, 0, sizeof(ColorRGBA)), sizeof(keys));
    simpleAnimatorSelf(self)->setColorKeys(keys);
}

// ---- the renderer ----

int32_t simpleRendererMode(ManagedObject* self) {
    return simpleRendererSelf(self)->renderMode;
}
void simpleRendererSetMode(ManagedObject* self, int32_t value) {
    // The mode is stored as the integer the script passed, with no check against the known modes
    // in this row.
    simpleRendererSelf(self)->renderMode = value;
}
template <float SimpleParticleRenderer::*Field> float simpleRendererFloat(ManagedObject* self) {
    return simpleRendererSelf(self)->*Field;
}
// Used for the two stretch factors, the camera velocity factor and the largest size. Values are
// stored as given, negative ones included.
template <float SimpleParticleRenderer::*Field>
void simpleRendererSetFloat(ManagedObject* self, float value) {
    simpleRendererSelf(self)->*Field = value;
}
int32_t simpleRendererXTiles(ManagedObject* self) {
    return simpleRendererSelf(self)->xTiles;
}
void simpleRendererSetXTiles(ManagedObject* self, int32_t value) {
    // Both tile counts and the cycles are set through the renderer's methods and not by a field
    // write like the float settings. Binding them to a generic field setter would bypass those
    // methods.
    simpleRendererSelf(self)->setXTiles(value);
}
int32_t simpleRendererYTiles(ManagedObject* self) {
    return simpleRendererSelf(self)->yTiles;
}
void simpleRendererSetYTiles(ManagedObject* self, int32_t value) {
    simpleRendererSelf(self)->setYTiles(value);
}
float simpleRendererCycles(ManagedObject* self) {
    // Read directly from the field, so the script sees the value as setCycles left it, which need
    // not be the value it passed in.
    return simpleRendererSelf(self)->cycles;
}
void simpleRendererSetCycles(ManagedObject* self, float value) {
    simpleRendererSelf(self)->setCycles(value);
}

ManagedArray* simpleRendererUvRects(ManagedObject* self) {
    // A reference to the renderer's own list, not a copy. It is used for the size, the test and
    // the copy below, so the list must not change while this function runs.
    const DynamicArray<Rect>& rects = simpleRendererSelf(self)->uvRects;
    ManagedClass* rectClass = simpleBindingEngineClass("Rect");
    ManagedArray* array =
        rectClass != nullptr ? newManagedArray(rectClass, sizeof(Rect), rects.size()) : nullptr;
    // An empty list gives the script an array of length 0. The copy is skipped, as there is
    // neither a first element nor data to read.
    if (array != nullptr && !rects.empty()) {
        // The byte count comes from the same list size that the array was made with, so the copy
        // exactly fills it. Rect must have the same layout on both sides.
        std::memcpy(managedArrayElementAddress(array, 0, sizeof(Rect)), rects.data(),
                    rects.size() * sizeof(Rect));
    }
    return array;
}

void simpleRendererSetUvRects(ManagedObject* self, ManagedArray* rects) {
    // Null raises, but an empty array is accepted and reaches the renderer as a null source with a
    // count of 0.
    requireNonNullArgument(rects);
    const uint32_t length = managedArrayLength(rects);
    const auto* source =
        length != 0 ? reinterpret_cast<const Rect*>(managedArrayElementAddress(rects, 0, sizeof(Rect)))
                    : nullptr;
    // Cut to the largest int before the cast. A length of 2147483648 would otherwise turn into a
    // negative count; here it becomes 2147483647.
    const int32_t count =
        length > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(length);
    simpleRendererSelf(self)->setUvRects(source, count);
}

// Joins string literals at compile time, so "SimpleParticleEmitter::EmitOne" becomes
// "VireoEngine.SimpleParticleEmitter::EmitOne". The cast drops the function's type, so signatures
// must be matched to the script side by hand. A template with two arguments would need
// parentheses, as the preprocessor splits at the comma.
#define VIREO_SIMPLE_PARTICLE_BINDING(name, function)                                                        \
    { "VireoEngine." name, reinterpret_cast<const void*>(&function) }

using E = SimpleParticleEmitter;
using A = SimpleParticleAnimator;
using R = SimpleParticleRenderer;

// The choice of template in each row is where a setting's rule is made: sizes, energies, emission
// rates and the random angular velocity use the clamping setter. Script names don't always follow
// the fields: Energy is a lifetime, and MaxParticleSize is maxScreenFraction. Getter and setter of
// one property must name the same field, which the compiler can't check.
const BindingEntry kSimpleParticleBindingRows[] = {
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::get_Emitting", simpleEmitterEmitting),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::set_Emitting", simpleEmitterSetEmitting),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::get_MinSize", simpleEmitterFloat<&E::minSize>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::set_MinSize",
                                  simpleEmitterSetNotNegative<&E::minSize>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::get_MaxSize", simpleEmitterFloat<&E::maxSize>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::set_MaxSize",
                                  simpleEmitterSetNotNegative<&E::maxSize>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::get_MinEnergy",
                                  simpleEmitterFloat<&E::minLifetime>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::set_MinEnergy",
                                  simpleEmitterSetNotNegative<&E::minLifetime>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::get_MaxEnergy",
                                  simpleEmitterFloat<&E::maxLifetime>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::set_MaxEnergy",
                                  simpleEmitterSetNotNegative<&E::maxLifetime>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::get_MinEmission",
                                  simpleEmitterFloat<&E::minEmissionRate>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::set_MinEmission",
                                  simpleEmitterSetNotNegative<&E::minEmissionRate>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::get_MaxEmission",
                                  simpleEmitterFloat<&E::maxEmissionRate>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::set_MaxEmission",
                                  simpleEmitterSetNotNegative<&E::maxEmissionRate>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::get_EmitterVelocityScale",
                                  simpleEmitterFloat<&E::emitterVelocityFactor>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::set_EmitterVelocityScale",
                                  simpleEmitterSetFloat<&E::emitterVelocityFactor>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::ReadWorldVelocity",
                                  simpleEmitterVector<&E::worldVelocity>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::WriteWorldVelocity",
                                  simpleEmitterSetVector<&E::worldVelocity>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::ReadLocalVelocity",
                                  simpleEmitterVector<&E::localVelocity>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::WriteLocalVelocity",
                                  simpleEmitterSetVector<&E::localVelocity>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::ReadRandomVelocity",
                                  simpleEmitterVector<&E::randomVelocity>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::WriteRandomVelocity",
                                  simpleEmitterSetVector<&E::randomVelocity>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::get_UseWorldSpace",
                                  simpleEmitterFlag<&E::worldSpace>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::set_UseWorldSpace",
                                  simpleEmitterSetFlag<&E::worldSpace>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::get_RandomRotation",
                                  simpleEmitterFlag<&E::randomRotation>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::set_RandomRotation",
                                  simpleEmitterSetFlag<&E::randomRotation>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::get_AngularVelocity",
                                  simpleEmitterFloat<&E::angularVelocity>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::set_AngularVelocity",
                                  simpleEmitterSetFloat<&E::angularVelocity>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::get_RandomAngularVelocity",
                                  simpleEmitterFloat<&E::randomAngularVelocity>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::set_RandomAngularVelocity",
                                  simpleEmitterSetNotNegative<&E::randomAngularVelocity>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::get_Particles", simpleEmitterParticles),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::set_Particles", simpleEmitterSetParticles),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::get_ParticleCount", simpleEmitterParticleCount),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::ClearParticles", simpleEmitterClearParticles),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::EmitCount", simpleEmitterEmitCount),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::EmitOne", simpleEmitterEmitOne),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::Simulate", simpleEmitterSimulate),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::get_Enabled", simpleEmitterEnabled),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleEmitter::set_Enabled", simpleEmitterSetEnabled),

    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleAnimator::get_DoesAnimateColor",
                                  simpleAnimatorDoesAnimateColor),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleAnimator::set_DoesAnimateColor",
                                  simpleAnimatorSetDoesAnimateColor),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleAnimator::ReadWorldRotationAxis",
                                  simpleAnimatorVector<&A::worldRotationAxis>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleAnimator::WriteWorldRotationAxis",
                                  simpleAnimatorSetVector<&A::worldRotationAxis>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleAnimator::ReadLocalRotationAxis",
                                  simpleAnimatorVector<&A::localRotationAxis>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleAnimator::WriteLocalRotationAxis",
                                  simpleAnimatorSetVector<&A::localRotationAxis>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleAnimator::get_SizeGrow",
                                  simpleAnimatorFloat<&A::sizeGrowth>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleAnimator::set_SizeGrow",
                                  simpleAnimatorSetFloat<&A::sizeGrowth>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleAnimator::ReadRandomForce",
                                  simpleAnimatorVector<&A::randomForce>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleAnimator::WriteRandomForce",
                                  simpleAnimatorSetVector<&A::randomForce>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleAnimator::ReadForce", simpleAnimatorVector<&A::force>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleAnimator::WriteForce", simpleAnimatorSetVector<&A::force>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleAnimator::get_Damping", simpleAnimatorFloat<&A::damping>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleAnimator::set_Damping", simpleAnimatorSetFloat<&A::damping>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleAnimator::get_Autodestruct", simpleAnimatorAutodestruct),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleAnimator::set_Autodestruct", simpleAnimatorSetAutodestruct),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleAnimator::get_ColorAnimation", simpleAnimatorColors),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleAnimator::set_ColorAnimation", simpleAnimatorSetColors),

    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleRenderer::get_ParticleRenderMode", simpleRendererMode),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleRenderer::set_ParticleRenderMode", simpleRendererSetMode),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleRenderer::get_LengthScale",
                                  simpleRendererFloat<&R::stretchLengthFactor>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleRenderer::set_LengthScale",
                                  simpleRendererSetFloat<&R::stretchLengthFactor>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleRenderer::get_VelocityScale",
                                  simpleRendererFloat<&R::stretchVelocityFactor>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleRenderer::set_VelocityScale",
                                  simpleRendererSetFloat<&R::stretchVelocityFactor>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleRenderer::get_CameraVelocityScale",
                                  simpleRendererFloat<&R::cameraVelocityFactor>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleRenderer::set_CameraVelocityScale",
                                  simpleRendererSetFloat<&R::cameraVelocityFactor>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleRenderer::get_MaxParticleSize",
                                  simpleRendererFloat<&R::maxScreenFraction>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleRenderer::set_MaxParticleSize",
                                  simpleRendererSetFloat<&R::maxScreenFraction>),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleRenderer::get_UvAnimationXTile", simpleRendererXTiles),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleRenderer::set_UvAnimationXTile", simpleRendererSetXTiles),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleRenderer::get_UvAnimationYTile", simpleRendererYTiles),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleRenderer::set_UvAnimationYTile", simpleRendererSetYTiles),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleRenderer::get_UvAnimationCycles", simpleRendererCycles),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleRenderer::set_UvAnimationCycles", simpleRendererSetCycles),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleRenderer::get_UvTiles", simpleRendererUvRects),
    VIREO_SIMPLE_PARTICLE_BINDING("SimpleParticleRenderer::set_UvTiles", simpleRendererSetUvRects),
};

#undef VIREO_SIMPLE_PARTICLE_BINDING

} // namespace

// The one entry point outside the anonymous namespace. Emitter, animator and renderer share a
// single table, so one call registers all three.
void registerSimpleParticleBindings() {
    registerBindingRows<kSimpleParticleBindingRows>();
}

} // namespace vireo
