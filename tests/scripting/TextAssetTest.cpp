// The text asset: the UTF-8 check of its script text, its stored form and its read-back in every kind,
// and its class.
#include "scripting/TextAsset.h"

#include "core/objects/ClassRegistry.h"
#include "resources/SettingsTestSupport.h"

#include "ScriptingTestRuntime.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

class TextAssetTestFixture : public testing::Test {
protected:
    // The report count is shared by the settings helpers, so it is reset to keep earlier tests out
    // of the final count.
    void SetUp() override { settingsTestResetReports(); }
};

TEST_F(TextAssetTestFixture, ScriptTextKeepsValidUtf8AndStripsInvalidTextToAscii) {
    scriptingTestRuntime();
    struct Case {
        const char* label;
        std::string source;
        bool keepInvalid;
        std::string expected;
    };
    // The literals are split because a hex escape takes every hex digit that follows: "\x7fb"
    // would be read as one escape. 0xff and 0xfe never occur in UTF-8, and 0x80 is a continuation
    // byte with no lead byte.
    const std::string invalid = std::string("a\x7f") + "b\xff\xfe" + "c~\x80";
    // Stripping removes 0x7f as well as the bytes above it, while '~' (0x7e) stays, so eight bytes
    // become "abc~". A lead byte with nothing after it also makes the text invalid, so "ok\xc3"
    // becomes "ok".
    const Case cases[] = {
        {"ascii", "plain text", false, "plain text"},
        {"non-ascii", "gr\xc3\xbc\xc3\x9f \xe2\x82\xac", false, "gr\xc3\xbc\xc3\x9f \xe2\x82\xac"},
        {"invalid kept", invalid, true, invalid},
        {"invalid stripped", invalid, false, "abc~"},
        {"truncated sequence", "ok\xc3", false, "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TextAsset asset(kMemLabelObject, kCreateRegistered);
        // The result is true even when bytes were dropped, so it does not tell a caller that the
        // text changed.
        EXPECT_TRUE(asset.setScriptText(String(c.source.data(), c.source.size()), c.keepInvalid));
        EXPECT_EQ(std::string(asset.getText().c_str(), asset.getText().size()), c.expected);
    }
    TextAsset asset(kMemLabelObject, kCreateRegistered);
    // The plain setter does no check: all eight bytes stay, where the script setter above kept
    // four.
    asset.setText(String(invalid.data(), invalid.size()));
    EXPECT_EQ(asset.getText().size(), invalid.size());
    EXPECT_TRUE(TextAsset::emptyText().empty());
}

TEST_F(TextAssetTestFixture, StoredFormIsNameTextThenPathEachPaddedToFourBytes) {
    TextAsset asset(kMemLabelObject, kCreateRegistered);
    asset.setName("ab");
    asset.setText(String("hello"));
    asset.setPath(String("x/y.txt"));
    const SettingsTestBytes bytes = settingsTestWrite(asset);
    // "ab" (4 + 2 -> 8), "hello" (4 + 5 -> 12), "x/y.txt" (4 + 7 -> 12).
    ASSERT_EQ(bytes.size(), 8u + 12u + 12u);
    EXPECT_EQ(settingsTestInt32At(bytes, 0), 2);
    EXPECT_EQ(settingsTestInt32At(bytes, 8), 5);
    EXPECT_EQ(std::memcmp(bytes.data() + 12, "hello", 5), 0);
    // The text's characters fill bytes 12 to 16, so 17 to 19 are padding and must be zero. The
    // path's characters fill 24 to 30, which leaves only byte 31.
    EXPECT_EQ(bytes[17], 0);
    EXPECT_EQ(bytes[19], 0);
    EXPECT_EQ(settingsTestInt32At(bytes, 20), 7);
    EXPECT_EQ(std::memcmp(bytes.data() + 24, "x/y.txt", 7), 0);
    EXPECT_EQ(bytes[31], 0);
}

TEST_F(TextAssetTestFixture, ReadsBackInBothByteOrdersAndThroughTheConvertingReader) {
    struct Case {
        const char* name;
        const char* text;
        const char* path;
    };
    // The cases vary the padding: empty strings store just a length word, "four" and "12345678"
    // need no padding, and "p" needs three bytes of it.
    const Case cases[] = {{"empty", "", ""}, {"aligned", "four", "12345678"}, {"odd", "line\nbreak", "p"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextAsset stored(kMemLabelObject, kCreateRegistered);
        stored.setName(c.name);
        stored.setText(String(c.text));
        stored.setPath(String(c.path));
        const SettingsTestBytes native = settingsTestWrite(stored);
        EXPECT_EQ(native.size() % 4, 0u);
        // Swapping needs the type tree to tell the length words, whose bytes are reversed, from
        // the characters, which keep their order.
        TypeTree tree;
        settingsTestBuildTree(stored, tree, static_cast<uint32_t>(sizeof(TextAsset)));
        const SettingsTestBytes swapped = settingsTestSwapped(tree, native);
        for (const bool swap : {false, true}) {
            SCOPED_TRACE(swap ? "swapped" : "native");
            TextAsset streamed(kMemLabelObject, kCreateRegistered);
            // Longer text is set first, so a read that failed to replace it completely would leave
            // a visible tail.
            streamed.setText(String("previous text that is longer"));
            // The read must use up the whole stored form, padding included, in either byte order.
            EXPECT_EQ(settingsTestRead(streamed, swap ? swapped : native, swap), native.size());
            EXPECT_STREQ(streamed.getName(), c.name);
            EXPECT_STREQ(streamed.getText().c_str(), c.text);
            EXPECT_STREQ(streamed.getPath().c_str(), c.path);

            TextAsset converted(kMemLabelObject, kCreateRegistered);
            settingsTestConvertingRead(converted, tree, swap ? swapped : native, swap);
            EXPECT_STREQ(converted.getName(), c.name);
            EXPECT_STREQ(converted.getText().c_str(), c.text);
            EXPECT_STREQ(converted.getPath().c_str(), c.path);
        }
    }
    EXPECT_EQ(settingsTestReports(), 0);
}

TEST_F(TextAssetTestFixture, TruncatedDataIsReportedNotOverread) {
    TextAsset stored(kMemLabelObject, kCreateRegistered);
    stored.setName("n");
    stored.setText(String("some text"));
    stored.setPath(String("path"));
    const SettingsTestBytes native = settingsTestWrite(stored);
    // The name takes 8 bytes, the text 16 and the path 8, 32 in all. So 3 ends inside the first
    // length word, 10 inside the text's length word, and 31 cuts off the path's last character.
    for (uint32_t length : {0u, 3u, 10u, static_cast<uint32_t>(native.size()) - 1}) {
        SCOPED_TRACE(length);
        TextAsset streamed(kMemLabelObject, kCreateRegistered);
        EXPECT_LE(settingsTestRead(streamed, native, false, length), length);
    }
}

TEST_F(TextAssetTestFixture, ClassIsRegisteredUnderNamedAsset) {
    // The registry and the callback pool must exist before the class is registered, and the record
    // is looked up only after the registration callbacks have run. Teardown goes the other way,
    // with the object destroyed while its class is still registered.
    createClassRegistry();
    createObjectEventCallbackPool();
    registerTextAssetClass();
    runClassRegistrationCallbacks();
    ASSERT_NE(findClassRecord(TextAsset::kClassId), nullptr);
    EXPECT_TRUE(isDerivedFrom(TextAsset::kClassId, NamedAsset::kClassId));
    EXPECT_EQ(findClassIdByName(TextAsset::kClassName), TextAsset::kClassId);
    Object* asset = produceObject(TextAsset::kClassId, 0, kMemLabelObject, kCreateRegistered);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->getClassId(), TextAsset::kClassId);
    EXPECT_EQ(static_cast<TextAsset*>(asset)->getText().size(), 0u);
    destroyObject(asset);
    runClassCleanupCallbacks();
    destroyObjectEventCallbackPool();
    destroyClassRegistry();
}

} // namespace vireo
