#pragma once
// Material: binds a shader to property values and enabled keywords. It keeps its values twice: the saved
// properties (textures, floats and colours by NameId, stored with the material) and a live property sheet
// made from the shader's default sheet with the saved values on top, which pass preparation and drawing
// read. Every property change goes to both (the saved maps only where they already hold the name), marks
// the pass caches stale and recomputes the hashes that depend on the property. Preparing a pass for the
// device, with the caches, is in MaterialPasses.cpp.

#include "core/containers/DynamicArray.h"
#include "core/containers/StringVector.h"
#include "core/containers/TreeMap.h"
#include "gfx/device/DeviceTypes.h"
#include "gfx/shaders/MaterialPasses.h"
#include "gfx/shaders/Shader.h"
#include "gfx/shaders/ShaderKeywords.h"
#include "math/Color.h"
#include "math/Vector.h"

#include <cstdint>

namespace vireo {

class ParsedShader;
class PropertySheet;
class ShaderPassState;

// Materials and shaders made at run time (createForShader, copies, instances).
inline constexpr MemoryLabel kMemLabelRuntimeAssets = 41;
// The inherited flags of the built-in materials.
inline constexpr uint32_t kDefaultMaterialFlags = 13;

struct SavedTexture {
    Vector2 scale{1.0f, 1.0f};
    Vector2 offset{0.0f, 0.0f};
    ObjectReference texture;
};

struct SavedProperties {
    TreeMap<int32_t, SavedTexture> textures;
    TreeMap<int32_t, float> floats;
    // Colours as authored (gamma space); plain vectors as set.
    TreeMap<int32_t, ColorRGBA> colors;

    // Enters every property of the sheet the maps do not hold yet; true when anything was entered.
    bool addMissingFrom(const PropertySheet& sheet);
    // The saved values of the names the sheet has go into the sheet (gamma colours converted when the
    // active colour space is linear); names the sheet lacks are not added.
    void applyTo(PropertySheet& sheet) const;
    // The other's floats, colours and textures where this has no entry of the name.
    void mergeMissingFrom(const SavedProperties& other);
    void clear();
};

class Material : public NamedAsset {
public:
    static constexpr int32_t kClassId = 21;
    static constexpr char kClassName[] = "Material";
    // Appended to the name of a material made for one renderer.
    static constexpr char kInstanceNameSuffix[] = " (Instance)";

    Material(MemoryLabel label, ObjectCreationMode mode);
    ~Material() override;
    int32_t getClassId() const override { return kClassId; }
    void awake(int32_t mode) override;
    void reset() override;

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // ---- creation ----
    static Material* createForShader(Shader* shader, uint32_t inheritedFlags);
    // The source's name, shader and saved properties (keywords and queue are not copied).
    static Material* createCopy(const Material& source, uint32_t inheritedFlags);
    // Compiles the text into a new shader (through the installed shader-source compiler) and makes a
    // material for it; null when no compiler is installed.
    static Material* createFromShaderSource(const char* text, uint32_t inheritedFlags);
    // The renderer's own copy of a material: the material itself when it is already owner's.
    static Material* instantiateForOwner(Material* material, Object* owner, bool quiet);

    // ---- shader, queue, tags, passes ----
    // The material's shader, or the default shader when it has none (or the shader is gone).
    Shader* getShaderOrDefault() const;
    // Null clears the reference and leaves the sheet and the caches as they are.
    void setShader(Shader* value);
    int32_t getRenderQueue() const;
    // The passes of the shader's active alternative.
    int32_t getPassCount() const;
    // The value text of the tag, or defaultText (also when the material has no shader that resolves).
    String getTag(const char* tagName, bool activeOnly, const char* defaultText) const;

    // ---- properties ----
    void setFloat(int32_t name, float value);
    float getFloat(int32_t name);
    void setColor(int32_t name, const ColorRGBA& value);
    void setColorComponent(int32_t name, int32_t index, float value);
    ColorRGBA getColor(int32_t name);
    void setMatrix(int32_t name, const float values[16]);
    // The sheet's 16 floats, else the shared identity matrix.
    const float* getMatrix(int32_t name);
    // Also the buffer properties: the handles program buffer parameters receive. False when the material
    // has no sheet to store it in.
    bool setInt(int32_t name, int32_t value);
    bool hasProperty(int32_t name);
    void setTexture(int32_t name, Object* texture);
    Object* getTexture(int32_t name);
    void setTextureOffset(int32_t name, const Vector2& value);
    void setTextureScale(int32_t name, const Vector2& value);
    // 0, 1: scale x, y; 2, 3: offset x, y.
    void setTextureScaleOffsetComponent(int32_t name, int32_t index, float value);
    Vector2 getTextureOffset(int32_t name);
    Vector2 getTextureScale(int32_t name);
    void copyPropertiesFrom(Material& other);

    // ---- keywords ----
    void enableKeyword(const char* text);
    void disableKeyword(const char* text);
    void setKeywordNames(const StringVector& names);
    void rebuildKeywordMask();

    // ---- the sheet and its hashes ----
    void buildPropertySheet();
    void releasePropertySheet();
    void updatePropertyHashes();
    void updatePropertyHashesFor(int32_t name);
    // The parsed form of the shader, else of the default shader (null when neither has one).
    ParsedShader* getParsedShaderOrDefault() const;
    // Memory held besides the object: the sheet's.
    int32_t getExtraMemorySize() const;

    // ---- pass preparation (MaterialPasses.cpp) ----
    const PassBinding* applyPass(int32_t pass, int32_t alternative, bool useCache);
    const PassBinding* applyPassOfShader(int32_t pass, Shader* shader, int32_t alternative);
    const PassBinding* applyLightMode8Pass(int32_t alternative);
    const PassBinding* applyLightMode9Pass(int32_t alternative);
    const PassBinding* applyLightMode8PassOfShader(Shader* shader, int32_t alternative);
    const PassBinding* applyLightMode9PassOfShader(Shader* shader, int32_t alternative);
    void flushPassCaches();

    ObjectReference shader;
    PropertySheet* propertySheet = nullptr;
    uint8_t passCachesStale = 1;
    DynamicArray<PassCacheSet> passCaches{kMemLabelShaderArrays};
    // Negative: the shader's queue decides.
    int32_t customRenderQueue = -1;
    int32_t instanceOwnerId = 0;
    SavedProperties savedProperties;
    StringVector keywordNames;
    ShaderKeywordMask keywordMask = 0;
    uint32_t lightMode9PassHash = 0;
    uint32_t lightMode8PassHash = 0;
    uint32_t stateKey = 0;
    // A binding of the material's sheet changed since its passes were last prepared.
    uint8_t sheetChanged = 0;

private:
    void setSheet(PropertySheet* sheet);
    // Builds the sheet when missing; false when there is still none.
    bool ensureSheet();
    void markPropertyChanged();
    const PassBinding* applySpecialPass(int32_t lightMode, int32_t alternative);
    const PassBinding* applySpecialPassOfShader(int32_t lightMode, Shader* other, int32_t alternative);
};

// The built-in material: no name, no shader (it draws with the default shader), made on first use and
// kept for the life of the process. Null before Material is registered.
Material* getDefaultMaterial();
// The material of the built-in shader named kBuiltinShaderMaterialShaderName, made again when the kept one
// is gone.
inline constexpr char kBuiltinShaderMaterialShaderName[] = "Builtin";
Material* getBuiltinShaderMaterial();

// A registered, reset and awoken material under label.
Material* createMaterialObject(int32_t awakeMode, MemoryLabel label);
// The class factory.
Object* produceMaterialInstance(MemoryLabel label, ObjectCreationMode mode);
// Class 21, derived from NamedAsset (registered first when missing).
void registerMaterialClass();

// ---- what materials need of the shader assets and the textures ----

// The parsed form of a shader: the one an installed source gives for it, else the shader's own (the compile
// of its text), else for the default shader the one setDefaultParsedShader installed. Loaded shaders carry
// their own, so the program installs no source; one maps shader objects to parsed forms made elsewhere.
using ShaderParsedFormSource = ParsedShader* (*)(const Shader& shader);
void setShaderParsedFormSource(ShaderParsedFormSource source);
ParsedShader* getShaderParsedForm(const Shader* shader);

// Compiling a source text into a new, registered, awoken shader (Material::createFromShaderSource).
using ShaderFromSourceFactory = Shader* (*)(const char* text, MemoryLabel label, uint32_t inheritedFlags);
void setShaderFromSourceFactory(ShaderFromSourceFactory factory);

// Finding a shader by name (getBuiltinShaderMaterial); without one no shader is found.
using ShaderByNameLookup = Shader* (*)(const char* name);
void setShaderByNameLookup(ShaderByNameLookup lookup);
// The shader of that name through the installed look-up, else the shader look-up manager; null when none.
Shader* findShaderByNameForMaterials(const char* name);

// What a sheet binds of a texture object: its device texture, dimension and size. The textures install
// the describer; without one a texture object binds nothing.
struct MaterialTextureDescription {
    TextureId textureId = 0;
    int32_t dimension = 2;
    float width = 0.0f;
    float height = 0.0f;
};
using MaterialTextureDescriber = bool (*)(Object& texture, MaterialTextureDescription& out);
void setMaterialTextureDescriber(MaterialTextureDescriber describer);

} // namespace vireo
