// The text form of a procedural material's inputs: a text written for a material and read back changes no
// value; a text applied to another material sets its float inputs exactly and its integer inputs to whole
// values, never its image input, the skipped input or the first relink input; malformed lines (type
// disagreeing, a float 3 with two values, no or unknown name, numbers that do not read, an open quote) are
// ignored one by one while the good lines apply; lines after the closing token are not read; a text
// without the header token is refused; the line and attribute readers; output textures found by name.
#include "proctex/engine/InputText.h"

#include "proctex/engine/ProceduralMaterial.h"
#include "proctex/engine/ProceduralTextureAsset.h"
#include "support/EntityTestWorld.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vireo {

namespace {

// Both classes are needed: each test here that touches a world object makes a material, and the
// output texture test makes texture assets too. The fixture hands this function to
// startEntityTestWorld.
void inputTextRegisterClasses() {
    registerProceduralMaterialClass();
    registerProceduralTextureAssetClass();
}

// One row of the input table below: the name, the numeric value type and four components, with 0
// in those the type doesn't use. The rows' order matters, because tests reach into it by position:
// index 0 is "Float" and index 4 is "Int".
struct InputTextInputSpec {
    const char* name;
    int32_t valueType;
    float value[4];
};

// One input of every value type, the image input, and the two names a text never sets.
const InputTextInputSpec kInputTextInputs[] = {
    {"Float", 0, {0.1f, 0, 0, 0}},
    {"Float2", 1, {-2.5f, 1e-7f, 0, 0}},
    {"Float3", 2, {3.0f, 4.0f, 1234567.875f, 0}},
    {"Float4", 3, {0.3333333f, -0.0f, 1e30f, -7.25f}},
    {"Int", 4, {42, 0, 0, 0}},
    {"Image", 5, {0, 0, 0, 0}},
    {"Other6", 6, {0, 0, 0, 0}},
    {"Other7", 7, {0, 0, 0, 0}},
    {"Int2", 8, {-3, 9, 0, 0}},
    {"Int3", 9, {1, 2, 3, 0}},
    {"Int4", 10, {100000, -100000, 7, 8}},
    {kInputTextSkippedInput, 4, {2, 0, 0, 0}},
    {kProceduralRelinkInputSize, 8, {9, 9, 0, 0}},
};

} // namespace

// Each test runs in an entity world of its own, started before the body and stopped after it, so
// objects are made inside the test and not in the fixture's members. The two static helpers build
// a material from the table and flatten its values for comparison.
class InputTextTest : public testing::Test {
protected:
    void SetUp() override { startEntityTestWorld(inputTextRegisterClasses, nullptr); }
    void TearDown() override { stopEntityTestWorld(nullptr); }

    // A material with the inputs above, their values scaled by scale.
    static ProceduralMaterial* makeMaterial(float scale) {
        ProceduralMaterial* material =
            ProceduralMaterial::createRuntime(kAwakeFieldsCopied, kMemLabelRuntimeAssets);
        for (const InputTextInputSpec& row : kInputTextInputs) {
            ProceduralInputDesc input;
            input.name = row.name;
            input.valueType = row.valueType;
            // The kind follows from the type, so a new image row in the table needs nothing but
            // type 5.
            input.kind = row.valueType == 5 ? kProceduralInputKindImage : kProceduralInputKindDefault;
            for (int32_t i = 0; i < 4; ++i) {
                // Components past the type's count are scaled as well. Zeros stay 0 at any scale,
                // so the image row and the "Other" rows hold the same values in every material
                // made here.
                input.value[i] = row.value[i] * scale;
            }
            // Starting from no flags means that a value-changed flag seen later was set by the
            // call under test.
            input.flags = 0;
            material->inputs.pushBack(input);
        }
        return material;
    }

    // Puts component i of input k at index k * 4 + i. All four components are kept, whatever the
    // type, so comparing two of these lists also catches a write past an input's component count.
    static std::vector<float> values(const ProceduralMaterial& material) {
        std::vector<float> out;
        for (const ProceduralInputDesc& input : material.inputs) {
            out.insert(out.end(), input.value, input.value + 4);
        }
        return out;
    }
};

TEST_F(InputTextTest, ATextReadBackByTheMaterialThatWroteItChangesNoValue) {
    ProceduralMaterial* material = makeMaterial(1.0f);
    // The comparison with this list is exact, not within a tolerance, so the text has to carry
    // enough digits to restore each float. 1234567.875 is a demanding one: it uses all 24 bits of
    // a float's significand.
    const std::vector<float> before = values(*material);
    const String text = ProceduralMaterial::getInputsAsText(*material);
    EXPECT_TRUE(ProceduralMaterial::setInputsFromText(*material, text.view()));
    EXPECT_EQ(values(*material), before);
    for (const ProceduralInputDesc& input : material->inputs) {
        // Lines that repeat the value an input already has must not mark it as changed.
        EXPECT_EQ(input.flags & kProceduralInputFlagValueChanged, 0u) << input.name.c_str();
    }
}

// The source is written at scale 1 and read into a target at scale 3, so each input the text may
// set differs from its new value beforehand: "Float2" starts at -7.5 and must end at -2.5.
TEST_F(InputTextTest, ATextAppliedToAnotherMaterialSetsItsValuesButNotTheImageOrTheSkippedInputs) {
    ProceduralMaterial* source = makeMaterial(1.0f);
    // The target's "Int" starts at 42 * 3 = 126 and must end at 41, neither 41.75 nor a rounded
    // 42.
    source->inputs[4].value[0] = 41.75f; // an integer input holding a fraction is written truncated
    const String text = ProceduralMaterial::getInputsAsText(*source);
    ProceduralMaterial* target = makeMaterial(3.0f);
    target->loadingBehaviour = kProceduralLoadLinkWhileLoadingCached;
    // Taken before the text is applied: these are the values expected wherever the text must not
    // write.
    const std::vector<float> untouched = values(*target);
    ASSERT_TRUE(ProceduralMaterial::setInputsFromText(*target, text.view()));
    for (size_t k = 0; k < target->inputs.size(); ++k) {
        const ProceduralInputDesc& input = target->inputs[k];
        SCOPED_TRACE(input.name.c_str());
        const int32_t count = proceduralInputComponentCount(input.valueType);
        // The component count check covers types that have no components. The two names are tested
        // apart because their types, 4 and 8, are ones a text can otherwise set.
        const bool skipped = input.valueType == 5 || count < 1 ||
                             input.name.view() == kInputTextSkippedInput ||
                             input.name.view() == kProceduralRelinkInputSize;
        for (int32_t i = 0; i < 4; ++i) {
            // Components beyond the type's count keep the target's own value even when the input
            // itself is set.
            float expected = untouched[k * 4 + i];
            if (!skipped && i < count) {
                const float written = source->inputs[k].value[i];
                // The cast to int32_t drops the fraction toward zero, matching what the writer
                // does with an integer input.
                expected = proceduralInputIsInteger(input.valueType)
                               ? static_cast<float>(static_cast<int32_t>(written))
                               : written;
            }
            EXPECT_EQ(input.value[i], expected) << i;
        }
        // An equality of two conditions, so it fails both for a set input left unmarked and for a
        // skipped input that was marked. For the image row this flag is the telling check, since
        // its values are 0 in both materials.
        EXPECT_EQ((input.flags & kProceduralInputFlagValueChanged) != 0, !skipped);
    }
    EXPECT_NE(target->flags & kProceduralMaterialInputChanged, 0u);
}

TEST_F(InputTextTest, MalformedLinesAreIgnoredOneByOneWhileTheOthersApply) {
    struct Case {
        const char* what;
        const char* line;
    };
    // Most of these lines aim at "Float3", which holds 3, 4 and 1234567.875, so applying even one
    // component of "1,2,3" would show. Keep the numbers in a new line different from the table's.
    const Case cases[] = {
        {"type disagreeing", " <input-value input-name=\"Float3\" uid=\"0\" type=\"3\" value=\"1,2,3\"/>"},
        {"a float 3 with two values",
         " <input-value input-name=\"Float3\" uid=\"0\" type=\"2\" value=\"1,2\"/>"},
        {"a float 3 with four values",
         " <input-value input-name=\"Float3\" uid=\"0\" type=\"2\" value=\"1,2,3,4\"/>"},
        {"no name", " <input-value uid=\"0\" type=\"2\" value=\"1,2,3\"/>"},
        {"two names", " <input-value input-name=\"Float3,Float\" uid=\"0\" type=\"2\" value=\"1,2,3\"/>"},
        {"an unknown name", " <input-value input-name=\"Nothing\" uid=\"0\" type=\"2\" value=\"1,2,3\"/>"},
        {"a type that is no number",
         " <input-value input-name=\"Float3\" uid=\"0\" type=\"2x\" value=\"1,2,3\"/>"},
        {"a value that is no number",
         " <input-value input-name=\"Float3\" uid=\"0\" type=\"2\" value=\"1,two,3\"/>"},
        {"a value that is not finite",
         " <input-value input-name=\"Float3\" uid=\"0\" type=\"2\" value=\"1,nan,3\"/>"},
        {"an empty component", " <input-value input-name=\"Float3\" uid=\"0\" type=\"2\" value=\"1,,3\"/>"},
        {"an open quote", " <input-value input-name=\"Float3\" uid=\"0\" type=\"2\" value=\"1,2,3"},
        {"no equals sign", " <input-value input-name=\"Float3\" uid=\"0\" type \"2\" value=\"1,2,3\"/>"},
        {"the image type", " <input-value input-name=\"Image\" uid=\"0\" type=\"5\" value=\"1\"/>"},
        {"no input token", " <value-of input-name=\"Float3\" uid=\"0\" type=\"2\" value=\"1,2,3\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new material for each case, so a value set in one can't hide or cause a failure in the
        // next.
        ProceduralMaterial* material = makeMaterial(1.0f);
        const std::vector<float> before = values(*material);
        // The bad line stands before the good one, so the reader has to go on after rejecting it.
        // The line break added here also ends the open quote case, whose quote must not swallow
        // the line that follows.
        std::string text = std::string(kInputTextHeader) + kInputTextHeaderNote + c.line + "\n" +
                           " <input-value input-name=\"Float\" uid=\"0\" type=\"0\" value=\"5.5\"/>\n" +
                           kInputTextClosing + kInputTextClosingEnd;
        // True although a line was dropped: the result doesn't say that all lines were applied.
        EXPECT_TRUE(ProceduralMaterial::setInputsFromText(*material, text));
        std::vector<float> expected = before;
        expected[0] = 5.5f;
        EXPECT_EQ(values(*material), expected);
    }
}

// Names are compared whole: a zero byte inside one does not end it early.
TEST_F(InputTextTest, ANameHoldingAZeroByteNamesNoInput) {
    // The explicit length 7 keeps the zero byte and the "x"; built from the pointer alone, the
    // string would end at "Float". If names were cut at the zero byte, the first would set "Float"
    // to 77, and the second could pass the check for the skipped name and still match that input.
    for (const std::string& name : {std::string("Float\0x", 7), std::string(kInputTextSkippedInput) + '\0'}) {
        ProceduralMaterial* material = makeMaterial(1.0f);
        const std::vector<float> before = values(*material);
        // The type agrees with the input each name resembles, 0 for "Float" and 4 for the skipped
        // one, which leaves the name as the reason to ignore the line.
        const std::string text = std::string(kInputTextHeader) + " <input-value input-name=\"" + name +
                                 "\" uid=\"0\" type=\"" + (name[0] == 'F' ? "0" : "4") +
                                 "\" value=\"77\"/>\n" + kInputTextClosing;
        EXPECT_TRUE(ProceduralMaterial::setInputsFromText(*material, text));
        EXPECT_EQ(values(*material), before);
    }
}

TEST_F(InputTextTest, LinesAfterTheClosingTokenAreNotRead) {
    ProceduralMaterial* material = makeMaterial(1.0f);
    const std::string text = std::string(kInputTextHeader) + kInputTextClosing +
                             " <input-value input-name=\"Float\" uid=\"0\" type=\"0\" value=\"5.5\"/>\n";
    // A text with no input lines before its closing token still counts as read.
    EXPECT_TRUE(ProceduralMaterial::setInputsFromText(*material, text));
    EXPECT_EQ(material->inputs[0].value[0], 0.1f);
}

TEST_F(InputTextTest, ATextWithoutTheHeaderTokenIsRefusedAndChangesNothing) {
    ProceduralMaterial* material = makeMaterial(1.0f);
    const std::vector<float> before = values(*material);
    // One material serves all three texts and is compared once at the end, as a change made by any
    // of them would remain.
    for (const char* text :
         {"", "\n <input-value input-name=\"Float\" uid=\"0\" type=\"0\" value=\"5.5\"/>\n",
          "procedural\n <input-value input-name=\"Float\" uid=\"0\" type=\"0\" value=\"5.5\"/>\n"}) {
        EXPECT_FALSE(ProceduralMaterial::setInputsFromText(*material, text));
    }
    EXPECT_EQ(values(*material), before);
}

TEST_F(InputTextTest, LinesAndAttributesAreReadAsTheReaderDescribesThem) {
    const std::string_view text = "first\n\nthird";
    size_t cursor = 0;
    EXPECT_EQ(takeTextLine(text, cursor), "first");
    EXPECT_EQ(takeTextLine(text, cursor), "");
    EXPECT_EQ(takeTextLine(text, cursor), "third");
    // The cursor, not the returned line, tells that the text is used up: an empty line in the
    // middle and a call at the end both give "". Here it stops at 12, the length of the text.
    EXPECT_EQ(cursor, text.size());
    EXPECT_EQ(takeTextLine(text, cursor), "");

    struct Case {
        const char* line;
        const char* key;
        std::vector<std::string> expected;
    };
    // An empty value counts as one empty piece, while an attribute that is absent or badly formed
    // gives a count of 0.
    const Case cases[] = {
        {"a value=\"1,2,3\"", "value", {"1", "2", "3"}},
        {"a value=\"\"", "value", {""}},
        {"a value=\"x\" type=\"4\"", "type", {"4"}},
        // The key inside another attribute's value is passed over.
        {"input-value input-name=\"type\" type=\"8\"", "type", {"8"}},
        {"a value =\"1\"", "value", {}},
        {"a value=\"1", "value", {}},
        {"a value=1", "value", {}},
        {"a value=\"1,2,3,4,5,6\"", "value", {"1", "2", "3", "4", "5", "6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string_view found[4];
        // The count is that of the pieces in the text and can exceed the capacity passed: six
        // values give 6 with room for four. That lets a caller notice surplus values, but it must
        // limit its own loop, as the one below does.
        const size_t count = readTextAttribute(c.line, c.key, found, 4);
        // Has to be an ASSERT, since the loop indexes the expected list by this count.
        ASSERT_EQ(count, c.expected.size());
        for (size_t i = 0; i < std::min<size_t>(count, 4); ++i) {
            EXPECT_EQ(found[i], c.expected[i]);
        }
    }
}

TEST_F(InputTextTest, AnOutputTextureIsFoundByItsWholeName) {
    ProceduralMaterial* material = makeMaterial(1.0f);
    ProceduralTextureAsset* first =
        ProceduralTextureAsset::createRuntime(kAwakeFieldsCopied, kMemLabelTexture);
    first->setName("Bricks_normal");
    ProceduralTextureAsset* second =
        ProceduralTextureAsset::createRuntime(kAwakeFieldsCopied, kMemLabelTexture);
    second->setName("Bricks");
    // Has exactly the name searched for but is a material, so the search must check the type of
    // what a reference leads to.
    ProceduralMaterial* notATexture = makeMaterial(1.0f);
    notATexture->setName("Bricks");
    // The order makes the search pass each wrong candidate before the right one: an empty
    // reference, the material named "Bricks", then the texture for which "Bricks" is just a
    // prefix.
    for (int32_t id : {0, notATexture->getInstanceId(), first->getInstanceId(), second->getInstanceId()}) {
        ObjectReference reference;
        reference.instanceId = id;
        material->outputReferences.pushBack(reference);
    }
    ReportCapture reports;
    EXPECT_EQ(ProceduralMaterial::findOutputTexture(*material, "Bricks"), second);
    EXPECT_EQ(ProceduralMaterial::findOutputTexture(*material, "Bricks_normal"), first);
    // A name that is a prefix of an existing one finds nothing, and neither does an existing name
    // with a character added.
    EXPECT_EQ(ProceduralMaterial::findOutputTexture(*material, "Brick"), nullptr);
    EXPECT_EQ(ProceduralMaterial::findOutputTexture(*material, "Bricks_normal2"), nullptr);
}

} // namespace vireo
