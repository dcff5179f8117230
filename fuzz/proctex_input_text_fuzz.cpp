// libFuzzer entry point for the text form of a procedural material's inputs: the input is applied with
// setInputsFromText to a material with an input of every value type (the image input, the skipped input
// and the first relink input among them). Whatever the text, the image, skipped and relink inputs keep
// their values, every value stays finite, a text without the header token changes nothing, and the text
// the material then writes, applied again, changes no value. The seeds are texts the writer produced and a
// few hand-made lines.
#include "FuzzSupport.h"

#include "proctex/engine/InputText.h"
#include "proctex/engine/ProceduralMaterial.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace vireo {
namespace {

struct InputTextFuzzInput {
    const char* name;
    int32_t valueType;
};

const InputTextFuzzInput kInputTextFuzzInputs[] = {
    {"Float", 0},
    {"Float2", 1},
    {"Float3", 2},
    {"Float4", 3},
    {"Int", 4},
    {"Image", 5},
    {"Other6", 6},
    {"Other7", 7},
    {"Int2", 8},
    {"Int3", 9},
    {"Int4", 10},
    {kInputTextSkippedInput, 4},
    {kProceduralRelinkInputSize, 8},
};

void inputTextFuzzFill(ProceduralMaterial& material) {
    float seed = 0.5f;
    for (const InputTextFuzzInput& row : kInputTextFuzzInputs) {
        ProceduralInputDesc input;
        input.name = row.name;
        input.valueType = row.valueType;
        input.kind = row.valueType == 5 ? kProceduralInputKindImage : kProceduralInputKindDefault;
        for (float& component : input.value) {
            component = proceduralInputIsInteger(row.valueType) ? std::floor(seed * 10.0f) : seed;
            seed = seed * 1.7f - 0.3f;
        }
        material.inputs.pushBack(input);
    }
}

std::vector<float> inputTextFuzzValues(const ProceduralMaterial& material) {
    std::vector<float> out;
    for (const ProceduralInputDesc& input : material.inputs) {
        out.insert(out.end(), input.value, input.value + 4);
    }
    return out;
}

bool inputTextFuzzKeeps(const ProceduralInputDesc& input) {
    return input.valueType == 5 || proceduralInputComponentCount(input.valueType) < 1 ||
           input.name.view() == kInputTextSkippedInput || input.name.view() == kProceduralRelinkInputSize;
}

void inputTextFuzzWriteSeeds(FuzzSeeds& seeds) {
    ProceduralMaterial material(kMemLabelRuntimeAssets, kCreateRegistered);
    inputTextFuzzFill(material);
    const String text = ProceduralMaterial::getInputsAsText(material);
    seeds.add("written", text.data(), text.size());
    const std::string lines = std::string(kInputTextHeader) +
                              " <input-value input-name=\"Float3\" uid=\"1\" type=\"2\" value=\"1,2\"/>\n" +
                              " <input-value input-name=\"Int2\" uid=\"1\" type=\"8\" value=\"-4,1e9\"/>\n" +
                              " <input-value input-name=\"Image\" uid=\"1\" type=\"5\" value=\"\"/>\n" +
                              kInputTextClosing +
                              " <input-value input-name=\"Float\" uid=\"1\" type=\"0\" value=\"2\"/>\n";
    seeds.add("lines", lines.data(), lines.size());
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::inputTextFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size > (1u << 16)) {
        return 0;
    }
    ProceduralMaterial material(kMemLabelRuntimeAssets, kCreateRegistered);
    inputTextFuzzFill(material);
    const std::vector<float> before = inputTextFuzzValues(material);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool applied = ProceduralMaterial::setInputsFromText(material, text);
    const std::vector<float> after = inputTextFuzzValues(material);
    if (!applied && after != before) {
        std::abort();
    }
    for (size_t k = 0; k < material.inputs.size(); ++k) {
        for (size_t i = 0; i < 4; ++i) {
            const float value = after[k * 4 + i];
            if (!std::isfinite(value) ||
                (inputTextFuzzKeeps(material.inputs[k]) && value != before[k * 4 + i])) {
                std::abort();
            }
        }
    }
    const String written = ProceduralMaterial::getInputsAsText(material);
    if (!ProceduralMaterial::setInputsFromText(material, written.view())) {
        std::abort();
    }
    // Integer inputs set from fractions are written truncated: compare after one more round.
    const std::vector<float> settled = inputTextFuzzValues(material);
    const String again = ProceduralMaterial::getInputsAsText(material);
    ProceduralMaterial::setInputsFromText(material, again.view());
    if (inputTextFuzzValues(material) != settled) {
        std::abort();
    }
    return 0;
}
