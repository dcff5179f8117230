/*
 * Turns animated property names into 32-bit codes, then uses those codes to read and write a
 * renderer's material slots and its property-block values. Two handlers, registered for the
 * renderer class, split the names by whether the animated value is a reference. Each parses a name
 * into a code, accepts or refuses the target when binding, and later passes the code to the static
 * read and write functions. The handlers keep no per-renderer state: the code travels inside the
 * binding, so the target is checked again on every access.
 */
#include "render/RendererAnimationBindings.h"

#include "core/memory/MemoryManager.h"
#include "core/names/NameId.h"
#include "core/objects/ClassRegistry.h"
#include "core/strings/StringUtilities.h"
#include "gfx/device/MaterialPropertyBlock.h"
#include "gfx/shaders/Material.h"
#include "render/Renderer.h"

#include <cstring>

namespace vireo {

namespace {

// The low 28 bits of a property code hold the name hash, which leaves the top four for the
// component and the kind.
constexpr uint32_t kRendererBindingHashMask = 0x0FFFFFFFu;

// The interned id of the property whose name hash is in the attribute's low 28 bits.
int32_t rendererBindingPropertyNameId(uint32_t attribute) {
    NameId name;
    // Relies on the name being interned already, which parseAttribute does before it hands out a
    // code.
    name.findByNameHash(attribute & kRendererBindingHashMask);
    return name.id;
}

// The handlers live as long as the registry, under its label.
constexpr MemoryLabel kMemLabelRendererBindings = kMemLabelScriptHandlers;

// Both handlers are owned here; the registry is given plain pointers to them, so they must be
// unregistered before they are deleted.
MaterialSlotBindingHandler* g_materialSlotHandler = nullptr;
MaterialPropertyBindingHandler* g_materialPropertyHandler = nullptr;

// Gives null for a missing object or one of another class. The class check must come before the
// static_cast, which verifies nothing itself.
Renderer* rendererBindingTarget(Object* object) {
    if (object == nullptr || !isDerivedFrom(object->getClassId(), Renderer::kClassId)) {
        return nullptr;
    }
    return static_cast<Renderer*>(object);
}

// The attribute a handler keeps in the bound value's address.
uint32_t rendererBoundAttribute(const void* address) {
    // The pointer is a carrier for the number and is never dereferenced. Slot codes stop at
    // 0x7FFFFFFF, so narrowing to 32 bits loses nothing.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address));
}

} // namespace

// Accepts the prefix followed by a decimal slot in brackets and returns the slot itself as the
// code, so "[12]" gives 12. The attribute is written only on success.
bool MaterialSlotBinding::parseAttribute(const char* name, uint32_t& attribute) {
    const size_t prefixLength = sizeof(kMaterialSlotBindingPrefix) - 1;
    if (name == nullptr || std::strncmp(name, kMaterialSlotBindingPrefix, prefixLength) != 0) {
        return false;
    }
    const char* open = std::strchr(name, '[');
    if (open == nullptr || std::strchr(open, ']') == nullptr) {
        return false;
    }
    const char* digits = open + 1;
    if (*digits < '0' || *digits > '9') {
        return false;
    }
    // The 64-bit accumulator cannot wrap, because the limit is tested after every digit. The limit
    // keeps the later casts to int32_t non-negative: 2147483647 passes, 2147483648 is refused.
    uint64_t slot = 0;
    for (; *digits >= '0' && *digits <= '9'; ++digits) {
        slot = slot * 10 + static_cast<uint64_t>(*digits - '0');
        if (slot > 0x7FFFFFFFu) {
            return false;
        }
    }
    attribute = static_cast<uint32_t>(slot);
    return true;
}

ObjectReference MaterialSlotBinding::read(Renderer& renderer, uint32_t attribute) {
    // The slot is checked at each access, not at binding, because the material count can change in
    // between. A slot past the end reads as an empty reference.
    if (attribute < static_cast<uint32_t>(renderer.getMaterialCount())) {
        return renderer.getMaterialReference(static_cast<int32_t>(attribute));
    }
    return ObjectReference();
}

void MaterialSlotBinding::write(Renderer& renderer, uint32_t attribute, const ObjectReference& value) {
    if (attribute < static_cast<uint32_t>(renderer.getMaterialCount())) {
        renderer.setMaterialAt(value, static_cast<int32_t>(attribute));
    }
}

// Splits the text after the prefix into a property name and an optional one-letter component.
// Without a dot the property is a plain float.
bool MaterialPropertyBinding::parseAttribute(const char* name, uint32_t& attribute) {
    const size_t prefixLength = sizeof(kMaterialPropertyBindingPrefix) - 1;
    if (name == nullptr || std::strncmp(name, kMaterialPropertyBindingPrefix, prefixLength) != 0) {
        return false;
    }
    const char* property = name + prefixLength;
    const char* dot = std::strchr(property, '.');
    const size_t nameLength = dot != nullptr ? static_cast<size_t>(dot - property) : std::strlen(property);
    // At most 255 characters, so that the name and its terminator fit the 256-byte buffer.
    if (nameLength == 0 || nameLength > 255) {
        return false;
    }
    char text[256];
    std::memcpy(text, property, nameLength);
    text[nameLength] = '\0';
    uint32_t kind = kPropertyAttributeFloat;
    uint32_t component = 0;
    if (dot != nullptr) {
        // Exactly one character must follow the dot. Testing for the terminator first also keeps
        // dot[2] inside the string and stops strchr from matching the terminator of kComponents.
        if (dot[1] == '\0' || dot[2] != '\0') {
            return false;
        }
        static const char kComponents[] = "xyzwrgba";
        const char* found = std::strchr(kComponents, dot[1]);
        if (found == nullptr) {
            return false;
        }
        // The position gives both parts: "z" is index 2, a vector's component 2; "g" is index 5, a
        // colour's component 5 & 3 = 1.
        const auto index = static_cast<uint32_t>(found - kComponents);
        component = index & 3u;
        kind = index < 4 ? kPropertyAttributeVectorComponent : kPropertyAttributeColorComponent;
    }
    // Interned so that the bound code can be turned back into the property's name id.
    (void)NameId(text);
    // Layout: hash in bits 0 to 27, component in bits 28 and 29, kind in bits 30 and 31. Component
    // 1 therefore adds 0x10000000.
    attribute = (nameHash28(text) & kRendererBindingHashMask) | component << 28 | kind << 30;
    return true;
}

float MaterialPropertyBinding::read(Renderer& renderer, uint32_t attribute) {
    const int32_t nameId = rendererBindingPropertyNameId(attribute);
    const uint32_t kind = attribute >> 30;
    // Reading never creates a block; a renderer without one, or a block without the property,
    // yields 0.
    if (const MaterialPropertyBlock* block = renderer.propertyBlock) {
        if (kind == kPropertyAttributeFloat) {
            if (const float* value = block->findFloat(nameId)) {
                return *value;
            }
        } else if (const float* value = block->findVector(nameId)) {
            // Colour components read back as stored (in the active colour space), as they are drawn.
            return value[attribute >> 28 & 3u];
        }
    }
    // Materials keep no animated property values of their own yet: nothing answers.
    return 0.0f;
}

void MaterialPropertyBinding::write(Renderer& renderer, uint32_t attribute, float value) {
    const int32_t nameId = rendererBindingPropertyNameId(attribute);
    const uint32_t kind = attribute >> 30;
    const auto component = static_cast<uint8_t>(attribute >> 28 & 3u);
    // The first animated write gives the renderer a property block if it has none.
    MaterialPropertyBlock& block = renderer.getOrCreatePropertyBlock();
    if (kind == kPropertyAttributeFloat) {
        block.setFloat(nameId, value);
    } else if (kind == kPropertyAttributeColorComponent) {
        // Colours take a separate call from plain vectors because they are stored in the active
        // colour space.
        block.setColorChannel(nameId, value, kPropertyBlockVectorColumns, component);
    } else {
        block.setComponent(nameId, value, kPropertyBlockVectorColumns, component);
    }
    // The block was changed in place, so the stored hash would otherwise still describe the old
    // values.
    renderer.updatePropertyBlockHash();
}

// Swaps the name hash for the name id and keeps the top four bits: with id 37, 0x5 in the top
// digit gives 0x50000025. The result no longer suits read or write, which look the name up by
// hash.
uint32_t MaterialPropertyBinding::getReportedAttribute(uint32_t attribute) {
    const auto nameId = static_cast<uint32_t>(rendererBindingPropertyNameId(attribute));
    return (attribute & ~kRendererBindingHashMask) | (nameId & kRendererBindingHashMask);
}

bool MaterialSlotBindingHandler::parseAttributeName(const char* name, bool isReference, uint32_t& attribute) {
    return isReference && MaterialSlotBinding::parseAttribute(name, attribute);
}

int32_t MaterialSlotBindingHandler::bindAttribute(Object& object, uint32_t attribute, int32_t& outIndex) {
    if (rendererBindingTarget(&object) == nullptr) {
        return kAnimationValueNotBound;
    }
    // The code is handed out unchanged as the index; the returned class id tells the caller what
    // type of object the slot refers to.
    outIndex = static_cast<int32_t>(attribute);
    return Material::kClassId;
}

int32_t MaterialSlotBindingHandler::getReference(const BoundValue& value) {
    Renderer* renderer = rendererBindingTarget(value.target);
    return renderer != nullptr
               ? MaterialSlotBinding::read(*renderer, rendererBoundAttribute(value.address)).instanceId
               : 0;
}

void MaterialSlotBindingHandler::setReference(const BoundValue& value, int32_t instanceId) {
    if (Renderer* renderer = rendererBindingTarget(value.target)) {
        ObjectReference reference;
        reference.instanceId = instanceId;
        MaterialSlotBinding::write(*renderer, rendererBoundAttribute(value.address), reference);
    }
}

String MaterialSlotBindingHandler::getAttributeName(Object& object, int32_t index) {
    if (index < 0 || rendererBindingTarget(&object) == nullptr) {
        return String();
    }
    String name;
    // Only the closing bracket is added here, so the prefix has to end with the opening one for
    // the name to parse again.
    formatString(name, "%s%d]", kMaterialSlotBindingPrefix, index);
    return name;
}

bool MaterialPropertyBindingHandler::parseAttributeName(const char* name, bool isReference,
                                                        uint32_t& attribute) {
    return !isReference && MaterialPropertyBinding::parseAttribute(name, attribute);
}

int32_t MaterialPropertyBindingHandler::bindAttribute(Object& object, uint32_t attribute, int32_t& outIndex) {
    if (rendererBindingTarget(&object) == nullptr) {
        return kAnimationValueNotBound;
    }
    // A code with bit 31 set becomes a negative index; getValue and setValue cast it back to the
    // same bits.
    outIndex = static_cast<int32_t>(attribute);
    return MaterialPropertyBinding::getValueType();
}

float MaterialPropertyBindingHandler::getValue(const AnimationBoundAttribute& binding) {
    Renderer* renderer = rendererBindingTarget(binding.target);
    return renderer != nullptr
               ? MaterialPropertyBinding::read(*renderer, static_cast<uint32_t>(binding.index))
               : 0.0f;
}

void MaterialPropertyBindingHandler::setValue(const AnimationBoundAttribute& binding, float value) {
    if (Renderer* renderer = rendererBindingTarget(binding.target)) {
        MaterialPropertyBinding::write(*renderer, static_cast<uint32_t>(binding.index), value);
    }
}

// Can be called again: existing handlers are reused and registered once more.
void registerRendererAnimationBindings() {
    if (g_materialSlotHandler == nullptr) {
        g_materialSlotHandler = VIREO_NEW(MaterialSlotBindingHandler, kMemLabelRendererBindings);
    }
    if (g_materialPropertyHandler == nullptr) {
        g_materialPropertyHandler = VIREO_NEW(MaterialPropertyBindingHandler, kMemLabelRendererBindings);
    }
    if (AnimationBindingRegistry* registry = getAnimationBindingRegistry()) {
        registry->registerCustomBinding(Renderer::kClassId, kRendererBindingMaterialSlots,
                                        g_materialSlotHandler);
        registry->registerCustomBinding(Renderer::kClassId, kRendererBindingMaterialProperties,
                                        g_materialPropertyHandler);
    }
}

void releaseRendererAnimationBindings() {
    // Null replaces both handlers in the registry before they are deleted, so it is not left
    // holding dangling pointers.
    if (AnimationBindingRegistry* registry = getAnimationBindingRegistry()) {
        registry->registerCustomBinding(Renderer::kClassId, kRendererBindingMaterialSlots, nullptr);
        registry->registerCustomBinding(Renderer::kClassId, kRendererBindingMaterialProperties, nullptr);
    }
    VIREO_DELETE(g_materialSlotHandler, kMemLabelRendererBindings);
    // Clearing the pointer lets a later registration create a new handler.
    g_materialSlotHandler = nullptr;
    VIREO_DELETE(g_materialPropertyHandler, kMemLabelRendererBindings);
    g_materialPropertyHandler = nullptr;
}

} // namespace vireo
