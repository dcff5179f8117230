// One generation of a material over a double of the texture runtime, run by the service's worker step as
// the current job: the inputs sent in the value pass (floats as they are, integers truncated, image inputs
// by their record's descriptor, a missing record reported and skipped) and touched in the touch pass with
// their flags cleared; the outputs requested (never-uploaded textures always, every output with the
// keep-readable flag, cached outputs never) and delivered through the output-ready callback into the job;
// a generation with nothing to do dropping its job; the relink inputs skipped; broken materials and
// outputs taken from the cache; a stored value that is not a finite number is not sent but reported with
// the material's and the input's names.
#include "core/memory/MemoryManager.h"
#include "proctex/engine/GenerationPass.h"
#include "proctex/engine/ProceduralMaterial.h"
#include "proctex/engine/ProceduralTextureService.h"
#include "proctex/runtime/TexgenApi.h"

#include "support/ProceduralRuntimeDouble.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>

#include <cstring>
#include <memory>
#include <vector>

namespace vireo {

namespace {

ProceduralTextureAsset* runTestTexture(uint32_t key) {
    return reinterpret_cast<ProceduralTextureAsset*>(static_cast<uintptr_t>(key) * 64);
}

} // namespace

struct RunTestInput {
    int32_t valueType = 0;
    int32_t runtimeIndex = 0;
    float value[4] = {};
    uint32_t flags = 0;
    ProceduralOutputKeySet affected;
    bool relinkInput = false;
    const char* name = "";
};

struct RunTestOutput {
    uint32_t key = 0;
    uint32_t uploadedWidth = 0;
};

// A material whose inputs, outputs, image records and cache answer are set by the test.
class RunTestMaterial : public ProceduralPassMaterial {
public:
    uint32_t getProceduralFlags() const override { return flags; }
    void setProceduralFlags(uint32_t bits) override { flags |= bits; }
    void clearProceduralFlags(uint32_t bits) override { flags &= ~bits; }
    int32_t getLoadEpoch() const override { return 0; }
    int32_t getLoadingBehaviour() const override { return 1; }
    int32_t getMaterialInstanceId() const override { return 91; }
    TexgenPackage* getPackageHandle() const override { return package; }
    const void* getPackageAsset() const override { return nullptr; }
    int32_t getPassIndex() const override { return passIndex; }
    void setPassIndex(int32_t index) override { passIndex = index; }
    int32_t getTargetQuality() const override { return 4; }
    void applyInputValue(const String&, const ProceduralInputValue&) override {}
    bool runGeneration(ProceduralOutputImageMap& images) override {
        kept = runProceduralGeneration(*this, images);
        generated = images;
        return kept;
    }
    void updateAnimation(float) override {}
    void uploadOutput(ProceduralTextureAsset*, const ProceduralOutputImage&) override {}

    size_t getPassInputCount() const override { return inputs.size(); }
    const char* getMaterialName() const override { return "run test material"; }
    ProceduralPassInputView getPassInput(size_t index) override {
        RunTestInput& input = inputs[index];
        ProceduralPassInputView view;
        view.name = input.name;
        view.valueType = input.valueType;
        view.runtimeIndex = input.runtimeIndex;
        view.value = input.value;
        view.flags = &input.flags;
        view.affectedOutputs = &input.affected;
        view.relinkInput = input.relinkInput;
        return view;
    }
    size_t getPassOutputCount() const override { return outputs.size(); }
    ProceduralPassOutputView getPassOutput(size_t index) const override {
        return ProceduralPassOutputView{runTestTexture(outputs[index].key), outputs[index].key,
                                        outputs[index].key, outputs[index].uploadedWidth};
    }
    size_t getImageInputRecordCount() const override { return imageRecords; }
    ProceduralImageInput& getImageInputRecord(size_t k) override { return records[k]; }
    // A readable source fills row r of the image with bytes r + 1.
    int32_t readImageInputSource(const ProceduralImageInput&, ImageView& image) override {
        if (sourceResult == kProceduralSourceRead) {
            for (int32_t row = 0; row < image.height; ++row) {
                std::memset(image.data + static_cast<size_t>(row) * image.pitch, row + 1, image.pitch);
            }
        }
        return sourceResult;
    }
    ~RunTestMaterial() override {
        releaseProceduralImageInputs(*this);
        for (ProceduralImageInput& record : records) {
            VIREO_FREE(kMemLabelProceduralTexture, record.wideBuffer);
        }
    }
    bool loadOutputsFromCache(ProceduralOutputKeySet& cached) override {
        cached.insert(cachedKeys.begin(), cachedKeys.end());
        return allFromCache;
    }
    void storeOutputsInCache(ProceduralOutputImageMap&, const ProceduralOutputKeySet&) override { ++stores; }

    uint32_t flags = 0;
    TexgenPackage* package = nullptr;
    int32_t passIndex = 3;
    std::vector<RunTestInput> inputs;
    std::vector<RunTestOutput> outputs;
    size_t imageRecords = 0;
    ProceduralImageInput records[4];
    int32_t sourceResult = kProceduralSourceRead;
    std::vector<uint32_t> cachedKeys;
    bool allFromCache = false;
    int stores = 0;
    bool kept = false;
    ProceduralOutputImageMap generated;
};

class GenerationRunTest : public testing::Test {
protected:
    GenerationRunTest() {
        createProceduralTextureService();
        service = getProceduralTextureService();
        material.package = runtime.addPackage({11, 12, 13});
        material.outputs = {{11, 64}, {12, 64}, {13, 64}};
    }
    ~GenerationRunTest() override {
        service->forgetMaterial(&material);
        destroyProceduralTextureService();
    }

    // Runs one job of the material as the worker does (the worker itself is never woken here: no update
    // runs) and returns the calls the generation made.
    std::vector<ProceduralRuntimeCall> generate() {
        service->queueGeneration(&material);
        runtime.clearCalls();
        service->runNextJob();
        std::vector<ProceduralRuntimeCall> made;
        for (const ProceduralRuntimeCall& call : runtime.calls()) {
            // The pass settings' own submissions are the pass settings' subject.
            if (call.name != "applySettings" && !(call.name == "run" && made.empty())) {
                made.push_back(call);
            }
        }
        return made;
    }

    std::vector<ProceduralRuntimeCall> callsNamed(const std::vector<ProceduralRuntimeCall>& calls,
                                                  const char* name) {
        std::vector<ProceduralRuntimeCall> named;
        for (const ProceduralRuntimeCall& call : calls) {
            if (call.name == name) {
                named.push_back(call);
            }
        }
        return named;
    }

    std::vector<uint32_t> generatedKeys() {
        std::vector<uint32_t> keys;
        for (const auto& [texture, image] : material.generated) {
            keys.push_back(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(texture) / 64));
            EXPECT_NE(image.data, nullptr);
            if (image.data != nullptr) {
                EXPECT_EQ(static_cast<const uint8_t*>(image.data)[0],
                          ProceduralRuntimeDouble::imageByte(keys.back()));
            }
        }
        return keys;
    }

    ProceduralRuntimeDouble runtime;
    ProceduralTextureService* service = nullptr;
    RunTestMaterial material;
};

// Which outputs are rendered: the never-uploaded ones, those an input change affects, every one with the
// keep-readable flag, never a cached one; with nothing to render the batch is ended and the job dropped.
TEST_F(GenerationRunTest, TheRenderedOutputsAreTheUnuploadedTheAffectedOrAllMinusTheCached) {
    struct Case {
        const char* what;
        uint32_t notUploaded; // key of an output without an image, or 0
        uint32_t affected;    // key an input change affects, or 0
        bool keepReadable;
        std::vector<uint32_t> cachedKeys;
        std::vector<uint32_t> rendered;
    };
    const Case cases[] = {
        {"nothing to do", 0, 0, false, {}, {}},
        {"never uploaded", 12, 0, false, {}, {12}},
        {"input change", 0, 13, false, {}, {13}},
        {"keep readable", 0, 0, true, {}, {11, 12, 13}},
        {"keep readable with one cached", 0, 0, true, {12}, {11, 13}},
        {"never uploaded but cached", 12, 0, false, {12}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        material.flags = c.keepReadable ? kProceduralFlagKeepReadable : 0;
        material.cachedKeys = c.cachedKeys;
        for (RunTestOutput& output : material.outputs) {
            output.uploadedWidth = output.key == c.notUploaded ? 0 : 64;
        }
        material.inputs.clear();
        if (c.affected != 0) {
            RunTestInput input;
            input.flags = kProceduralInputFlagChanged;
            input.affected.insert(c.affected);
            material.inputs.push_back(input);
        }
        const std::vector<ProceduralRuntimeCall> calls = generate();
        const std::vector<ProceduralRuntimeCall> renders = callsNamed(calls, "queueRender");
        EXPECT_EQ(material.kept, !c.rendered.empty() || c.keepReadable);
        EXPECT_EQ(callsNamed(calls, "cancelRenders").size(), 1u);
        if (c.rendered.empty()) {
            EXPECT_TRUE(renders.empty());
            EXPECT_TRUE(callsNamed(calls, "run").empty());
            EXPECT_EQ(service->getFinishedJobCount(), 0);
        } else {
            // The value pass's request by uid, then the touch pass's marker request of the same list.
            ASSERT_EQ(renders.size(), 2u);
            EXPECT_EQ(renders[0].first, kTexgenRenderById);
            EXPECT_EQ(renders[1].first, kTexgenRenderById | kTexgenRenderMarker);
            EXPECT_EQ(renders[0].second, c.rendered.size());
            EXPECT_EQ(callsNamed(calls, "run").size(), 1u);
            std::vector<uint32_t> keys = generatedKeys();
            EXPECT_EQ(keys, c.rendered);
            EXPECT_EQ(service->getFinishedJobCount(), 1);
            service->forgetMaterial(&material); // frees the finished job without waking the worker
        }
    }
}

// The value pass sends float values as they are, integer values truncated toward zero and image inputs by
// their record's descriptor; an image input without a record is reported and the inputs after it are
// still sent; the touch pass touches each changed input unless it asks for no touch, and clears the
// changed and resend flags; relink inputs are skipped while the relink flag is set.
TEST_F(GenerationRunTest, InputsAreSentByTypeAndTouchedWithTheirFlagsCleared) {
    material.imageRecords = 1;
    auto input = [](int32_t type, int32_t index, uint32_t flags, std::initializer_list<float> value) {
        RunTestInput made;
        made.valueType = type;
        made.runtimeIndex = index;
        made.flags = flags;
        std::copy(value.begin(), value.end(), made.value);
        made.affected.insert(11);
        return made;
    };
    material.inputs = {
        input(2, 0, kProceduralInputFlagChanged, {1.5f, -2.25f, 3.0f}),
        input(9, 1, kProceduralInputFlagResend, {1.9f, -1.9f, 3.5f}),
        input(5, 2, kProceduralInputFlagChanged | kProceduralInputFlagNoTouch, {}),
        input(5, 3, kProceduralInputFlagChanged, {}), // image input 1: no record
        input(0, 4, kProceduralInputFlagChanged, {7.0f}),
        input(0, 5, kProceduralInputFlagScriptMarked, {8.0f}),
        input(0, 6, 0, {9.0f}),
    };
    ReportCapture reports;
    const std::vector<ProceduralRuntimeCall> calls = generate();
    EXPECT_EQ(reports.count(), 1u);
    std::vector<ProceduralRuntimeCall> values;
    std::vector<uint32_t> touched;
    for (const ProceduralRuntimeCall& call : callsNamed(calls, "setInput")) {
        if (call.first == kTexgenInputNoValue) {
            touched.push_back(call.second);
        } else {
            values.push_back(call);
        }
    }
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0].second, 0u);
    float floats[4];
    std::memcpy(floats, values[0].words, sizeof(floats));
    EXPECT_EQ(floats[0], 1.5f);
    EXPECT_EQ(floats[1], -2.25f);
    EXPECT_EQ(values[1].second, 1u);
    int32_t ints[4];
    std::memcpy(ints, values[1].words, sizeof(ints));
    EXPECT_EQ(ints[0], 1);
    EXPECT_EQ(ints[1], -1);
    EXPECT_EQ(ints[2], 3);
    EXPECT_EQ(values[2].second, 2u);
    EXPECT_EQ(values[2].type, static_cast<uint32_t>(kProceduralValueTypeImage));
    EXPECT_FALSE(values[2].hasWords);
    EXPECT_EQ(values[3].second, 4u);
    // Touches: the changed and the script-marked inputs, not the no-touch image nor the unchanged one.
    const std::vector<uint32_t> expectedTouches = {0, 3, 4, 5};
    EXPECT_EQ(touched, expectedTouches);
    for (const RunTestInput& sent : material.inputs) {
        EXPECT_EQ(sent.flags & (kProceduralInputFlagChanged | kProceduralInputFlagResend), 0u);
    }
    EXPECT_EQ(material.inputs[5].flags, kProceduralInputFlagScriptMarked);
    service->forgetMaterial(&material); // frees the finished job without waking the worker

    material.flags = kProceduralFlagRelinkInputs;
    material.inputs = {input(0, 0, kProceduralInputFlagChanged, {1.0f}),
                       input(0, 1, kProceduralInputFlagChanged, {2.0f})};
    material.inputs[0].relinkInput = true;
    const std::vector<ProceduralRuntimeCall> relinked = generate();
    const std::vector<ProceduralRuntimeCall> sent = callsNamed(relinked, "setInput");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].second, 1u);
    EXPECT_EQ(sent[1].second, 1u);
    EXPECT_EQ(material.inputs[0].flags, kProceduralInputFlagChanged);
    service->forgetMaterial(&material); // frees the finished job without waking the worker
}

TEST_F(GenerationRunTest, AValueThatIsNotAFiniteNumberIsNotSentAndIsReportedByName) {
    const float notFinite[] = {std::nanf(""), INFINITY, -INFINITY};
    for (float bad : notFinite) {
        SCOPED_TRACE(bad);
        RunTestInput vector;
        vector.valueType = 2; // three floats
        vector.runtimeIndex = 0;
        vector.flags = kProceduralInputFlagChanged;
        vector.value[0] = 0.5f;
        vector.value[2] = bad;
        vector.name = "tint";
        RunTestInput whole;
        whole.valueType = 9; // an integer vector, truncated when sent
        whole.runtimeIndex = 1;
        whole.flags = kProceduralInputFlagChanged;
        whole.value[1] = bad;
        whole.name = "count";
        RunTestInput fine;
        fine.valueType = 0;
        fine.runtimeIndex = 2;
        fine.flags = kProceduralInputFlagChanged;
        fine.value[0] = 0.25f;
        material.inputs = {vector, whole, fine};
        ReportCapture reports;
        const std::vector<ProceduralRuntimeCall> calls = generate();
        std::vector<uint32_t> sent;
        for (const ProceduralRuntimeCall& call : callsNamed(calls, "setInput")) {
            if (call.first != kTexgenInputNoValue) {
                sent.push_back(call.second);
            }
        }
        EXPECT_EQ(sent, std::vector<uint32_t>{2u});
        ASSERT_EQ(reports.count(), 2u);
        EXPECT_TRUE(
            reports.contains("\"run test material\": the value given to input \"tint\" is not a finite"));
        EXPECT_TRUE(
            reports.contains("\"run test material\": the value given to input \"count\" is not a finite"));
        service->forgetMaterial(&material);
    }
}

TEST_F(GenerationRunTest, ABrokenMaterialOrOneWhoseOutputsCameFromTheCacheKeepsItsJobWithoutRendering) {
    material.flags = kProceduralFlagBroken;
    material.outputs[0].uploadedWidth = 0;
    // A broken material is not queued by the service: the generation itself is asked here.
    ProceduralOutputImageMap images;
    runtime.clearCalls();
    EXPECT_TRUE(runProceduralGeneration(material, images));
    EXPECT_TRUE(runtime.calls().empty());

    material.flags = 0;
    material.allFromCache = true;
    RunTestInput input;
    input.flags = kProceduralInputFlagResend | kProceduralInputFlagChanged;
    material.inputs = {input};
    const std::vector<ProceduralRuntimeCall> calls = generate();
    EXPECT_TRUE(material.kept);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(material.inputs[0].flags, kProceduralInputFlagChanged);
    EXPECT_EQ(material.stores, 0);
    EXPECT_EQ(service->getFinishedJobCount(), 1);
    service->forgetMaterial(&material); // frees the finished job without waking the worker
}

// The image input the runtime asks for is shaped to the request, filled from its source flipped to the
// runtime's row order (opaque red when the source cannot be read, transparent black without one) and, for
// the 16-bit formats, widened into a buffer of its own; a size whose widened bytes wrap in 32 bits
// (0x10000 x 0x10000 x 4 x 2) is refused with a report, as are unknown formats and inputs without a record.
TEST_F(GenerationRunTest, ImageInputsAreShapedFilledAndWidenedAsTheRuntimeAsks) {
    material.imageRecords = 1;
    RunTestInput value;
    value.valueType = 0;
    value.runtimeIndex = 0;
    RunTestInput image;
    image.valueType = kProceduralValueTypeImage;
    image.runtimeIndex = 1;
    material.inputs = {value, image};
    struct Case {
        uint8_t format;
        uint32_t width;
        uint32_t height;
        bool hasSource;
        int32_t sourceResult;
        int32_t channels; // bytes per pixel of the filled image
        bool wide;
        size_t reports;
        int expectedRowByte; // -1: the flipped rows of the source; else every colour byte
        int expectedAlpha;   // the alpha byte (RGBA only), or -1
    };
    const Case cases[] = {
        {0, 2, 3, true, kProceduralSourceRead, 4, false, 0, -1, -1},
        {16, 3, 2, true, kProceduralSourceRead, 4, true, 0, -1, -1},
        {24, 2, 2, true, kProceduralSourceUnreadableWithPixels, 3, true, 2, 255, -1},
        {0, 2, 2, true, kProceduralSourceUnreadableWithoutPixels, 4, false, 2, 255, 255},
        {8, 4, 1, false, kProceduralSourceRead, 3, false, 0, 0, -1},
        {0, 2, 2, false, kProceduralSourceRead, 4, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.format) << " " << c.width << " x " << c.height);
        ProceduralImageInput& record = material.records[0];
        record.source = c.hasSource ? &material : nullptr;
        material.sourceResult = c.sourceResult;
        ProceduralImageDescriptor request;
        request.requestedWidth = c.width;
        request.requestedHeight = c.height;
        request.requestedFormat = c.format;
        request.requestedMipCount = 1;
        ReportCapture reports;
        supplyProceduralImageInput(material, 1, request);
        EXPECT_EQ(reports.count(), c.reports);
        ASSERT_NE(record.image, nullptr);
        const ProceduralImageDescriptor& d = record.descriptor;
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.height, c.height);
        EXPECT_EQ(d.format, c.format);
        EXPECT_EQ(d.zero, 0);
        EXPECT_EQ(d.data,
                  c.wide ? static_cast<void*>(record.wideBuffer) : static_cast<void*>(record.image->data));
        // The bytes the runtime reads: the image itself, or its widened copy.
        for (uint32_t row = 0; row < c.height; ++row) {
            for (uint32_t x = 0; x < c.width * c.channels; ++x) {
                const uint32_t channel = x % c.channels;
                int expected = c.expectedRowByte >= 0 ? c.expectedRowByte : static_cast<int>(c.height - row);
                if (c.expectedRowByte >= 0 && channel > 0) {
                    expected = channel == 3 ? c.expectedAlpha : 0;
                }
                if (c.expectedRowByte == 0) {
                    expected = 0;
                }
                const size_t index = static_cast<size_t>(row) * c.width * c.channels + x;
                if (c.wide) {
                    EXPECT_EQ(record.wideBuffer[index], expected * 257) << row << " " << x;
                } else {
                    EXPECT_EQ(record.image->data[static_cast<size_t>(row) * record.image->pitch + x],
                              expected)
                        << row << " " << x;
                }
            }
        }
    }

    // The same shape again keeps the image; releasing frees it and keeps the wide buffer.
    ProceduralImageDescriptor same = material.records[0].descriptor;
    ImageView* kept = material.records[0].image;
    supplyProceduralImageInput(material, 1, same);
    EXPECT_EQ(material.records[0].image, kept);
    releaseProceduralImageInputs(material);
    EXPECT_EQ(material.records[0].image, nullptr);

    struct Refusal {
        uint32_t runtimeIndex;
        uint8_t format;
        uint32_t width;
        uint32_t height;
    };
    const Refusal refusals[] = {
        {1, 16, 0x10000, 0x10000}, // past the 16-bit record; its widened bytes wrap to 0 in 32 bits
        {1, 24, 0xFFFF, 0xFFFF},   // more pixels than an image holds
        {1, 5, 4, 4},              // unknown format
        {0, 0, 4, 4},              // not an image input
        {7, 0, 4, 4},              // no such input
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(testing::Message() << r.runtimeIndex << " " << int(r.format) << " " << r.width);
        ProceduralImageDescriptor request;
        request.requestedWidth = r.width;
        request.requestedHeight = r.height;
        request.requestedFormat = r.format;
        ReportCapture reports;
        supplyProceduralImageInput(material, r.runtimeIndex, request);
        EXPECT_EQ(reports.count(), 1u);
    }
    material.imageRecords = 0;
    ProceduralImageDescriptor request;
    request.requestedWidth = 2;
    request.requestedHeight = 2;
    ReportCapture reports;
    supplyProceduralImageInput(material, 1, request);
    EXPECT_EQ(reports.count(), 1u);
}

} // namespace vireo
