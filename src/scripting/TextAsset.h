#pragma once
// TextAsset: a stored asset holding a text read from a text file of the game's content, with a second
// text naming where it came from. Scripts read the text; script assets derive from it and keep their
// source there.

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
    // Always true.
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

Object* createTextAssetObject(MemoryLabel label, ObjectCreationMode mode);
void registerTextAssetClass();

} // namespace vireo
