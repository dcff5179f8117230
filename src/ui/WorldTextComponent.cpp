/*
 * Lays out a string with a font and keeps the result as geometry in a mesh that belongs to the
 * component. Setters funnel into rebuildMesh, which fetches or creates the mesh, resolves a font,
 * copies the prepared layout in with a placement matrix, and points the entity's renderer at it.
 * The mesh and the fonts are held by instance id and resolved again at each use, so a destroyed
 * object shows up as an unresolved id instead of a dangling pointer. The id of the default font is
 * shared by all components. The last part connects the class to the registry, the message system
 * and the rebuild hook.
 */
#include "ui/WorldTextComponent.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshRenderers.h"
#include "math/Bounds.h"
#include "math/Color.h"
#include "math/Matrix4x4.h"
#include "resources/BuiltinResources.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/StringTransfers.h"
#include "serialize/ValueTypeTransfers.h"
#include "ui/fonts/FontAsset.h"
#include "ui/gui/Utf16Text.h"
#include "ui/text/PreparedText.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <cstring>

namespace vireo {

namespace {

// The instance id of the built-in default font once found.
int32_t g_worldTextDefaultFontId = 0;

// Id 0 means no reference and is never resolved. The class id must match exactly, so an id that
// now names some other kind of object counts as no font.
Object* worldTextFontOf(int32_t instanceId) {
    Object* resolved = instanceId != 0 ? ObjectReference::resolve(instanceId) : nullptr;
    return resolved != nullptr && resolved->getClassId() == kWorldTextFontClassId ? resolved : nullptr;
}

} // namespace

WorldTextComponent::WorldTextComponent(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

WorldTextComponent::~WorldTextComponent() {
    // The id is resolved directly because getMesh would create a new mesh just to have it
    // destroyed.
    if (Object* mesh = meshInstanceId != 0 ? ObjectReference::resolve(meshInstanceId) : nullptr) {
        destroyObject(mesh);
    }
}

Object* WorldTextComponent::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(WorldTextComponent, label, label, mode);
}

// Text, font, font size, style, markup flag and colour keep their values. Nothing is rebuilt here,
// so the mesh shows the old layout until the next rebuildMesh.
void WorldTextComponent::reset() {
    Component::reset();
    depthOffset = 0.0f;
    glyphScale = 1.0f;
    lineSpacing = 1.0f;
    anchor = 0;
    alignment = 0;
    tabWidth = kScreenTextDefaultTabSize;
}

// The field names shared with the screen text element are its names.
template <typename Kind> void WorldTextComponent::transfer(Kind& kind) {
    Component::transfer(kind);
    transferStringField(kind, text, "text");
    kind.transfer(depthOffset, "offsetZ");
    kind.transfer(glyphScale, "characterSize");
    kind.transfer(lineSpacing, "lineSpacing");
    kind.transfer(anchor, "anchor");
    kind.transfer(alignment, "alignment");
    kind.transfer(tabWidth, "tabSize");
    kind.transfer(fontSize, "fontSize");
    kind.transfer(glyphStyle, "fontStyle");
    kind.transfer(markupEnabled, "richText");
    // The markup flag is a single byte; aligning after it puts the font reference back on an
    // aligned position in the data.
    kind.align();
    transferObjectReferenceField(kind, font, "font", "Link<Font>");
    ColorRGBA32 stored = ColorRGBA32::fromWord(color);
    transferValueField(kind, stored, "color");
    // When loading, the value read is only in the local, so this write is what brings it into the
    // component.
    color = stored.toWord();
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(WorldTextComponent, WorldTextComponent::kClassName);

void WorldTextComponent::awake(int32_t mode) {
    Component::awake(mode);
    Entity* entity = getEntity();
    if (entity != nullptr && entity->isActiveInHierarchy()) {
        attachMesh();
        rebuildMesh();
    }
}

// T is deduced from both arguments, so the value must have exactly the field's type. A NaN float
// never equals itself and therefore rebuilds on each call.
template <typename T> void WorldTextComponent::storeAndRebuild(T& field, T value) {
    if (field == value) {
        return;
    }
    field = value;
    rebuildMesh();
}

void WorldTextComponent::setText(std::string_view value) {
    if (text.view() == value) {
        return;
    }
    text.assign(value.data(), value.size());
    rebuildMesh();
}

void WorldTextComponent::setFont(int32_t fontInstanceId) {
    // Ids are compared, not fonts. Storing 0, or an id that is not a font, makes getFont fall back
    // to the built-in one.
    storeAndRebuild(font.instanceId, fontInstanceId);
}

void WorldTextComponent::setFontSize(int32_t value) {
    storeAndRebuild(fontSize, value);
}

void WorldTextComponent::setFontStyle(int32_t value) {
    storeAndRebuild(glyphStyle, value);
}

void WorldTextComponent::setAlignment(int16_t value) {
    storeAndRebuild(alignment, value);
}

void WorldTextComponent::setOffsetZ(float value) {
    storeAndRebuild(depthOffset, value);
}

void WorldTextComponent::setAnchor(int16_t value) {
    storeAndRebuild(anchor, value);
}

void WorldTextComponent::setCharacterSize(float value) {
    storeAndRebuild(glyphScale, value);
}

void WorldTextComponent::setLineSpacing(float value) {
    storeAndRebuild(lineSpacing, value);
}

void WorldTextComponent::setTabSize(float value) {
    storeAndRebuild(tabWidth, value);
}

void WorldTextComponent::setRichText(bool value) {
    // The cast gives the field's own type, without which T could not be deduced, and stores only 0
    // or 1.
    storeAndRebuild(markupEnabled, static_cast<uint8_t>(value ? 1 : 0));
}

void WorldTextComponent::setColor(uint32_t packedColor) {
    // The four bytes compared one by one are the word compared whole.
    storeAndRebuild(color, packedColor);
}

Object* WorldTextComponent::getFont() const {
    if (Object* own = worldTextFontOf(font.instanceId)) {
        return own;
    }
    // The remembered id is checked on each call, so a default font that has been destroyed leads
    // to a new lookup.
    if (Object* cached = worldTextFontOf(g_worldTextDefaultFontId)) {
        return cached;
    }
    const BuiltinResourceIndex* index = getBuiltinResourceIndex();
    Object* found = index != nullptr ? index->find(kWorldTextFontClassId, kBuiltinFontResourceName) : nullptr;
    // A failed lookup stores 0, so a miss is not remembered and the next call searches again.
    g_worldTextDefaultFontId = found != nullptr ? found->getInstanceId() : 0;
    return found;
}

Mesh* WorldTextComponent::getMesh() {
    // An id that no longer resolves falls through to a new, empty mesh. The cast needs no class
    // check because the id is only ever taken from a mesh created below.
    if (Object* existing = meshInstanceId != 0 ? ObjectReference::resolve(meshInstanceId) : nullptr) {
        return static_cast<Mesh*>(existing);
    }
    Mesh* mesh = createRuntimeMesh(kMemLabelRuntimeMesh, kAwakeFieldsCopied);
    if (mesh == nullptr) {
        meshInstanceId = 0;
        return nullptr;
    }
    mesh->setInheritedFlags(kWorldTextMeshInheritedFlags);
    meshInstanceId = mesh->getInstanceId();
    return mesh;
}

void WorldTextComponent::attachMesh() {
    Entity* entity = getEntity();
    if (entity == nullptr || !entity->isActiveInHierarchy()) {
        return;
    }
    auto* renderer =
        static_cast<UnskinnedRenderer*>(entity->findComponentByClassId(UnskinnedRenderer::kClassId));
    // The renderer is tested first, so an entity without one does not get a mesh made here.
    Mesh* mesh = renderer != nullptr ? getMesh() : nullptr;
    if (mesh != nullptr) {
        renderer->setMeshReference(ObjectReference{mesh->getInstanceId()});
    }
}

void WorldTextComponent::rebuildMesh() {
    Mesh* mesh = getMesh();
    if (mesh == nullptr) {
        return;
    }
    auto* usedFont = static_cast<FontAsset*>(getFont());
    // Without any font (not even the built-in one) there is nothing to lay out: the mesh is left empty.
    if (usedFont != nullptr) {
        Utf16Text record = Utf16Text::fromUtf8(text.c_str());
        PreparedText* prepared =
            acquirePreparedText(record, usedFont, anchor, alignment, 0.0f, tabWidth, lineSpacing,
                                markupEnabled != 0, false, color, fontSize, glyphStyle);
        // The converted text is needed only for the request above; releasing it before the null
        // check covers the failure path too.
        record.release();
        Mesh* laidOut = prepared != nullptr ? prepared->getMesh() : nullptr;
        if (laidOut != nullptr) {
            const float width = prepared->bounds.width;
            const float height = prepared->bounds.height;
            Vector2 offset = prepared->anchorOffset(Rect{0.0f, 0.0f, -width, 2.0f * height});
            // Shifts the origin along the line by alignment: with a width of 10, value 1 adds 5,
            // value 2 adds 10, and others add nothing.
            if (alignment == 1) {
                offset.x += width * 0.5f;
            } else if (alignment == 2) {
                offset.x += width;
            }
            // With a unit scale of 0.1 and a glyph scale of 2, k is 0.2, so an x offset of 5
            // becomes a translation of 1. depthOffset is not multiplied by k, so resizing the
            // glyphs leaves the depth alone.
            const float k = usedFont->unitScale * glyphScale;
            Matrix4x4 translation;
            translation.setTranslation(Vector3{k * offset.x, k * offset.y, depthOffset});
            Matrix4x4 scale;
            // The negative y factor flips the layout's vertical axis.
            scale.setScale(Vector3{k, -k, k});
            Matrix4x4 placement = translation;
            placement.multiplyInPlace(scale);
            mesh->copyTransformed(*laidOut, placement);
            CenterExtentBox box;
            // The box goes through the same matrix as the vertices, so the bounds follow the
            // placed text.
            transformBox(laidOut->localBounds, placement, box);
            mesh->setLocalBounds(box);
        }
    }
    Entity* entity = getEntity();
    auto* renderer =
        entity != nullptr
            ? static_cast<UnskinnedRenderer*>(entity->findComponentByClassId(UnskinnedRenderer::kClassId))
            : nullptr;
    if (renderer != nullptr) {
        // Runs even when no layout was produced; getMesh has already set the id to a live mesh,
        // possibly a replacement for a destroyed one.
        renderer->setMeshReference(ObjectReference{meshInstanceId});
    }
}

void registerWorldTextComponentClass() {
    if (findClassRecord(Component::kClassId) == nullptr) {
        registerComponentClass();
    }
    addClassRecord(WorldTextComponent::kClassId, Component::kClassId, WorldTextComponent::kClassName,
                   static_cast<int32_t>(sizeof(WorldTextComponent)), &WorldTextComponent::create, false);
}

namespace {

void worldTextRebuild(Object* object) {
    // The hook accepts any object, so null and other classes are filtered out before the cast.
    if (object != nullptr && object->getClassId() == WorldTextComponent::kClassId) {
        static_cast<WorldTextComponent*>(object)->rebuildMesh();
    }
}

int worldTextComponentAdded(Object* component, int, MessageData*) {
    // Attaching is enough, as no layout setting has changed. The unchecked cast relies on the
    // handler being registered for this class id.
    static_cast<WorldTextComponent*>(component)->attachMesh();
    return 0;
}

void worldTextInitialize() {
    setWorldTextRebuildHook(worldTextRebuild);
    registerWorldTextMessageHandlers();
}

} // namespace

void registerWorldTextMessageHandlers() {
    registerMessageHandler(WorldTextComponent::kClassId, kComponentAddedMessage, worldTextComponentAdded,
                           Component::kClassId);
}

void registerWorldTextComponentCallbacks() {
    registerClassCallbacks(WorldTextComponent::kClassId, registerWorldTextComponentClass, worldTextInitialize,
                           nullptr, nullptr);
}

} // namespace vireo
