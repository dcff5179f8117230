/*
 * Turns a shader's syntax tree into a ParsedShader and then chooses which of its alternatives is
 * used. buildParsedShader makes the default property sheet and the alternatives, appends copies of
 * the fallback's alternatives, drops what the device cannot draw, and ends with
 * selectActiveAlternative, which stores list indices and so needs the final list. Passes are
 * reference counted and may be shared between alternatives and shaders. References to other
 * shaders go through one installed resolver. The last part keeps the default shader and a queue of
 * shaders waiting to fall back to it.
 */
#include "gfx/shaders/ParsedShader.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/names/NameId.h"
#include "core/strings/StringUtilities.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/shaders/ProgramVariants.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/ShaderPassState.h"
#include "gfx/shaders/ShaderProgramBackEnd.h"
#include "gfx/shaders/compiler/ShaderCompiler.h"
#include "gfx/shaders/compiler/ShaderTagRegistry.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace vireo {

// sizeof counts the terminating zero, hence the "- 1": a 5-character name occupies 6 bytes.
// Changing one of these texts to another length stops the build.
static_assert(sizeof(kRenderQueueTagName) - 1 == 5 && sizeof(kLightModeTagName) - 1 == 9 &&
                  sizeof(kOptionTagName) - 1 == 15 && sizeof(kShadowTagName) - 1 == 20 &&
                  sizeof(kSpecialPassTagName) - 1 == 13 && sizeof(kShaderTagTrueWord) - 1 == 4,
              "the tag names keep their lengths");

namespace {

int32_t g_globalMaximumShaderLod = INT32_MAX;
// While this is null, findParsedShaderForReference finds nothing, so fallbacks, dependencies and
// pass references all stay unresolved.
ShaderReferenceResolver g_shaderReferenceResolver = nullptr;

// The message when no alternative is left (43 characters).
constexpr char kNoAlternativeLeftText[] = "No alternative of this shader can be drawn.";
// The prefix of a malformed pass reference (53 characters), then the text and "'".
constexpr char kBadPassReferencePrefix[] = "A pass reference must name 'shader/PASS'; it reads: '";
// The prefix of an unknown render-queue text (18 characters), then the text and "'".
constexpr char kBadRenderQueuePrefix[] = "Unknown queue in '";
static_assert(sizeof(kNoAlternativeLeftText) - 1 == 43 && sizeof(kBadPassReferencePrefix) - 1 == 53 &&
                  sizeof(kBadRenderQueuePrefix) - 1 == 18,
              "the builder's fixed texts keep their lengths");

// The tag must be present and its value must equal the true word exactly, including case. A
// missing tag counts as false.
bool parsedTagIsTrue(const ShaderTagMap& tags, const char* tagName) {
    const auto found = tags.find(getShaderTagId(tagName));
    return found != tags.end() && getShaderTagName(found->second).view() == kShaderTagTrueWord;
}

void parsedReportBadQueue(const String& text) {
    String message;
    formatString(message, "%s%s'", kBadRenderQueuePrefix, text.c_str());
    VIREO_REPORT_ERROR(message.c_str());
}

} // namespace

// ---- the render queue and the maximum LOD ----

bool parseRenderQueueText(const char* text, int32_t& value) {
    // value is written only when the function returns true. The callers depend on this: they store
    // their default first and keep it when the text is null or unknown.
    if (text == nullptr) {
        return false;
    }
    for (const RenderQueueBase& base : kRenderQueueBases) {
        const size_t length = std::strlen(base.name);
        if (std::strncmp(text, base.name, length) != 0) {
            continue;
        }
        // What follows the base name is either nothing or a signed offset. For a base whose queue
        // is 2000, "+10" gives 2010 and "-10" gives 1990.
        const char* rest = text + length;
        if (*rest == '\0') {
            value = base.queue;
            return true;
        }
        char* end = nullptr;
        const long number = std::strtol(rest, &end, 10);
        // No digits follow, so this base may merely be a prefix of a longer base name. The search
        // goes on instead of failing.
        if (end == rest) {
            continue;
        }
        const long long sum = static_cast<long long>(base.queue) + number;
        value = static_cast<int32_t>(sum > INT32_MAX ? INT32_MAX : (sum < INT32_MIN ? INT32_MIN : sum));
        return true;
    }
    return false;
}

int32_t getGlobalMaximumShaderLod() {
    return g_globalMaximumShaderLod;
}

void setGlobalMaximumShaderLod(int32_t lod) {
    // Storing the limit does not reselect anything. A shader picks it up the next time its
    // selectActiveAlternative runs, and only if its own maximumLod is -1.
    g_globalMaximumShaderLod = lod;
}

void setShaderReferenceResolver(ShaderReferenceResolver resolver) {
    g_shaderReferenceResolver = resolver;
}

ParsedShader* findParsedShaderForReference(const char* name, DynamicArray<int32_t>& referencedShaders,
                                           bool resolveFromList) {
    return g_shaderReferenceResolver != nullptr
               ? g_shaderReferenceResolver(name, referencedShaders, resolveFromList)
               : nullptr;
}

// ---- alternatives ----

ShaderAlternative::~ShaderAlternative() {
    // Each entry of passes owns one reference. A freshly built pass brings its own; addPass,
    // copyFrom and a resolved pass reference add one for the entry they append.
    for (ShaderPassState* pass : passes) {
        pass->release();
    }
}

int32_t ShaderAlternative::findTag(int32_t tagId) const {
    const auto found = tags.find(tagId);
    return found != tags.end() ? found->second : -1;
}

// Inserts the pass at the front. The append only makes room, then the others move up by one: [A,
// B] with P becomes [A, B, P], then [A, A, B], then [P, A, B]. Every older pass therefore gets a
// new index, and indices kept elsewhere must be found again.
void ShaderAlternative::addPass(ShaderPassState* pass) {
    pass->addReference();
    passes.pushBack(pass);
    for (size_t i = passes.size() - 1; i > 0; --i) {
        passes[i] = passes[i - 1];
    }
    passes[0] = pass;
    ++drawablePassCount;
}

// Shares the passes instead of cloning them, so a change to a pass shows in both alternatives,
// while the lists can be edited separately. Path flags and the queue are not copied;
// computePathFlags derives them from the passes and tags.
void ShaderAlternative::copyFrom(const ShaderAlternative& other) {
    for (ShaderPassState* pass : other.passes) {
        pass->addReference();
        passes.pushBack(pass);
    }
    // The count starts from the full list, not from other's count, which may already have been
    // lowered for unsupported auxiliary passes. isSupported lowers it again for the copy.
    drawablePassCount = static_cast<int32_t>(passes.size());
    tags = other.tags;
    channelMask = other.channelMask;
    lod = other.lod;
    shadowTagDefault = other.shadowTagDefault;
    lightMode8Pass = other.lightMode8Pass;
    lightMode9Pass = other.lightMode9Pass;
}

namespace {

bool alternativeIsAuxiliary(int32_t lightMode) {
    return lightMode == kAuxiliaryLightModeA || lightMode == kAuxiliaryLightModeB;
}

} // namespace

// Decides whether the alternative can stay, and edits the pass list while doing so. It lowers
// drawablePassCount on every run for an unsupported auxiliary pass that stays listed, so it is
// meant to run once per alternative, as buildFinish does. On false the caller discards the
// alternative, whatever state its list is in.
bool ShaderAlternative::isSupported(const PropertySheet& sheet) {
    const ShaderTarget target = getCurrentShaderTarget();
    const bool drawsWithoutPrograms =
        target.backEnd != nullptr && target.backEnd->capabilities(target.device).canDrawWithoutPrograms;
    bool lostPass = false;
    for (size_t i = 0; i < passes.size();) {
        ShaderPassState* pass = passes[i];
        if (pass->isSupported(&sheet)) {
            ++i;
            continue;
        }
        const int32_t lightMode = pass->getLightMode();
        // An unsupported auxiliary pass stays in the list and just stops counting. After this,
        // drawablePassCount can be smaller than passes.size().
        if (alternativeIsAuxiliary(lightMode)) {
            --drawablePassCount;
            ++i;
            continue;
        }
        if (!drawsWithoutPrograms) {
            logPrintf("Shader '%s': pass '%s' cannot be drawn on this device\n", currentShaderName().c_str(),
                      pass->name.c_str());
            // The release comes after the log line because it may destroy the pass whose name is
            // printed. The index is not advanced, since erase moves the next pass into this slot.
            pass->release();
            passes.erase(i);
            --drawablePassCount;
            lostPass = true;
            continue;
        }
        // This point is reached only when the back end can draw without programs. An optional pass
        // is then dropped without being recorded as lost; any other unsupported pass rejects the
        // whole alternative.
        if (lightMode == kOptionalLightMode) {
            pass->release();
            passes.erase(i);
            --drawablePassCount;
            continue;
        }
        return false;
    }
    if (!lostPass) {
        return true;
    }
    if (passes.empty()) {
        logPrintf("Shader '%s': no pass of an alternative can be drawn\n", currentShaderName().c_str());
        return false;
    }
    // Once a pass was lost, the alternative survives only if everything left is auxiliary. With
    // [auxiliary] left it is kept and marked; with [auxiliary, ordinary] left it is rejected,
    // because it would draw incompletely.
    for (ShaderPassState* pass : passes) {
        if (!alternativeIsAuxiliary(pass->getLightMode())) {
            logPrintf("Shader '%s': an alternative lost passes it needs\n", currentShaderName().c_str());
            return false;
        }
    }
    onlyAuxiliaryPasses = 1;
    return true;
}

// The result is the union of the passes' masks: 0x1 and 0x8 give 0x9. Without passes it is 0.
void ShaderAlternative::computeChannelMask(const PropertySheet& sheet) {
    uint32_t mask = 0;
    for (ShaderPassState* pass : passes) {
        mask |= pass->computeChannelMask(&sheet);
    }
    channelMask = static_cast<int32_t>(mask);
}

// Returns the index of the first match, or -1. The index holds only until the pass list changes.
int32_t ShaderAlternative::findPassWithLightMode(int32_t lightMode) const {
    for (size_t i = 0; i < passes.size(); ++i) {
        if (passes[i]->getLightMode() == lightMode) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Sets one bit per render path that the passes serve: light mode 1 sets bit 0, modes 2 and 3 bit
// 1, mode 4 bit 2, modes 6 and 7 bit 3. selectActiveAlternative tests these bits by path number,
// so the two must agree on the numbering.
void ShaderAlternative::computePathFlags() {
    pathFlags = 0;
    lightMode5Special = 0;
    bool untaggedPass = false;
    const int32_t specialTag = getShaderTagId(kSpecialPassTagName);
    for (const ShaderPassState* pass : passes) {
        switch (pass->getLightMode()) {
        case 0:
            untaggedPass = true;
            break;
        case 1:
            pathFlags |= 1;
            break;
        case 4:
            pathFlags |= 4;
            break;
        case 2:
        case 3:
            pathFlags |= 2;
            break;
        case 5:
            hasLightMode5Pass = 1;
            // The presence of the tag is enough; its value is not looked at. One tagged pass, or
            // one program set that uses the special keyword, marks the whole alternative.
            lightMode5Special |= pass->findTag(specialTag) >= 0 ? 1 : 0;
            for (const ProgramVariantSet* set : pass->programs) {
                lightMode5Special |= set != nullptr && set->usesSpecialKeyword != 0 ? 1 : 0;
            }
            break;
        case 6:
        case 7:
            pathFlags |= 8;
            break;
        default:
            break;
        }
    }
    // Untagged passes count only when no pass claimed a path. The value 5 is bits 0 and 2, so such
    // an alternative serves paths 0 and 2. With an untagged pass beside one of light mode 1, the
    // flags stay 1.
    if (pathFlags == 0 && untaggedPass) {
        pathFlags = 5;
    }
    lightMode8Pass = findPassWithLightMode(8);
    lightMode9Pass = findPassWithLightMode(9);
    if (parsedTagIsTrue(tags, kShadowTagName)) {
        shadowTagDefault = 0;
    }
    // -1 stands for "no queue of its own" and makes getAlternativeRenderQueue answer with the
    // shader's queue. A text that cannot be parsed leaves it at -1.
    renderQueue = -1;
    const int32_t queueTag = findTag(getShaderTagId(kRenderQueueTagName));
    if (queueTag >= 0) {
        const String text = getShaderTagName(queueTag);
        if (!parseRenderQueueText(text.c_str(), renderQueue)) {
            parsedReportBadQueue(text);
        }
    }
}

// ---- the parsed shader ----

ParsedShader::~ParsedShader() {
    if (defaultSheet != nullptr) {
        defaultSheet->release();
    }
    // The alternatives belong to this shader alone; deleting one releases its references to passes
    // that others may still hold.
    for (ShaderAlternative* alternative : alternatives) {
        VIREO_DELETE(alternative, kMemLabelShader);
    }
}

// Picks, for each render path, the first alternative within the LOD limit that serves it, and the
// active alternative, which is the first within the limit whatever it serves. List order is
// therefore preference order. It must run again whenever the alternatives, their passes or the
// limit change.
void ParsedShader::selectActiveAlternative() {
    // The path flags have to be fresh before the loop below reads them.
    for (ShaderAlternative* alternative : alternatives) {
        alternative->computePathFlags();
    }
    const int32_t limit = maximumLod != -1 ? maximumLod : g_globalMaximumShaderLod;
    activeAlternative = -1;
    for (int path = 0; path < kRenderPathCount; ++path) {
        pathAlternative[path] = -1;
        for (size_t i = 0; i < alternatives.size(); ++i) {
            // The limit is inclusive: with 200, an alternative of LOD 200 is considered and one of
            // LOD 300 is skipped.
            if (alternatives[i]->lod > limit) {
                continue;
            }
            if (activeAlternative == -1) {
                activeAlternative = static_cast<int32_t>(i);
            }
            // The shift binds tighter than the &, so this tests bit number path. Flags 5 answer
            // for path 0 (5 & 1) and path 2 (1 & 1), but not for path 1 (2 & 1).
            if ((alternatives[i]->pathFlags >> path & 1) != 0) {
                pathAlternative[path] = static_cast<int32_t>(i);
                break;
            }
        }
        // A path is given up when a lower-numbered path found an alternative nearer the front.
        // With path 0 at alternative 0 and path 2 at alternative 1, path 2 becomes -1; if both are
        // at 0, both stay. Path 1 is never given up this way, but it can displace paths 2 and 3.
        if (path != 1 && pathAlternative[path] != -1) {
            for (int earlier = 0; earlier < path; ++earlier) {
                if (pathAlternative[earlier] != -1 && pathAlternative[earlier] < pathAlternative[path]) {
                    pathAlternative[path] = -1;
                    break;
                }
            }
        }
    }
    // When every alternative exceeds the limit, the first one still becomes active, so the index
    // is usable as long as the list is not empty.
    if (activeAlternative == -1) {
        activeAlternative = 0;
    }
    // 2000 stays in force when the active alternative has no queue tag or one that cannot be
    // parsed.
    renderQueue = 2000;
    if (alternatives.empty()) {
        optionTagSet = 0;
        return;
    }
    const ShaderAlternative& active = *alternatives[activeAlternative];
    const int32_t queueTag = active.findTag(getShaderTagId(kRenderQueueTagName));
    if (queueTag >= 0) {
        const String text = getShaderTagName(queueTag);
        if (!parseRenderQueueText(text.c_str(), renderQueue)) {
            parsedReportBadQueue(text);
        }
    }
    optionTagSet = parsedTagIsTrue(active.tags, kOptionTagName) ? 1 : 0;
}

void ParsedShader::setMaximumLod(int32_t lod) {
    if (lod != maximumLod) {
        maximumLod = lod;
        selectActiveAlternative();
    }
}

// Returns the id of the tag's value, or -1 when there is none. With activeOnly just the active
// alternative is asked; otherwise the first alternative in list order that has the tag answers,
// even one above the LOD limit.
int32_t ParsedShader::getTag(int32_t tagId, bool activeOnly) const {
    if (alternatives.empty()) {
        return -1;
    }
    if (activeOnly) {
        return alternatives[activeAlternative]->findTag(tagId);
    }
    for (const ShaderAlternative* alternative : alternatives) {
        const int32_t value = alternative->findTag(tagId);
        if (value >= 0) {
            return value;
        }
    }
    return -1;
}

int32_t ParsedShader::getAlternativeRenderQueue(int32_t index) const {
    // An index outside the list, including a path's -1, gets the shader's own queue.
    if (index < 0 || static_cast<size_t>(index) >= alternatives.size()) {
        return renderQueue;
    }
    const int32_t own = alternatives[index]->renderQueue;
    return own != -1 ? own : renderQueue;
}

// The returned pointer refers into dependencies and is valid only while that list is unchanged.
// Null means that no dependency has the name.
const String* ParsedShader::findDependency(const String& dependencyName) const {
    for (const auto& dependency : dependencies) {
        if (dependency.first.view() == dependencyName.view()) {
            return &dependency.second;
        }
    }
    return nullptr;
}

// Covers the passes of all alternatives, not just the active one, so a later change of the LOD
// limit does not select passes that were left out. A pass listed twice is visited twice.
void ParsedShader::prepareStateHandles(uint32_t key, const PropertySheet* sheet) {
    for (ShaderAlternative* alternative : alternatives) {
        for (ShaderPassState* pass : alternative->passes) {
            pass->findOrCreateStateHandles(key, sheet);
        }
    }
}

void ParsedShader::releaseGpuResources() {
    for (ShaderAlternative* alternative : alternatives) {
        for (ShaderPassState* pass : alternative->passes) {
            pass->releaseGpuResources();
        }
    }
}

// ---- building ----

namespace {

// The caller takes over the new sheet's reference; ~ParsedShader releases it. Colors and vectors
// take all four default components, floats and ranges just the first.
PropertySheet* buildDefaultPropertySheet(const ShaderSyntaxTree& tree) {
    PropertySheet* sheet = VIREO_NEW(PropertySheet, kMemLabelShader);
    for (const PropertyNode& property : tree.properties) {
        const int32_t nameId = NameId(property.name.c_str()).id;
        const float* v = property.defaultValue;
        switch (property.kind) {
        case kPropertyColor:
            sheet->markGammaColor(nameId);
            sheet->setVector(nameId, PropertyVector{v[0], v[1], v[2], v[3]});
            break;
        case kPropertyVector:
            sheet->setVector(nameId, PropertyVector{v[0], v[1], v[2], v[3]});
            break;
        case kPropertyTexture:
            sheet->addTexture(nameId, property);
            break;
        case kPropertyFloat:
        case kPropertyRange:
            sheet->setFloat(nameId, v[0]);
            break;
        default:
            break;
        }
    }
    return sheet;
}

// Appends the passes a pass reference names; false when the reference is malformed or adds none.
bool buildResolvePassReference(const PassReferenceNode& node, ShaderAlternative& alternative,
                               DynamicArray<int32_t>& referencedShaders, bool resolveFromList,
                               CompileMessageSet& messages) {
    const String& text = node.passName;
    // The last slash separates the parts because shader names may contain slashes themselves:
    // "A/B/PASS" means pass "PASS" of shader "A/B". A slash at position 0 would leave an empty
    // shader name and is refused.
    const size_t slash = text.view().rfind('/');
    if (slash == std::string_view::npos || slash == 0) {
        String message;
        formatString(message, "%s%s'", kBadPassReferencePrefix, text.c_str());
        addCompileMessage(messages, message.c_str(), -1, false, false);
        return false;
    }
    const String shaderName(text.c_str(), slash);
    const std::string_view passName = text.view().substr(slash + 1);
    ParsedShader* source =
        findParsedShaderForReference(shaderName.c_str(), referencedShaders, resolveFromList);
    bool added = false;
    if (source != nullptr && !source->alternatives.empty()) {
        // Only the source's first alternative is searched, and every pass of that name is taken,
        // in order. The passes are shared, so each entry needs its own reference.
        for (ShaderPassState* pass : source->alternatives[0]->passes) {
            if (pass->name.view() == passName) {
                pass->addReference();
                alternative.passes.pushBack(pass);
                ++alternative.drawablePassCount;
                added = true;
            }
        }
    }
    return added;
}

// Returns null when a pass reference adds nothing: one unresolved reference drops the whole
// alternative, and deleting it releases the passes gathered so far. A node that is neither a
// render nor a capture pass is treated as a pass reference.
ShaderAlternative* buildAlternative(const AlternativeNode& node, DynamicArray<int32_t>& referencedShaders,
                                    bool resolveFromList, CompileMessageSet& messages) {
    ShaderAlternative* alternative = VIREO_NEW(ShaderAlternative, kMemLabelShader);
    for (const PassNode* passNode : node.passes) {
        if (passNode->kind == kPassNodeRender) {
            ShaderPassState* pass = ShaderPassState::buildRenderPass(
                *static_cast<const RenderPassNode*>(passNode), &messages, &alternative->stateProperties);
            alternative->passes.pushBack(pass);
            ++alternative->drawablePassCount;
        } else if (passNode->kind == kPassNodeCapture) {
            alternative->passes.pushBack(
                ShaderPassState::buildCapturePass(*static_cast<const CapturePassNode*>(passNode)));
            ++alternative->drawablePassCount;
        } else if (!buildResolvePassReference(*static_cast<const PassReferenceNode*>(passNode), *alternative,
                                              referencedShaders, resolveFromList, messages)) {
            VIREO_DELETE(alternative, kMemLabelShader);
            return nullptr;
        }
    }
    alternative->tags = node.tags;
    alternative->lod = node.lod;
    return alternative;
}

// The fallback's alternatives go behind the shader's own, so at equal suitability the shader's own
// win. They are copied because isSupported removes passes from the list, which must not alter the
// fallback shader. A fallback that is not found is logged and the build goes on.
void buildImportFallback(ParsedShader& parsed, DynamicArray<int32_t>& referencedShaders,
                         bool resolveFromList) {
    ParsedShader* fallback =
        findParsedShaderForReference(parsed.fallbackName.c_str(), referencedShaders, resolveFromList);
    if (fallback == nullptr) {
        logPrintf("Shader '%s': its fallback shader '%s' was not found\n", currentShaderName().c_str(),
                  parsed.fallbackName.c_str());
        return;
    }
    for (const ShaderAlternative* source : fallback->alternatives) {
        ShaderAlternative* copy = VIREO_NEW(ShaderAlternative, kMemLabelShader);
        copy->copyFrom(*source);
        parsed.alternatives.pushBack(copy);
    }
}

void buildFinish(ParsedShader& parsed, DynamicArray<int32_t>& referencedShaders, bool resolveFromList) {
    // The lookup only serves the log here; a missing dependency does not stop the build.
    for (const auto& dependency : parsed.dependencies) {
        if (findParsedShaderForReference(dependency.second.c_str(), referencedShaders, resolveFromList) ==
            nullptr) {
            logPrintf("Shader '%s': its dependency '%s' names the shader '%s', which was not found\n",
                      currentShaderName().c_str(), dependency.first.c_str(), dependency.second.c_str());
        }
    }
    // Going backwards keeps the remaining indices valid while entries are erased. Unsupported
    // alternatives leave before the masks and state properties are gathered, so they contribute
    // nothing to them.
    for (size_t i = parsed.alternatives.size(); i-- > 0;) {
        if (!parsed.alternatives[i]->isSupported(*parsed.defaultSheet)) {
            VIREO_DELETE(parsed.alternatives[i], kMemLabelShader);
            parsed.alternatives.erase(i);
        }
    }
    for (ShaderAlternative* alternative : parsed.alternatives) {
        alternative->computeChannelMask(*parsed.defaultSheet);
        for (ShaderPassState* pass : alternative->passes) {
            pass->collectStateProperties(parsed.defaultSheet, parsed.stateProperties);
        }
    }
}

} // namespace

// Returns a new shader that the caller owns, or null when no alternative is left. Imported
// fallback alternatives count as well, so a shader whose own alternatives all fail can still be
// built.
ParsedShader* buildParsedShader(const ShaderSyntaxTree& tree, DynamicArray<int32_t>& referencedShaders,
                                bool resolveFromList, CompileMessageSet& messages, Shader* shader) {
    (void)shader;
    // Without resolveFromList the list is started afresh; with it, the entries the caller passed
    // in are kept for the resolver.
    if (!resolveFromList) {
        referencedShaders.clear();
    }
    ParsedShader* parsed = VIREO_NEW(ParsedShader, kMemLabelShader);
    if (!tree.fallbackName.empty()) {
        if (tree.fallbackName.view() != tree.name.view()) {
            parsed->fallbackName = tree.fallbackName;
        } else {
            String message;
            formatString(message, "The shader '%s' names itself as its fallback; the fallback is ignored",
                         tree.name.c_str());
            addCompileMessage(messages, message.c_str(), 0, true, false);
        }
    }
    parsed->name = tree.secondName;
    parsed->dependencies = tree.dependencies;
    parsed->defaultSheet = buildDefaultPropertySheet(tree);
    for (const AlternativeNode* node : tree.alternatives) {
        if (ShaderAlternative* alternative =
                buildAlternative(*node, referencedShaders, resolveFromList, messages)) {
            parsed->alternatives.pushBack(alternative);
        }
    }
    // The import must come before buildFinish, so that the copied alternatives are also checked
    // against this device and this shader's default sheet.
    if (!parsed->fallbackName.empty()) {
        buildImportFallback(*parsed, referencedShaders, resolveFromList);
    }
    buildFinish(*parsed, referencedShaders, resolveFromList);
    if (parsed->alternatives.empty()) {
        // A shader that disabled its fallback returns null without this message.
        if (tree.fallbackDisabled == 0) {
            addCompileMessage(messages, kNoAlternativeLeftText, -1, true, false);
        }
        VIREO_DELETE(parsed, kMemLabelShader);
        return nullptr;
    }
    parsed->selectActiveAlternative();
    return parsed;
}

} // namespace vireo

namespace vireo {

namespace {

ParsedShader* g_defaultParsedShader = nullptr;

// A function-local static is built on first use, so the queue is ready even when called during the
// start-up of another source file.
DynamicArray<ParsedShader*>& fallbackQueue() {
    static DynamicArray<ParsedShader*> queue(kMemLabelShaderArrays);
    return queue;
}

} // namespace

void setDefaultParsedShader(ParsedShader* parsed) {
    // Only the pointer is stored and no reference is taken, so it must be replaced before the
    // shader is destroyed.
    g_defaultParsedShader = parsed;
}

ParsedShader* getDefaultParsedShader() {
    return g_defaultParsedShader;
}

// The returned pass carries no added reference. Null means there is no default shader, it has no
// alternatives, or its active one has no passes.
ShaderPassState* getDefaultShaderFirstPass() {
    ParsedShader* parsed = g_defaultParsedShader;
    if (parsed == nullptr || parsed->alternatives.empty()) {
        return nullptr;
    }
    const ShaderAlternative* active = parsed->alternatives[static_cast<size_t>(parsed->activeAlternative)];
    return active->passes.empty() ? nullptr : active->passes[0];
}

// Null, the default shader itself and a shader already waiting are ignored, so each shader is
// queued at most once.
void queueShaderForDefaultFallback(ParsedShader* shader) {
    if (shader == nullptr || shader == g_defaultParsedShader) {
        return;
    }
    DynamicArray<ParsedShader*>& queue = fallbackQueue();
    for (ParsedShader* queued : queue) {
        if (queued == shader) {
            return;
        }
    }
    queue.pushBack(shader);
}

// The queue holds plain pointers and ~ParsedShader does not touch it, so a waiting shader has to
// be removed here before it is destroyed. An unknown shader changes nothing.
void forgetShaderQueuedForDefaultFallback(const ParsedShader* shader) {
    DynamicArray<ParsedShader*>& queue = fallbackQueue();
    for (size_t i = queue.size(); i > 0; --i) {
        if (queue[i - 1] == shader) {
            queue.erase(i - 1);
        }
    }
}

// The swap hands the whole queue to the caller and leaves an empty one behind. Shaders queued
// while the caller works through the result wait for the next call.
DynamicArray<ParsedShader*> takeShadersQueuedForDefaultFallback() {
    DynamicArray<ParsedShader*> taken(kMemLabelShaderArrays);
    taken.swap(fallbackQueue());
    return taken;
}

} // namespace vireo
