// Yes/no values of the program's settings key (exact texts only, the default otherwise, absent ones too)
// and the form encoding of field values (spaces, bytes outside printable ASCII, reserved characters).
#include "platform/SettingsRegistryFlags.h"

#include "host/HostTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

TEST(SettingsRegistryFlagsTest, OnlyTheExactTextsReadAsTheirFlagAndEverythingElseAsTheDefault) {
    HostTestScratch scratch;
    // Set before the first read, because the two checks that follow need "Reported" to be absent.
    HostTestEnvironment config("XDG_CONFIG_HOME", (scratch / "config").c_str());
    EXPECT_TRUE(getSettingsRegistryFlag("Reported", true)) << "absent";
    EXPECT_FALSE(getSettingsRegistryFlag("Reported", false)) << "absent";
    ASSERT_TRUE(setSettingsRegistryFlag("Reported", true));
    EXPECT_STREQ(getSettingsRegistryString("Reported").c_str(), kSettingsRegistryTrueText);
    // The default passed is the opposite of the stored flag, so the check fails if the stored text
    // is ignored.
    EXPECT_TRUE(getSettingsRegistryFlag("Reported", false));
    ASSERT_TRUE(setSettingsRegistryFlag("Reported", false));
    EXPECT_FALSE(getSettingsRegistryFlag("Reported", true));
    struct Case {
        const char* stored;
        bool defaultValue;
        bool expected;
    };
    // The first three rows default to false, so a near miss taken for true shows up. The last
    // three default to true, so one taken for false shows up.
    const Case cases[] = {{"yess", false, false}, {"yes ", false, false}, {"YES", false, false},
                          {"nope", true, true},   {"", true, true},       {"ye", true, true}};
    for (const Case& c : cases) {
        ASSERT_TRUE(setSettingsRegistryString("Reported", String(c.stored)));
        EXPECT_EQ(getSettingsRegistryFlag("Reported", c.defaultValue), c.expected) << "'" << c.stored << "'";
    }
    EXPECT_TRUE(getSettingsRegistryString("NeverStored").empty());
}

TEST(SettingsRegistryFlagsTest, FormValuesEncodeSpacesReservedCharactersAndBytesOutsidePrintableText) {
    struct Case {
        std::string text;
        const char* encoded;
    };
    // Encoding goes byte by byte with two uppercase hex digits. The one byte \x80 is negative
    // where char is signed and must still give %80, not a sign-extended number. The two UTF-8
    // bytes of the accented letter give %C3%A9. A space becomes a plus sign instead of %20.
    const Case cases[] = {
        {"a b", "a+b"},
        {"\x80", "%80"},
        {"Intel(R) Core", "Intel%28R%29+Core"},
        {"x=1&y=2", "x%3D1%26y%3D2"},
        {"50%", "50%25"},
        {std::string("tab\there\n", 9), "tab%09here%0A"},
        {"plain-text_1.2", "plain-text_1.2"},
        {"caf\xc3\xa9", "caf%C3%A9"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(urlEncodeFormValue(c.text).c_str(), c.encoded) << c.text;
    }
}

} // namespace vireo
