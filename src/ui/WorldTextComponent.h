#pragma once
// WorldTextComponent (class 102): a text in the entity's space, turned into a mesh of its own that the
// entity's unskinned renderer draws like any other geometry. Every effective change of a layout setting
// rebuilds the mesh at once: the text is laid out through the prepared-text cache and its mesh copied into
// the component's own, placed by the anchor, the alignment, the font's unit scale and the glyph scale. A
// renderer added to the entity later receives the mesh (the component-added message).

#include "core/containers/String.h"
#include "core/objects/ObjectReference.h"
#include "world/entities/Component.h"

#include <cstdint>
#include <string_view>

namespace vireo {

class Mesh;

// The class of the fonts a world text uses.
inline constexpr int32_t kWorldTextFontClassId = 128;
// The tab width after reset, the screen text's.
inline constexpr float kScreenTextDefaultTabSize = 4.0f;
// The owned mesh's inherited flags: hidden and never saved, as it exists only to be drawn.
inline constexpr uint32_t kWorldTextMeshInheritedFlags = 13;
// The colour after construction: opaque white, bytes R, G, B, A.
inline constexpr uint32_t kWorldTextDefaultColor = 0xFFFFFFFFu;

class WorldTextComponent : public Component {
public:
    static constexpr int32_t kClassId = 102;
    static constexpr char kClassName[] = "WorldTextComponent";

    WorldTextComponent(MemoryLabel label, ObjectCreationMode mode);
    // Destroys the owned mesh (by id: a world tear-down may have deleted it first).
    ~WorldTextComponent() override;
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    // Depth offset 0, glyph scale 1, line spacing 1, anchor and alignment 0, the default tab width.
    void reset() override;
    VIREO_DECLARE_OBJECT_TRANSFERS();
    // With the entity active: attachMesh, then rebuildMesh.
    void awake(int32_t mode) override;

    // Each stores the value and rebuilds the mesh, and does nothing when the value is unchanged (the text
    // compared by length and bytes, the colour byte by byte).
    void setText(std::string_view value);
    void setFont(int32_t fontInstanceId);
    void setFontSize(int32_t value);
    void setFontStyle(int32_t value);
    void setAlignment(int16_t value);
    void setOffsetZ(float value);
    void setAnchor(int16_t value);
    void setCharacterSize(float value);
    void setLineSpacing(float value);
    void setTabSize(float value);
    void setRichText(bool value);
    void setColor(uint32_t packedColor);

    // The referenced font when it resolves to a font; else the built-in default font (looked up by its
    // fixed name once and remembered); null when neither exists.
    Object* getFont() const;
    // The owned mesh, made on first use.
    Mesh* getMesh();
    // With the entity active and an unskinned renderer on it: the renderer draws the owned mesh.
    void attachMesh();
    // Lays the text out into the owned mesh and hands the mesh to the entity's renderer.
    void rebuildMesh();

    String text;
    float depthOffset = 0.0f;
    float glyphScale = 1.0f;
    float lineSpacing = 1.0f;
    int16_t anchor = 0;
    int16_t alignment = 0;
    float tabWidth = kScreenTextDefaultTabSize;
    int32_t fontSize = 0;
    int32_t glyphStyle = 0;
    uint8_t markupEnabled = 1;
    ObjectReference font;
    uint32_t color = kWorldTextDefaultColor;

private:
    // Stores value into field and rebuilds when it differs.
    template <typename T> void storeAndRebuild(T& field, T value);

    int32_t meshInstanceId = 0;
};

// Registers class 102 (Component first when it is missing).
void registerWorldTextComponentClass();
// The handler of the component-added message: the added renderer receives the mesh.
void registerWorldTextMessageHandlers();
// The class callbacks of class 102: the registration above; its init installs the rebuild that fonts ask
// for and the message handler.
void registerWorldTextComponentCallbacks();

} // namespace vireo
