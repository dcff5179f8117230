/*
 * Turns a constant list of resource names, classes and local ids into a sorted table, and answers
 * look-ups from it by binary search. The start-up callback only creates an empty index; fill must
 * run before find can succeed, because it adds the class ids that serve as the second sort key and
 * the instance ids through which objects are resolved. The sort and the search share one
 * comparison function, so a change to the order has to be made there and nowhere else.
 */
#include "resources/BuiltinResources.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/Object.h"
#include "core/objects/ObjectReference.h"
#include "core/startup/StartupCallbacks.h"
#include "resources/ResourceDatabase.h"

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

constexpr int32_t kBuiltinResourcesStartupOrderKey = 13;
constexpr MemoryLabel kBuiltinResourcesLabel = kMemLabelDefault;

// These texts are passed to findClassIdByName, so each must equal a registered class name exactly;
// a mismatch leaves the entry with a class id that no ordinary look-up asks for.
constexpr char kBuiltinShader[] = "Shader";
constexpr char kBuiltinTexture[] = "Texture2D";
constexpr char kBuiltinMesh[] = "Mesh";
constexpr char kBuiltinScript[] = "ScriptAsset";
constexpr char kBuiltinMaterial[] = "Material";
constexpr char kBuiltinFont[] = "Font";
constexpr char kBuiltinScriptComponent[] = "ScriptComponent";

// The report of an entry that cannot be used: these two texts around its name.
constexpr char kBuiltinReportPrefix[] = "The resource ";
constexpr char kBuiltinReportSuffix[] = " could not be loaded or has the wrong class.";
// sizeof counts the closing zero of a literal as well, hence the subtraction of 1.
static_assert(sizeof(kBuiltinReportPrefix) - 1 == 13 && sizeof(kBuiltinReportSuffix) - 1 == 44,
              "the report's two texts have 13 and 44 characters");

// One row of the constant list. The name points at static text, which lets an index entry keep the
// bare pointer without copying or freeing it.
struct BuiltinResourceSpec {
    const char* name;
    const char* className;
    int32_t localId;
};

// Rows may stand in any order, since fill sorts its own copy. A name may repeat as long as the
// class differs: the GUI font name occurs as texture 10103, material 10100 and font 10102. Two
// rows with the same name and class would be ambiguous, as find returns only one of them.
constexpr BuiltinResourceSpec kBuiltinResourceSpecs[] = {
    // Shaders.
    {"shaders/diffuse", kBuiltinShader, 17},
    {"shaders/unlit-color", kBuiltinShader, 60},
    {"shaders/unlit-texture", kBuiltinShader, 61},
    {"shaders/unlit-transparent", kBuiltinShader, 62},
    {"shaders/vertex-lit", kBuiltinShader, 63},
    {"shaders/specular", kBuiltinShader, 64},
    {"shaders/bumped-diffuse", kBuiltinShader, 65},
    {"shaders/transparent-diffuse", kBuiltinShader, 66},
    {"shaders/cutout-diffuse", kBuiltinShader, 67},
    {"shaders/self-illuminated", kBuiltinShader, 68},
    {"shaders/particles-additive", kBuiltinShader, 102},
    {"shaders/particles-blended", kBuiltinShader, 105},
    {"shaders/internal-clear", kBuiltinShader, 9000},
    {"shaders/internal-blit", kBuiltinShader, 9001},
    {"shaders/internal-shadow-collector", kBuiltinShader, 9002},
    {"shaders/internal-depth-normals", kBuiltinShader, 9003},
    {"shaders/text", kBuiltinShader, 10101},
    {"shaders/sprite", kBuiltinShader, 10753},
    // Textures.
    {"textures/white", kBuiltinTexture, 10001},
    {kBuiltinFontResourceName, kBuiltinTexture, 10103},
    {"textures/ui/background", kBuiltinTexture, 10400},
    {"textures/ui/button", kBuiltinTexture, 10401},
    {"textures/ui/button-hover", kBuiltinTexture, 10402},
    {"textures/ui/button-pressed", kBuiltinTexture, 10403},
    {"textures/ui/checkmark", kBuiltinTexture, 10404},
    {"textures/ui/dropdown-arrow", kBuiltinTexture, 10405},
    {"textures/ui/input-field", kBuiltinTexture, 10406},
    {"textures/ui/knob", kBuiltinTexture, 10407},
    {"textures/ui/mask", kBuiltinTexture, 10408},
    {"textures/ui/panel", kBuiltinTexture, 10409},
    {"textures/ui/frame", kBuiltinTexture, 10410},
    {"textures/ui/slider-track", kBuiltinTexture, 10411},
    {"textures/ui/slider-fill", kBuiltinTexture, 10412},
    {"textures/ui/toggle", kBuiltinTexture, 10413},
    {"textures/ui/toggle-on", kBuiltinTexture, 10414},
    {"textures/ui/scrollbar", kBuiltinTexture, 10415},
    {"textures/ui/scrollbar-handle", kBuiltinTexture, 10416},
    {"textures/pattern-01", kBuiltinTexture, 11001},
    {"textures/pattern-02", kBuiltinTexture, 11002},
    {"textures/pattern-03", kBuiltinTexture, 11003},
    {"textures/pattern-04", kBuiltinTexture, 11004},
    {"textures/pattern-05", kBuiltinTexture, 11005},
    {"textures/pattern-06", kBuiltinTexture, 11006},
    {"textures/pattern-07", kBuiltinTexture, 11007},
    {"textures/pattern-08", kBuiltinTexture, 11008},
    {"textures/pattern-09", kBuiltinTexture, 11009},
    {"textures/pattern-10", kBuiltinTexture, 11010},
    {"textures/pattern-11", kBuiltinTexture, 11011},
    {"textures/pattern-12", kBuiltinTexture, 11012},
    {"textures/pattern-13", kBuiltinTexture, 11013},
    {"textures/pattern-14", kBuiltinTexture, 11014},
    {"textures/pattern-15", kBuiltinTexture, 11015},
    {"textures/pattern-16", kBuiltinTexture, 11016},
    {"textures/pattern-17", kBuiltinTexture, 11017},
    {"textures/pattern-18", kBuiltinTexture, 11018},
    {"textures/pattern-19", kBuiltinTexture, 11019},
    {"textures/pattern-20", kBuiltinTexture, 11020},
    {"textures/pattern-21", kBuiltinTexture, 11021},
    {"textures/pattern-22", kBuiltinTexture, 11022},
    // The splash screen's pictures (gfx/textures/SplashPictures.h).
    {"textures/splash/emblem", kBuiltinTexture, 11023},
    {"textures/splash/rule", kBuiltinTexture, 11024},
    {"textures/splash/title", kBuiltinTexture, 11025},
    {"textures/splash/veil", kBuiltinTexture, 11026},
    // Meshes.
    {"meshes/cube", kBuiltinMesh, 10200},
    {"meshes/sphere", kBuiltinMesh, 10202},
    {"meshes/cylinder", kBuiltinMesh, 10203},
    {"meshes/capsule", kBuiltinMesh, 10204},
    {"meshes/plane", kBuiltinMesh, 10205},
    {"meshes/quad", kBuiltinMesh, 10206},
    {"meshes/cone", kBuiltinMesh, 10207},
    {"meshes/torus", kBuiltinMesh, 10208},
    {"meshes/icosphere", kBuiltinMesh, 10209},
    {"meshes/wedge", kBuiltinMesh, 10210},
    {"meshes/pyramid", kBuiltinMesh, 10211},
    {"meshes/disc", kBuiltinMesh, 10212},
    {"meshes/tube", kBuiltinMesh, 10213},
    // Scripts.
    {"engine", kBuiltinScript, 11998},
    {"interface", kBuiltinScript, 11999},
    {"network", kBuiltinScript, 12000},
    {"terrain", kBuiltinScript, 12001},
    // Materials, the font and the script component.
    {kBuiltinFontResourceName, kBuiltinMaterial, 10100},
    {"materials/sprite", kBuiltinMaterial, 10754},
    {kBuiltinFontResourceName, kBuiltinFont, 10102},
    {"components/script", kBuiltinScriptComponent, 11000},
};
// Adding or removing a row means changing kBuiltinResourceCount too, which also sizes the
// reservation in fill.
static_assert(sizeof(kBuiltinResourceSpecs) / sizeof(kBuiltinResourceSpecs[0]) == kBuiltinResourceCount,
              "the built-in resource list has 84 entries");

// Orders by the bytes of the name, then by class id. Entries that share a name therefore lie side
// by side, and name and class together select one of them.
bool builtinResourceEntryBefore(const BuiltinResourceEntry& a, const BuiltinResourceEntry& b) {
    const int byName = std::strcmp(a.name, b.name);
    return byName != 0 ? byName < 0 : a.classId < b.classId;
}

BuiltinResourceIndex* g_builtinResourceIndex = nullptr;

VIREO_REGISTER_STARTUP_CALLBACK(createBuiltinResourceIndex, destroyBuiltinResourceIndex,
                                kBuiltinResourcesStartupOrderKey);

} // namespace

// Class ids and instance ids are captured at the moment of this call. A class registered later, or
// a database created later, has no effect on the entries until fill runs again.
void BuiltinResourceIndex::fill() {
    path = kBuiltinResourcesPackagePath;
    entries.clear();
    entries.reserve(kBuiltinResourceCount);
    ResourceDatabase* database = getResourceDatabase();
    for (const BuiltinResourceSpec& spec : kBuiltinResourceSpecs) {
        BuiltinResourceEntry entry;
        entry.name = spec.name;
        entry.classId = findClassIdByName(spec.className);
        entry.localId = spec.localId;
        // Without a database the entry is still listed, with instance id 0.
        entry.instanceId = database != nullptr ? database->instanceIdFor(path.view(), spec.localId) : 0;
        entries.pushBack(entry);
    }
    // Must come after every class id is set, because the id is part of the key; find's binary
    // search is valid only on this order.
    std::sort(entries.begin(), entries.end(), builtinResourceEntryBefore);
}

// The comparison is case-sensitive and the name is not normalised, so callers pass it exactly as
// it is listed.
Object* BuiltinResourceIndex::find(int32_t classId, std::string_view name) const {
    // A string_view need not end in a zero, which strcmp requires. The copy must also outlive the
    // search, since the wanted entry holds only a pointer to its text.
    const String key(name);
    // The two zeros fill the local id and the instance id, which the comparison ignores.
    BuiltinResourceEntry wanted{key.c_str(), classId, 0, 0};
    const BuiltinResourceEntry* found =
        std::lower_bound(entries.begin(), entries.end(), wanted, builtinResourceEntryBefore);
    // lower_bound gives the first entry that does not sort before the key, which need not be a
    // match. Asking for the mesh "meshes/box" lands on "meshes/capsule"; the class agrees there,
    // and only the name test rejects it.
    if (found == entries.end() || found->classId != classId || std::strcmp(found->name, key.c_str()) != 0) {
        return nullptr;
    }
    Object* object = ObjectReference::resolve(found->instanceId);
    // The entry's class id had to be equal, but the object itself may also be of a class derived
    // from it.
    if (object != nullptr && isDerivedFrom(object->getClassIdBits(), classId)) {
        return object;
    }
    String message(kBuiltinReportPrefix);
    message += found->name;
    message += kBuiltinReportSuffix;
    // Reached only when the entry exists but its object is absent or of an unrelated class; the
    // report names the entry and carries its instance id.
    VIREO_REPORT(message.c_str(), kDiagnosticError, found->instanceId);
    return nullptr;
}

BuiltinResourceIndex* getBuiltinResourceIndex() {
    return g_builtinResourceIndex;
}

void createBuiltinResourceIndex() {
    // A repeated call keeps the existing index and its entries.
    if (g_builtinResourceIndex == nullptr) {
        g_builtinResourceIndex = VIREO_NEW(BuiltinResourceIndex, kBuiltinResourcesLabel);
    }
}

void destroyBuiltinResourceIndex() {
    VIREO_DELETE(g_builtinResourceIndex, kBuiltinResourcesLabel);
    // Clearing the pointer makes the getter answer null again and lets a later create build a new
    // index.
    g_builtinResourceIndex = nullptr;
}

} // namespace vireo
