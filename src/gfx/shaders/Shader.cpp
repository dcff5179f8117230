/*
 * Turns shader source text into a parsed form whose passes are drawn, and puts the process-wide
 * default parsed form in its place when a source yields nothing to draw. Loading and setting a
 * source both go through compileCurrentText, which parses and then picks the active alternative,
 * caches two light-mode passes and copies a bounded summary for the render loop. A shader owns its
 * parsed form unless the pointer equals getDefaultParsedShader(), which many shaders share, so
 * ownership is decided by comparing pointers. A shader whose form was taken away carries
 * needsReparse and is compiled again from its text by preparePass. The free functions make the
 * built-in shaders on demand and carry LOD changes, queued fallbacks, reloads and shutdown to the
 * loaded shaders.
 */
#include "gfx/shaders/Shader.h"

#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/shaders/ParsedShader.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/ShaderKeywords.h"
#include "gfx/shaders/ShaderLookup.h"
#include "gfx/shaders/ShaderPassState.h"
#include "gfx/shaders/ShaderProgramBackEnd.h"
#include "gfx/shaders/compiler/ShaderCompiler.h"
#include "gfx/shaders/compiler/ShaderSyntaxTree.h"
#include "gfx/shaders/compiler/ShaderTagRegistry.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "serialize/ObjectReferenceTransfers.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace vireo {

namespace {

// The built-in shaders by instance id, so that a destroyed one is noticed and made again.
int32_t g_defaultShaderId = 0;
int32_t g_clearShaderId = 0;
int32_t g_litShaderId = 0;
int32_t g_screenShaderId = 0;
// Optional: while it is null, shaderMakeBuiltin compiles the embedded source instead of asking for
// a ready-made shader.
BuiltinShaderFinder g_builtinShaderFinder = nullptr;
ShaderMaterialHooks g_materialHooks;

// The log lines of a source that cannot be drawn: the first is the same for every cause.
constexpr char kShaderFallbackLogLine[] = "A shader is drawn with the default shader";
constexpr char kShaderCompileFailedFormat[] = "Shader '%s': the source does not compile (%s)";
constexpr char kShaderNoAlternativeFormat[] = "Shader '%s': the parsed form has no alternative";
constexpr char kShaderAuxiliaryOnlyFormat[] =
    "Shader '%s': the active alternative keeps only auxiliary passes; the default shader's first pass "
    "draws it";
// The error report of a parsed form without alternatives (at most 255 characters).
constexpr char kShaderNoAlternativeErrorFormat[] = "The shader '%s' has no alternative that can be drawn";
constexpr size_t kShaderErrorTextCapacity = 256;

// The shader-asset stored form: the writer always stores the flag set, so that a loaded shader resolves
// the names of its source from its stored dependencies.
constexpr uint8_t kStoredResolveFromList = 1;
constexpr char kShaderDependencyTypeName[] = "Link<Shader>";

int32_t shaderLightModeTagId() {
    static const int32_t id = getShaderTagId(kLightModeTagName);
    return id;
}

// The length test comes first so that the loop can index both strings up to the same bound. Only A
// to Z are folded, so all other bytes must match exactly and the result does not depend on the
// locale.
bool shaderEqualsIgnoringAsciiCase(const String& a, const char* b) {
    const size_t length = std::strlen(b);
    if (a.size() != length) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        char x = a.c_str()[i];
        char y = b[i];
        x = x >= 'A' && x <= 'Z' ? static_cast<char>(x - 'A' + 'a') : x;
        y = y >= 'A' && y <= 'Z' ? static_cast<char>(y - 'A' + 'a') : y;
        if (x != y) {
            return false;
        }
    }
    return true;
}

// The first drawable pass of any alternative, in order, whose light-mode tag names mode i (ASCII case
// folded); null when none.
ShaderPassState* shaderFindFirstPassWithLightMode(const ParsedShader* parsed, int32_t mode) {
    if (parsed == nullptr) {
        return nullptr;
    }
    const int32_t tagId = shaderLightModeTagId();
    for (const ShaderAlternative* alternative : parsed->alternatives) {
        // A negative count is raised to 0 before the cast, because it would otherwise become a
        // huge unsigned number. The count is then limited to the passes present: -1 gives 0, and 5
        // with three stored passes gives 3.
        const size_t count = std::min(static_cast<size_t>(std::max(alternative->drawablePassCount, 0)),
                                      alternative->passes.size());
        for (size_t p = 0; p < count; ++p) {
            ShaderPassState* pass = alternative->passes[p];
            const auto found = pass->tags.find(tagId);
            if (found != pass->tags.end() &&
                shaderEqualsIgnoringAsciiCase(getShaderTagName(found->second), kLightModeNames[mode])) {
                return pass;
            }
        }
    }
    return nullptr;
}

// Frees a form that its caller owns. It leaves the fallback queue first; otherwise a later form
// allocated at the same address would match the stale entry and be replaced by mistake. Callers
// must rule out the shared default form before they come here.
void shaderDestroyParsed(ParsedShader* parsed) {
    forgetShaderQueuedForDefaultFallback(parsed);
    VIREO_DELETE(parsed, kMemLabelShader);
}

// Id 0 means that nothing was made yet. The class test guards the cast, and a null result tells
// the built-in getters to make the shader again.
Shader* shaderResolve(int32_t id) {
    Object* object = id != 0 ? ObjectReference::resolve(id) : nullptr;
    return object != nullptr && isDerivedFrom(object->getClassId(), Shader::kClassId)
               ? static_cast<Shader*>(object)
               : nullptr;
}

void shaderListLoaded(DynamicArray<Object*>& out) {
    findObjectsOfClass(Shader::kClassId, &out, true);
}

} // namespace

// ---- the render loop's summary ----

int32_t SubShader::findTagValue(int32_t tagNameId) const {
    for (int32_t i = 0; i < tagCount; ++i) {
        if (tags[i].nameId == tagNameId) {
            return tags[i].valueId;
        }
    }
    return -1;
}

// An existing name takes the new value even when the table is full; false is returned only for a
// new name that finds no free slot.
bool SubShader::setTag(int32_t tagNameId, int32_t valueId) {
    for (int32_t i = 0; i < tagCount; ++i) {
        if (tags[i].nameId == tagNameId) {
            tags[i].valueId = valueId;
            return true;
        }
    }
    if (tagCount >= kMaxSubShaderTags) {
        return false;
    }
    tags[tagCount].nameId = tagNameId;
    tags[tagCount].valueId = valueId;
    ++tagCount;
    return true;
}

// Always answers with a valid slot by clamping the index. With three entries, index 7 gives entry
// 2 and index -4 gives entry 0; with none, slot 0 is returned as it stands.
const SubShader& Shader::getSubShader(int32_t index) const {
    const int32_t count =
        subShaderCount < 1 ? 1 : (subShaderCount > kMaxSubShaders ? kMaxSubShaders : subShaderCount);
    if (index < 0) {
        index = 0;
    }
    if (index >= count) {
        index = count - 1;
    }
    return subShaders[index];
}

int32_t Shader::findTagValue(int32_t tagNameId) const {
    return getSubShader(activeSubShader).findTagValue(tagNameId);
}

// An absent tag reads as -1, so asking for the value -1 finds the first entry without the tag.
// findAlternativeWithTag differs: it searches the parsed form and needs the tag to be present.
int32_t Shader::findSubShaderByTag(int32_t tagNameId, int32_t valueId) const {
    for (int32_t i = 0; i < subShaderCount && i < kMaxSubShaders; ++i) {
        if (subShaders[i].findTagValue(tagNameId) == valueId) {
            return i;
        }
    }
    return -1;
}

// Unlike getSubShader, this does not clamp: an index out of range gets the shader-wide queue. A
// negative queue on the entry itself means that it has none of its own and takes the shader-wide
// one too.
int32_t Shader::getSubShaderQueue(int32_t index) const {
    if (index < 0 || index >= subShaderCount || index >= kMaxSubShaders) {
        return renderQueue;
    }
    const int32_t own = subShaders[index].renderQueue;
    return own >= 0 ? own : renderQueue;
}

int32_t Shader::getPassCount() const {
    return getSubShader(activeSubShader).passCount;
}

// Copies from the parsed form what the render loop reads, so it must run again whenever the form
// or its active alternative changes. Without a form or alternatives the previous summary stays in
// place.
void Shader::refreshRenderSummary() {
    const ParsedShader* parsed = parsedForm;
    if (parsed == nullptr || parsed->alternatives.empty()) {
        return;
    }
    renderQueue = parsed->renderQueue;
    subShaderCount = static_cast<int32_t>(std::min<size_t>(parsed->alternatives.size(), kMaxSubShaders));
    // The early return above guarantees at least one entry, which keeps the upper bound from
    // falling below 0. An active index of -1 becomes 0, and one beyond the summary's capacity
    // becomes the last summarised entry.
    activeSubShader = std::clamp(parsed->activeAlternative, 0, subShaderCount - 1);
    for (int32_t i = 0; i < subShaderCount; ++i) {
        const ShaderAlternative& alternative = *parsed->alternatives[static_cast<size_t>(i)];
        SubShader& summary = subShaders[i];
        // Reset first, because setTag merges into what is there and tags of the previous form
        // would otherwise survive.
        summary = SubShader{};
        summary.renderQueue = alternative.renderQueue;
        summary.passCount = alternative.drawablePassCount;
        // Once the table is full the remaining tags are left out of the summary;
        // findAlternativeWithTag still sees them, since it reads the parsed form.
        for (const auto& tag : alternative.tags) {
            if (!summary.setTag(tag.first, tag.second)) {
                break;
            }
        }
    }
    const ShaderAlternative& active = *parsed->alternatives[static_cast<size_t>(activeSubShader)];
    prepassPassIndex = active.findPassWithLightMode(kPrepassBaseLightMode);
}

// ---- the shader asset ----

Shader::Shader(MemoryLabel label, ObjectCreationMode mode)
    : TextAsset(label, mode), dependencies(kMemLabelShaderArrays) {
    // Until a source is compiled, the shader points at the shared default form without owning it.
    // An object created for loading skips the refresh, as awake compiles its text and refreshes
    // then.
    if (getDefaultParsedShader() == nullptr) {
        initializeShaderSystem();
    }
    parsedForm = getDefaultParsedShader();
    if (mode != kCreateForLoad && parsedForm != nullptr) {
        refreshLightModePasses();
    }
}

// An id is cleared only when it names this very object, so destroying an ordinary shader leaves
// the built-in ones cached. If this shader's form is the shared default, dropParsedForm leaves it
// alive for the others that use it.
Shader::~Shader() {
    dropParsedForm();
    if (g_defaultShaderId != 0 && g_defaultShaderId == getInstanceId()) {
        g_defaultShaderId = 0;
    }
    if (g_clearShaderId != 0 && g_clearShaderId == getInstanceId()) {
        g_clearShaderId = 0;
    }
    if (g_litShaderId != 0 && g_litShaderId == getInstanceId()) {
        g_litShaderId = 0;
    }
    if (g_screenShaderId != 0 && g_screenShaderId == getInstanceId()) {
        g_screenShaderId = 0;
    }
}

// Ownership is judged by comparing with the current default form, so the default must not be
// changed while shaders still point at the old one: they would then take it for their own and free
// it here.
void Shader::dropParsedForm() {
    if (parsedForm != nullptr && parsedForm != getDefaultParsedShader()) {
        shaderDestroyParsed(parsedForm);
    }
    parsedForm = nullptr;
}

const char* Shader::getName() const {
    return declaredName.empty() ? TextAsset::getName() : declaredName.c_str();
}

// Both cached passes point into parsedForm, so this must follow each change of the form. They are
// searched over all alternatives, not just the active one. The selection comes before the summary
// because the summary copies the active index.
void Shader::refreshLightModePasses() {
    if (parsedForm == nullptr) {
        lightMode8Pass = nullptr;
        lightMode9Pass = nullptr;
        return;
    }
    parsedForm->selectActiveAlternative();
    lightMode8Pass = shaderFindFirstPassWithLightMode(parsedForm, kAuxiliaryLightModeA);
    lightMode9Pass = shaderFindFirstPassWithLightMode(parsedForm, kAuxiliaryLightModeB);
    refreshRenderSummary();
}

void Shader::compileCurrentText() {
    parseSource(text.c_str(), text.size());
    refreshLightModePasses();
}

// The text is kept even when it does not compile; the shader then draws with the default form and
// the result is false. keepInvalid in setScriptText therefore changes nothing.
bool Shader::setSource(const String& source) {
    text = source;
    lightMode8Pass = nullptr;
    lightMode9Pass = nullptr;
    compileCurrentText();
    return isSupported();
}

bool Shader::setScriptText(const String& source, bool keepInvalid) {
    (void)keepInvalid;
    return setSource(source);
}

void Shader::awake(int32_t mode) {
    (void)mode;
    compileCurrentText();
}

namespace {

// A shader whose drawable alternative kept only auxiliary passes where programs are required draws the
// default shader's first pass as its pass 0.
void shaderLendDefaultFirstPass(ParsedShader& parsed, const String& name) {
    if (parsed.activeAlternative < 0 ||
        static_cast<size_t>(parsed.activeAlternative) >= parsed.alternatives.size()) {
        return;
    }
    // Reached only with a valid active index, and does nothing when the alternative has a pass of
    // another kind or no default pass exists.
    ShaderAlternative* active = parsed.alternatives[static_cast<size_t>(parsed.activeAlternative)];
    ShaderPassState* first = getDefaultShaderFirstPass();
    if (active->onlyAuxiliaryPasses == 0 || first == nullptr) {
        return;
    }
    logPrintf("%s\n", kShaderFallbackLogLine);
    logPrintf(kShaderAuxiliaryOnlyFormat, name.c_str());
    logPrintf("\n");
    active->addPass(first);
}

// Without a back end the answer is true, so no default pass is lent in that case.
bool shaderCanDrawWithoutPrograms() {
    GraphicsDevice* device = getGraphicsDevice();
    ShaderProgramBackEnd* backEnd = getShaderProgramBackEnd(device);
    return backEnd == nullptr || backEnd->capabilities(device).canDrawWithoutPrograms;
}

// Prefers the first real error; with warnings alone it gives the first warning, and with no
// messages a fixed text. The result is a copy, so it does not depend on the message set.
std::string shaderFirstError(const CompileMessageSet& messages) {
    for (const CompileMessage& message : messages) {
        if (message.isWarning == 0) {
            return message.text.c_str();
        }
    }
    return messages.empty() ? "no message" : messages.begin()->text.c_str();
}

} // namespace

// Leaves parsedForm either as an owned form with at least one alternative or as the shared
// default, which may itself be null. The caller must run refreshLightModePasses afterwards,
// because the cached passes belonged to the old form and are only cleared here.
void Shader::parseSource(const char* source, size_t length) {
    // Cleared before the compile, so a source that fails is not compiled again at each
    // preparePass.
    needsReparse = 0;
    dropParsedForm();
    CompileMessageSet messages;
    ShaderSyntaxTree* tree = nullptr;
    GraphicsDevice* device = getGraphicsDevice();
    const RendererType renderer = device != nullptr ? device->rendererType : kRendererNull;
    // A null source is compiled as an empty text of length 0. The syntax tree comes back through a
    // reference and is deleted below whether or not a form was produced.
    parsedForm = compileShaderSource(source != nullptr ? source : "", source != nullptr ? length : 0,
                                     dependencies, resolveFromList != 0, tree, messages, renderer, this);
    if (tree != nullptr) {
        deleteShaderSyntaxTree(tree);
    }
    lightMode8Pass = nullptr;
    lightMode9Pass = nullptr;
    // Copied straight after the compile, since currentShaderName() is shared between parses and
    // the next one may replace it.
    declaredName = currentShaderName();
    ParsedShader* fallback = getDefaultParsedShader();
    if (!shaderCanDrawWithoutPrograms() && parsedForm != nullptr && fallback != nullptr &&
        !parsedForm->alternatives.empty()) {
        shaderLendDefaultFirstPass(*parsedForm, declaredName);
    }
    if (parsedForm == nullptr) {
        logPrintf("%s\n", kShaderFallbackLogLine);
        logPrintf(kShaderCompileFailedFormat, declaredName.c_str(), shaderFirstError(messages).c_str());
        logPrintf("\n");
        parsedForm = fallback;
    } else if (parsedForm->alternatives.empty()) {
        logPrintf("%s\n", kShaderFallbackLogLine);
        logPrintf(kShaderNoAlternativeFormat, declaredName.c_str());
        logPrintf("\n");
        char error[kShaderErrorTextCapacity];
        std::snprintf(error, sizeof(error), kShaderNoAlternativeErrorFormat, declaredName.c_str());
        reportDiagnostic(error, nullptr, __FILE__, __LINE__, kDiagnosticError, getInstanceId(), 0);
        // The form was just produced by the compiler, so it is owned and can be destroyed without
        // comparing it with the default.
        shaderDestroyParsed(parsedForm);
        parsedForm = fallback;
    }
}

// A pure pointer comparison: a shader that fell back to the default form reports false, and so
// does the built-in shader whose own form became the shared one.
bool Shader::isSupported() const {
    return parsedForm != getDefaultParsedShader();
}

// Returns a new sheet whose single reference belongs to the caller, who gives it up with
// release(). It is a copy, so values set on it do not reach the declared defaults of other
// materials.
PropertySheet* Shader::createPropertySheet() const {
    if (parsedForm != nullptr && parsedForm->defaultSheet != nullptr) {
        return VIREO_NEW(PropertySheet, kMemLabelShader, *parsedForm->defaultSheet);
    }
    return VIREO_NEW(PropertySheet, kMemLabelShader);
}

int32_t Shader::getActiveAlternativeIndex() const {
    return parsedForm != nullptr ? parsedForm->activeAlternative : 0;
}

int32_t Shader::getMaximumLod() const {
    return parsedForm != nullptr ? parsedForm->maximumLod : -1;
}

// Refreshing the summary is enough here: the two cached light-mode passes are searched over all
// alternatives and so do not depend on which one is active.
void Shader::setMaximumLod(int32_t lod) {
    if (parsedForm != nullptr && parsedForm->maximumLod != lod) {
        parsedForm->setMaximumLod(lod);
        refreshRenderSummary();
    }
}

namespace {

const ShaderAlternative* shaderAlternative(const ParsedShader* parsed, int32_t index) {
    if (parsed == nullptr || index < 0 || static_cast<size_t>(index) >= parsed->alternatives.size()) {
        return nullptr;
    }
    return parsed->alternatives[static_cast<size_t>(index)];
}

// Accepts a null alternative, so it can be chained onto shaderAlternative and both indices are
// checked in one expression. The sign is tested before the cast, as a negative index would turn
// into a large unsigned one.
ShaderPassState* shaderPass(const ShaderAlternative* alternative, int32_t index) {
    if (alternative == nullptr || index < 0 || static_cast<size_t>(index) >= alternative->passes.size()) {
        return nullptr;
    }
    return alternative->passes[static_cast<size_t>(index)];
}

} // namespace

// An alternative with shadowTagDefault 0 gets no pass, even if another alternative has one.
// Otherwise its own pass wins, and the first one found in the whole shader stands in when it has
// none.
ShaderPassState* Shader::getLightMode8Pass(int32_t alternativeIndex) const {
    const ShaderAlternative* alternative = shaderAlternative(parsedForm, alternativeIndex);
    if (alternative == nullptr || alternative->shadowTagDefault == 0) {
        return nullptr;
    }
    return alternative->lightMode8Pass >= 0 ? shaderPass(alternative, alternative->lightMode8Pass)
                                            : lightMode8Pass;
}

// More lenient than getLightMode8Pass: a bad alternative index, or an alternative without such a
// pass, still gets the shader-wide pass.
ShaderPassState* Shader::getLightMode9Pass(int32_t alternativeIndex) const {
    const ShaderAlternative* alternative = shaderAlternative(parsedForm, alternativeIndex);
    if (alternative != nullptr && alternative->lightMode9Pass >= 0) {
        return shaderPass(alternative, alternative->lightMode9Pass);
    }
    return lightMode9Pass;
}

const VertexInputBindings* Shader::preparePass(int32_t alternativeIndex, int32_t passIndex, uint32_t stateKey,
                                               const PropertySheet* sheet) {
    // Must come before the pass is looked up, because it can replace parsedForm and a pass taken
    // earlier would point into the wrong form. An index out of range gives null.
    reparseIfNeeded();
    ShaderPassState* pass = shaderPass(shaderAlternative(parsedForm, alternativeIndex), passIndex);
    return pass != nullptr ? pass->prepare(stateKey, sheet, parsedForm) : nullptr;
}

// Being const, this does not reparse: a shader that lost its form and waits for a reparse answers
// false until preparePass has run.
bool Shader::isPassRecordable(int32_t alternativeIndex, int32_t passIndex) const {
    const ShaderPassState* pass = shaderPass(shaderAlternative(parsedForm, alternativeIndex), passIndex);
    return pass != nullptr && pass->kind != kPassNodeCapture && pass->statesUseOutsideProperties == 0;
}

int32_t Shader::findAlternativeWithTag(int32_t tagId, int32_t valueId) const {
    if (parsedForm == nullptr) {
        return -1;
    }
    for (size_t i = 0; i < parsedForm->alternatives.size(); ++i) {
        const ShaderTagMap& tags = parsedForm->alternatives[i]->tags;
        const auto found = tags.find(tagId);
        if (found != tags.end() && found->second == valueId) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Maps the key to a shader name through the parsed form, then resolves that name with the same
// dependency list and flag that the compile used. A missing key or an empty name gives null.
Shader* Shader::findDependency(const String& key) {
    const String* name = parsedForm != nullptr ? parsedForm->findDependency(key) : nullptr;
    if (name == nullptr || name->empty()) {
        return nullptr;
    }
    return findShaderForReference(name->c_str(), dependencies, resolveFromList != 0);
}

bool Shader::releaseGpuPrograms() {
    // The shared default form is left out because other shaders may still be drawing with it.
    if (parsedForm != nullptr && parsedForm != getDefaultParsedShader()) {
        parsedForm->releaseGpuResources();
    }
    return true;
}

// Lets go of the shared form without freeing it. A shader with its own form is untouched; the
// others compile their text again at the next preparePass.
void Shader::releaseDefaultFallback() {
    if (parsedForm != nullptr && parsedForm == getDefaultParsedShader()) {
        parsedForm = nullptr;
        lightMode8Pass = nullptr;
        lightMode9Pass = nullptr;
        needsReparse = 1;
    }
}

void Shader::reparseIfNeeded() {
    if (needsReparse == 0) {
        return;
    }
    // The name is copied by value, since a reference would change along with the compile. This can
    // run while another shader is being parsed, and that outer parse must find its own name again
    // afterwards.
    const String outerName = currentShaderName();
    compileCurrentText();
    currentShaderName() = outerName;
}

// ---- stored form ----

template <typename Kind> void Shader::transfer(Kind& kind) {
    TextAsset::transfer(kind);
    // The ids travel as object references; a reader that finds no list keeps the current one.
    DynamicArray<ObjectReference> references(kMemLabelShaderArrays);
    references.reserve(dependencies.size());
    for (int32_t id : dependencies) {
        ObjectReference reference;
        reference.instanceId = id;
        references.pushBack(reference);
    }
    transferObjectReferenceList(kind, references, kShaderDependenciesFieldName, kShaderDependencyTypeName);
    // Kinds other than the writer and the type-tree builder may have changed the references, so
    // the ids are copied back. The member was copied into the list beforehand, which is why an
    // untouched list leaves the ids as they were.
    if constexpr (!std::is_same_v<Kind, StreamWriter> && !std::is_same_v<Kind, TypeTreeBuilder>) {
        dependencies.clear();
        for (const ObjectReference& reference : references) {
            dependencies.pushBack(reference.instanceId);
        }
    }
    if constexpr (std::is_same_v<Kind, StreamWriter>) {
        // A local is written, so the member keeps its value: a shader with flag 0 in memory is
        // stored with 1 and has 1 after loading. The alignment afterwards pads this single byte.
        uint8_t stored = kStoredResolveFromList;
        kind.transfer(stored, kShaderResolveFromListFieldName);
    } else {
        kind.transfer(resolveFromList, kShaderResolveFromListFieldName);
    }
    kind.align();
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(Shader, Shader::kClassName);

// ---- the built-in shaders ----

namespace {

// Gives null before the shader class is registered. A shader supplied by the finder is returned as
// it is; only a newly produced one gets the name and the embedded source, which setSource compiles
// at once.
Shader* shaderMakeBuiltin(const char* resourceName, const char* source) {
    if (findClassRecord(Shader::kClassId) == nullptr) {
        return nullptr;
    }
    if (g_builtinShaderFinder != nullptr) {
        if (Shader* found = g_builtinShaderFinder(resourceName)) {
            return found;
        }
    }
    auto* shader = static_cast<Shader*>(
        produceObject(Shader::kClassId, 0, kMemLabelBuiltinMaterials, kCreateRegistered));
    if (shader == nullptr) {
        return nullptr;
    }
    shader->setName(resourceName);
    shader->setSource(String(source));
    return shader;
}

} // namespace

void setBuiltinShaderFinder(BuiltinShaderFinder finder) {
    g_builtinShaderFinder = finder;
}

Shader* getDefaultShader() {
    if (Shader* cached = shaderResolve(g_defaultShaderId)) {
        return cached;
    }
    Shader* shader = shaderMakeBuiltin(kDefaultShaderResourceName, getDefaultShaderSource());
    if (shader == nullptr) {
        return nullptr;
    }
    g_defaultShaderId = shader->getInstanceId();
    ParsedShader* previous = getDefaultParsedShader();
    // When a shared form already exists, the new shader keeps its own form as an ordinary owned
    // one. When none exists, the form becomes shared, and from then on dropParsedForm no longer
    // frees it with this shader.
    if (shader->parsedForm != nullptr && shader->parsedForm != previous) {
        // The default shader's own form becomes the shared one; the form of an earlier default shader
        // object stays alive for the shaders that still draw with it.
        if (previous == nullptr) {
            setDefaultParsedShader(shader->parsedForm);
        }
    }
    return shader;
}

Shader* getClearShader() {
    if (Shader* cached = shaderResolve(g_clearShaderId)) {
        return cached;
    }
    Shader* shader = shaderMakeBuiltin(kClearShaderResourceName, getClearShaderSource());
    // The id is stored only on success, so a failed attempt is repeated by the next call. The lit
    // and screen shaders work the same way.
    if (shader != nullptr) {
        g_clearShaderId = shader->getInstanceId();
    }
    return shader;
}

Shader* getLitShader() {
    if (Shader* cached = shaderResolve(g_litShaderId)) {
        return cached;
    }
    Shader* shader = shaderMakeBuiltin(kLitShaderResourceName, getLitShaderSource());
    if (shader != nullptr) {
        g_litShaderId = shader->getInstanceId();
    }
    return shader;
}

Shader* getScreenShader() {
    if (Shader* cached = shaderResolve(g_screenShaderId)) {
        return cached;
    }
    Shader* shader = shaderMakeBuiltin(kScreenShaderResourceName, getScreenShaderSource());
    if (shader != nullptr) {
        g_screenShaderId = shader->getInstanceId();
    }
    return shader;
}

// ---- level of detail ----

int32_t getGlobalMaximumLod() {
    return getGlobalMaximumShaderLod();
}

void setGlobalMaximumLod(int32_t lod) {
    if (lod == getGlobalMaximumShaderLod()) {
        return;
    }
    // Stored before the loop so that the selections below are made under the new limit. The
    // refresh then brings each summary in line with its newly active alternative.
    setGlobalMaximumShaderLod(lod);
    DynamicArray<Object*> shaders(kMemLabelTemp);
    shaderListLoaded(shaders);
    for (Object* object : shaders) {
        auto* shader = static_cast<Shader*>(object);
        if (shader->parsedForm != nullptr) {
            shader->parsedForm->selectActiveAlternative();
            shader->refreshLightModePasses();
        }
    }
}

// ---- the deferred fallback and the reload ----

void applyQueuedDefaultFallbacks() {
    DynamicArray<ParsedShader*> queued = takeShadersQueuedForDefaultFallback();
    if (queued.empty()) {
        return;
    }
    ParsedShader* fallback = getDefaultParsedShader();
    DynamicArray<Object*> shaders(kMemLabelTemp);
    shaderListLoaded(shaders);
    // The queue names parsed forms; each belongs to at most one shader, and a form that was freed since it
    // was queued has left the queue with it.
    for (Object* object : shaders) {
        auto* shader = static_cast<Shader*>(object);
        if (shader->parsedForm == nullptr || shader->parsedForm == fallback ||
            std::find(queued.begin(), queued.end(), shader->parsedForm) == queued.end()) {
            continue;
        }
        // The shader is moved to the fallback before its old form is freed, so it does not hold a
        // freed pointer at any step. A null fallback is possible; the refresh then just clears the
        // cached passes.
        ParsedShader* own = shader->parsedForm;
        shader->parsedForm = fallback;
        shaderDestroyParsed(own);
        shader->lightMode8Pass = nullptr;
        shader->lightMode9Pass = nullptr;
        shader->refreshLightModePasses();
    }
    // Materials may have cached passes of the forms freed above, so the caches go once the loop is
    // done.
    flushAllMaterialPassCaches();
}

// Works in two rounds: all owned forms are freed and the material caches flushed before anything
// is compiled, so no cached pass of a freed form is met during the parses. Shaders on the shared
// default form are skipped and keep it.
void reloadAllShaders() {
    DynamicArray<Object*> shaders(kMemLabelTemp);
    shaderListLoaded(shaders);
    ParsedShader* fallback = getDefaultParsedShader();
    DynamicArray<Shader*> unloaded(kMemLabelTemp);
    for (Object* object : shaders) {
        auto* shader = static_cast<Shader*>(object);
        if (shader->parsedForm == fallback) {
            continue;
        }
        if (shader->parsedForm != nullptr) {
            shaderDestroyParsed(shader->parsedForm);
            shader->parsedForm = nullptr;
        }
        shader->lightMode8Pass = nullptr;
        shader->lightMode9Pass = nullptr;
        shader->needsReparse = 1;
        unloaded.pushBack(shader);
    }
    flushAllMaterialPassCaches();
    const Shader* defaultShader = shaderResolve(g_defaultShaderId);
    for (Shader* shader : unloaded) {
        // The default shader is left to its next preparePass. The second test skips a shader that
        // was already compiled again since the first round.
        if (shader != defaultShader && shader->needsReparse != 0) {
            shader->parseSource(shader->text.c_str(), shader->text.size());
            shader->refreshLightModePasses();
        }
    }
    // Comes last, when the reloaded shaders have their new forms.
    updateAllMaterialPropertyHashes();
}

void setShaderMaterialHooks(const ShaderMaterialHooks& hooks) {
    g_materialHooks = hooks;
}

void flushAllMaterialPassCaches() {
    if (g_materialHooks.flushAllPassCaches != nullptr) {
        g_materialHooks.flushAllPassCaches();
    }
}

void updateAllMaterialPropertyHashes() {
    if (g_materialHooks.updateAllPropertyHashes != nullptr) {
        g_materialHooks.updateAllPropertyHashes();
    }
}

// The order matters: shaders are detached from the default form, then the shared pointer is
// cleared, then the form is freed. A shader still holding it after the pointer is null would take
// it for its own and free it a second time in its destructor.
void shutdownShaderSystem() {
    ParsedShader* fallback = getDefaultParsedShader();
    if (fallback != nullptr) {
        DynamicArray<Object*> shaders(kMemLabelTemp);
        shaderListLoaded(shaders);
        for (Object* object : shaders) {
            auto* shader = static_cast<Shader*>(object);
            if (shader->parsedForm == fallback) {
                shader->parsedForm = nullptr;
                shader->lightMode8Pass = nullptr;
                shader->lightMode9Pass = nullptr;
                shader->needsReparse = 1;
            }
        }
        setDefaultParsedShader(nullptr);
        shaderDestroyParsed(fallback);
    }
    releaseClearShaderSheet();
    releaseShaderSystemState();
    clearShaderTagRegistry();
    destroyShaderKeywordRegistry();
    currentShaderName() = String();
}

// ---- registration ----

int32_t getShaderTagNameId(const char* name) {
    // A null name gives -1, the same value findTagValue uses for an absent tag.
    return name != nullptr ? getShaderTagId(name) : -1;
}

Object* createShaderObject(MemoryLabel label, ObjectCreationMode mode) {
    // The label is passed twice: once for the allocation itself and once for the constructor.
    return VIREO_NEW(Shader, label, label, mode);
}

void registerShaderClass() {
    // The base class goes first because the shader's record refers to it by class id. Until the
    // shader's record exists, shaderMakeBuiltin returns null.
    registerTextAssetClassRecord();
    addClassRecord(Shader::kClassId, TextAsset::kClassId, Shader::kClassName,
                   static_cast<int32_t>(sizeof(Shader)), createShaderObject, false);
    installShaderLookupIntoCompiler();
}

} // namespace vireo
