#pragma once
// Text assets: TextAsset, a stored asset holding a text read from a text file of the game's content, with a
// second text naming where it came from (scripts read the text; script assets and shaders derive from it and
// keep their source there), and NamedTextAsset, a text asset with two more texts of its own.
//
// The text asset lives in the world because the shaders and the scripting bridge both derive from it and
// both lie above the world. Whether a script text is valid UTF-8 is the managed runtime's word: the
// scripting library installs that check (setTextAssetUtf8Check); without one every text counts as valid.

#include "core/containers/String.h"
#include "world/entities/NamedAsset.h"

namespace vireo {

class TextAsset : public NamedAsset {
public:
    static constexpr int32_t kClassId = 49;
    static constexpr char kClassName[] = "TextAsset";

    TextAsset(MemoryLabel label, ObjectCreationMode mode);
    ~TextAsset() override;
    int32_t getClassId() const override { return kClassId; }

    void setText(const String& source) { text = source; }
    // Assigns the text; unless keepInvalid, text that is not valid UTF-8 keeps only its bytes below 0x7F.
    // True (a derived class may answer whether the text could be used).
    virtual bool setScriptText(const String& source, bool keepInvalid);
    const String& getText() const { return text; }
    const String& getPath() const { return path; }
    void setPath(const String& source) { path = source; }

    static const String& emptyText();

    VIREO_DECLARE_OBJECT_TRANSFERS();

    String path;
    String text;
};

// The stored field names of the text and the path.
inline constexpr char kTextAssetTextFieldName[] = "text";
inline constexpr char kTextAssetPathFieldName[] = "path";

// True when the text is valid UTF-8 (null: every text is).
using TextAssetUtf8Check = bool (*)(const String& text);
void setTextAssetUtf8Check(TextAssetUtf8Check check);

Object* createTextAssetObject(MemoryLabel label, ObjectCreationMode mode);
// Class 49, derived from NamedAsset (registered first when missing); nothing when already registered.
void registerTextAssetClassRecord();

// A text asset with two texts of its own after the text asset's, both empty at creation; the shaders read
// neither. They are stored after the text asset's fields, each aligned to 4.
class NamedTextAsset : public TextAsset {
public:
    static constexpr int32_t kClassId = 109;
    static constexpr char kClassName[] = "TextNotes";
    static_assert(sizeof(kClassName) - 1 == 9, "the class name has 9 characters");

    NamedTextAsset(MemoryLabel label, ObjectCreationMode mode);
    ~NamedTextAsset() override;
    int32_t getClassId() const override { return kClassId; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    String firstNote;
    String secondNote;
};

inline constexpr char kNamedTextAssetFirstNoteFieldName[] = "firstNote";
inline constexpr char kNamedTextAssetSecondNoteFieldName[] = "secondNote";

Object* createNamedTextAssetObject(MemoryLabel label, ObjectCreationMode mode);
// Class 109, derived from TextAsset (registered first when missing).
void registerNamedTextAssetClass();

} // namespace vireo
