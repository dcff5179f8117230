// The stored form of Material: after the named-asset fields, the shader, the keyword names, the custom
// queue and the saved properties. Each saved map is stored as an array of (name, value) pairs sorted by
// the name's text in unsigned byte order; the name is a node of its own type holding one String, interned
// when read (a name met twice keeps its first value).

#include "gfx/shaders/Material.h"

#include "core/names/NameId.h"
#include "core/objects/StoredReference.h"
#include "gfx/shaders/ParsedShader.h"
#include "gfx/shaders/PropertySheet.h"
#include "serialize/ConvertingReader.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/ReferenceRemapper.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/StringTransfers.h"
#include "serialize/TypeTree.h"
#include "serialize/ValueTypeTransfers.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace vireo {

namespace {

constexpr int32_t kMaterialTransferVersion = 3;
constexpr int32_t kSavedPropertiesVersion = 2;
constexpr char kSavedPropertiesTypeName[] = "SavedProperties";
constexpr char kSavedTextureTypeName[] = "SavedTexture";
constexpr char kPropertyNameTypeName[] = "PropertyName";
constexpr char kPropertyPairTypeName[] = "pair";
constexpr char kShaderReferenceTypeName[] = "ObjectReference<Shader>";
constexpr char kTextureReferenceTypeName[] = "ObjectReference<Texture>";
// The least stored bytes of one pair: the name's length word and a 4-byte value.
constexpr uint32_t kMinPairBytes = 8;

// The name is wrapped in a "first" node of its own type, but the node itself adds no bytes: the
// plain stream kinds take the last branch and move just the string. The three branches must
// describe the same layout. When beginFieldOrConvert returns false there is no open field, so
// endField must not be called.
template <typename Kind> void materialTransferName(Kind& kind, String& text) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode("first", kPropertyNameTypeName, nullptr, 0);
        transferStringField(kind, text, "name");
        kind.endNodeVariableSize();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (!kind.beginFieldOrConvert(&text, "first", kPropertyNameTypeName)) {
            return;
        }
        transferStringField(kind, text, "name");
        kind.endField();
    } else {
        transferStringField(kind, text, "name");
    }
}

// The overloads of materialTransferValue let materialTransferMap be written once for every value
// type. A further value type needs its overload above that template, because lookup there does not
// find a later function of this unnamed namespace.
template <typename Kind> void materialTransferValue(Kind& kind, float& value) {
    kind.transfer(value, "second");
}

template <typename Kind> void materialTransferValue(Kind& kind, ColorRGBA& value) {
    transferValueField(kind, value, "second");
}

// The call order is the stored order of the fields. The type tree and the readers share this
// function, so a change here reaches both.
template <typename Kind> void materialTransferSavedTextureFields(Kind& kind, SavedTexture& value) {
    transferObjectReferenceField(kind, value.texture, "texture", kTextureReferenceTypeName);
    transferValueField(kind, value.scale, "scale");
    transferValueField(kind, value.offset, "offset");
}

template <typename Kind> void materialTransferValue(Kind& kind, SavedTexture& value) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        // The value takes part only as the node's address; the tree gets its children from the
        // shared field function.
        kind.beginNode("second", kSavedTextureTypeName, &value, 0);
        materialTransferSavedTextureFields(kind, value);
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (!kind.beginFieldOrConvert(&value, "second", kSavedTextureTypeName)) {
            return;
        }
        materialTransferSavedTextureFields(kind, value);
        kind.endField();
    } else {
        materialTransferSavedTextureFields(kind, value);
    }
}

template <typename Value> using NamedValues = std::vector<std::pair<String, Value>>;

// The map's pairs with their names' texts, in unsigned byte order of the texts.
template <typename Value> NamedValues<Value> sortedByNameText(const TreeMap<int32_t, Value>& map) {
    // Walking the map gives the order of the ids, which says nothing about the texts. If "_B" has
    // id 3 and "_A" has id 7, the map yields _B, _A and the sort below turns that into _A, _B.
    NamedValues<Value> pairs;
    pairs.reserve(map.size());
    for (const auto& [id, value] : map) {
        NameId name;
        name.id = id;
        pairs.emplace_back(String(name.getText()), value);
    }
    // strcmp compares bytes as unsigned char even where char is signed, so a name starting with
    // byte 0xC3 sorts after one starting with 'z' (0x7A).
    std::sort(pairs.begin(), pairs.end(),
              [](const auto& a, const auto& b) { return std::strcmp(a.first.c_str(), b.first.c_str()) < 0; });
    return pairs;
}

template <typename Value> void insertByName(TreeMap<int32_t, Value>& map, const NamedValues<Value>& pairs) {
    // Clearing first means that a value absent from the stored pairs does not survive a read.
    // Below, emplace leaves an existing key alone: the pairs (a, 1), (a, 2) end as a = 1.
    map.clear();
    for (const auto& [text, value] : pairs) {
        map.emplace(NameId(text.c_str()).id, value);
    }
}

// Both reading branches collect the pairs in a vector first, because a map key is the id of a name
// whose text has to be read before it can be interned. Ids never reach the stream; they are turned
// into texts on the way out and looked up again on the way in.
template <typename Kind, typename Value>
void materialTransferMap(Kind& kind, TreeMap<int32_t, Value>& map, const char* fieldName) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(fieldName, kVectorTypeName, &map, 0);
        kind.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
        kind.beginNode(kArrayElementName, kPropertyPairTypeName, nullptr, 0);
        // The tree describes the element type once, whatever the map holds, so default objects are
        // enough here.
        String text;
        Value value{};
        materialTransferName(kind, text);
        materialTransferValue(kind, value);
        kind.endNodeVariableSize();
        kind.endNodeVariableSize();
        kind.endNodeVariableSize();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (!kind.beginFieldOrConvert(&map, fieldName, kVectorTypeName)) {
            return;
        }
        NamedValues<Value> pairs;
        // The resize callback must run before the element callback, which indexes into the vector.
        transferArrayConvertingRead(
            kind, kPropertyPairTypeName, true, [&](uint32_t n) { pairs.resize(n); },
            [&](uint32_t k) {
                materialTransferName(kind, pairs[k].first);
                materialTransferValue(kind, pairs[k].second);
            },
            [](uint32_t, TypeConverterFn) {});
        kind.endField();
        insertByName(map, pairs);
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        // Of the saved values just the textures hold an object reference, so for floats and colors
        // this branch is empty. The reference is changed in place; names and keys stay as they
        // are, and nothing has to be rebuilt.
        if constexpr (std::is_same_v<Value, SavedTexture>) {
            for (auto& [id, value] : map) {
                (void)id;
                transferObjectReferenceField(kind, value.texture, "texture", kTextureReferenceTypeName);
            }
        }
    } else if constexpr (Kind::kIsReading) {
        uint32_t count = 0;
        kind.transferElementCount(count, kMinPairBytes);
        NamedValues<Value> pairs(count);
        for (auto& pair : pairs) {
            materialTransferName(kind, pair.first);
            materialTransferValue(kind, pair.second);
        }
        insertByName(map, pairs);
    } else {
        // Transfer functions take non-const references, so the writer hands them this sorted copy
        // and the map itself is left untouched.
        NamedValues<Value> pairs = sortedByNameText(map);
        uint32_t count = static_cast<uint32_t>(pairs.size());
        kind.transferElementCount(count, kMinPairBytes);
        for (auto& pair : pairs) {
            materialTransferName(kind, pair.first);
            materialTransferValue(kind, pair.second);
        }
    }
}

// The maps are stored in this order, textures, floats, colors, and each kind that visits them
// relies on it.
template <typename Kind> void materialTransferSavedPropertyMaps(Kind& kind, SavedProperties& saved) {
    materialTransferMap(kind, saved.textures, "textures");
    materialTransferMap(kind, saved.floats, "floats");
    materialTransferMap(kind, saved.colors, "colors");
}

template <typename Kind> void materialTransferSavedProperties(Kind& kind, SavedProperties& saved) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode("savedProperties", kSavedPropertiesTypeName, &saved, 0);
        kind.setVersion(kSavedPropertiesVersion);
        materialTransferSavedPropertyMaps(kind, saved);
        kind.endNodeVariableSize();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (!kind.beginFieldOrConvert(&saved, "savedProperties", kSavedPropertiesTypeName)) {
            return;
        }
        materialTransferSavedPropertyMaps(kind, saved);
        kind.endField();
    } else {
        materialTransferSavedPropertyMaps(kind, saved);
    }
}

} // namespace

// Writing can change the material: missing defaults are added to savedProperties itself, not to a
// copy. This has to happen before the fields are transferred. Without a shader, a parsed form or a
// default sheet, the properties are written as they are. The calls after that block fix the stored
// order, base class fields first.
template <typename Kind> void Material::transfer(Kind& kind) {
    if constexpr (std::is_same_v<Kind, StreamWriter>) {
        // A material that was never drawn stores its shader's defaults too.
        if (propertySheet == nullptr) {
            Shader* own = resolveStored<Shader>(shader, this, "shader");
            ParsedShader* parsed = own != nullptr ? getShaderParsedForm(own) : nullptr;
            if (parsed != nullptr && parsed->defaultSheet != nullptr) {
                savedProperties.addMissingFrom(*parsed->defaultSheet);
            }
        }
    }
    NamedAsset::transfer(kind);
    kind.setVersion(kMaterialTransferVersion);
    transferObjectReferenceField(kind, shader, "shader", kShaderReferenceTypeName);
    transferStringVectorField(kind, keywordNames, "keywords");
    kind.transfer(customRenderQueue, "customRenderQueue");
    materialTransferSavedProperties(kind, savedProperties);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(Material, Material::kClassName);

} // namespace vireo
