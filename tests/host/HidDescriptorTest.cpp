// The HID report-descriptor parser and the report decoder, on real gamepad descriptors and on damaged ones.
#include "host/HidDescriptor.h"
#include "support/HidTestDescriptors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vireo::host {

namespace {

// The fault starts as "not run", so a parse that fails without naming a fault still prints
// something, and the null check keeps a null pointer out of the message.
HidReportDescriptor descriptorTestParse(const uint8_t* bytes, size_t size) {
    HidReportDescriptor descriptor;
    const char* fault = "not run";
    EXPECT_TRUE(descriptor.parse(bytes, size, &fault)) << (fault != nullptr ? fault : "");
    return descriptor;
}

// The buffer has four entries more than the longest list, so a list slightly too long shows up in
// its size. Without a status pointer the decoding has to succeed; with one, the caller judges the
// result.
std::vector<HidData> descriptorTestDecode(const HidReportDescriptor& descriptor, std::vector<uint8_t> report,
                                          uint32_t* status = nullptr) {
    std::vector<HidData> data(descriptor.getMaxDataListLength() + 4);
    uint32_t count = static_cast<uint32_t>(data.size());
    uint32_t result = descriptor.getData(HidP_Input, data.data(), &count, report.data(), report.size());
    if (status != nullptr) {
        *status = result;
    } else {
        EXPECT_EQ(result, HIDP_STATUS_SUCCESS);
    }
    // The count goes in as the room and comes back as the entries used. After a failure it can
    // hold the room needed instead, so a failed decode gives an empty list.
    data.resize(result == HIDP_STATUS_SUCCESS ? count : 0);
    return data;
}

} // namespace

// Data indices run through the values and then the buttons: 0 to 4 for the axes, 5 for the hat, 6
// to 17 for the twelve buttons and 18 for the vendor item, 19 in all. The report length counts an
// id byte although this pad uses no ids: 1 + 64 / 8 = 9.
TEST(HidDescriptorParser, AGenericGamepadIsDescribedItemByItem) {
    HidReportDescriptor pad = descriptorTestParse(kHidTestGenericPad, sizeof(kHidTestGenericPad));
    const HidCaps& caps = pad.getCaps();
    EXPECT_EQ(caps.usagePage, 1);
    EXPECT_EQ(caps.usage, 4);
    EXPECT_EQ(caps.inputReportByteLength, 9) << "the id byte and 64 bits";
    EXPECT_FALSE(pad.usesReportIds());
    ASSERT_EQ(pad.getInputValueCaps().size(), 6u) << "five axes named one by one, and the hat";
    ASSERT_EQ(pad.getInputButtonCaps().size(), 2u);
    EXPECT_EQ(caps.numberInputDataIndices, 19);
    EXPECT_EQ(pad.getMaxDataListLength(), 19u);
    const HidValueCaps& firstX = pad.getInputValueCaps()[0];
    EXPECT_EQ(firstX.usageMin, 0x30);
    EXPECT_FALSE(firstX.isRange);
    EXPECT_EQ(firstX.logicalMax, 255);
    EXPECT_EQ(pad.getInputValueCaps()[4].usageMin, 0x31);
    const HidValueCaps& hat = pad.getInputValueCaps()[5];
    EXPECT_EQ(hat.usageMin, 0x39);
    EXPECT_EQ(hat.bitSize, 4);
    EXPECT_TRUE(hat.hasNull);
    EXPECT_EQ(hat.logicalMax, 7);
    EXPECT_EQ(hat.dataIndexMin, 5);
    const HidButtonCaps& buttons = pad.getInputButtonCaps()[0];
    EXPECT_EQ(buttons.usagePage, 9);
    EXPECT_TRUE(buttons.isRange);
    EXPECT_EQ(buttons.usageMin, 1);
    EXPECT_EQ(buttons.usageMax, 12);
    EXPECT_EQ(buttons.dataIndexMin, 6);
    EXPECT_EQ(buttons.dataIndexMax, 17);
    const HidButtonCaps& vendor = pad.getInputButtonCaps()[1];
    EXPECT_EQ(vendor.usagePage, 0xFF00);
    EXPECT_EQ(vendor.dataIndexMin, 18) << "eight bits with one usage describe one button";
}

TEST(HidDescriptorParser, AReportDecodesIntoValuesAndTheButtonsThatAreOn) {
    HidReportDescriptor pad = descriptorTestParse(kHidTestGenericPad, sizeof(kHidTestGenericPad));
    std::vector<HidData> data =
        descriptorTestDecode(pad, {0, 0x10, 0x20, 0x30, 0x40, 0x50, 0x93, 0x80, 0xFF});
    ASSERT_EQ(data.size(), 6u + 3u + 1u);
    const uint32_t values[] = {0x10, 0x20, 0x30, 0x40, 0x50, 3};
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(data[i].dataIndex, i);
        EXPECT_EQ(data[i].rawValue, values[i]) << i;
    }
    // 0x93: hat 3, buttons 1 and 4 (bits 4 and 7); 0x80: button 12.
    EXPECT_EQ(data[6].dataIndex, 6);
    // A button's index is 6 plus its usage less 1: button 4 gives 6 + 3 = 9 and button 12 gives 6
    // + 11 = 17.
    EXPECT_EQ(data[7].dataIndex, 9);
    EXPECT_EQ(data[8].dataIndex, 17);
    EXPECT_TRUE(data[8].on());
    EXPECT_EQ(data[9].dataIndex, 18);
}

TEST(HidDescriptorParser, OnlyTheFirstTopLevelCollectionIsDescribed) {
    HidReportDescriptor pad = descriptorTestParse(kHidTestTwoCollections, sizeof(kHidTestTwoCollections));
    EXPECT_TRUE(pad.usesReportIds());
    EXPECT_EQ(pad.getCaps().usage, 5);
    EXPECT_TRUE(pad.hasInputReport(1));
    EXPECT_TRUE(pad.hasInputReport(2));
    EXPECT_FALSE(pad.hasInputReport(3));
    EXPECT_EQ(pad.getInputReportSize(1), 3u);
    EXPECT_EQ(pad.getInputReportSize(2), 2u);
    EXPECT_EQ(pad.getCaps().inputReportByteLength, 3);
    EXPECT_EQ(pad.getInputButtonCaps().size(), 1u);
    // The longest list is that of a single report, not the sum over all: report 1 gives two values
    // and report 2 up to four buttons, so 4 and not 6.
    EXPECT_EQ(pad.getMaxDataListLength(), 4u);
    // Signed values (logical minimum -127) arrive sign-extended.
    std::vector<HidData> data = descriptorTestDecode(pad, {1, 0x81, 0x7F});
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(static_cast<int32_t>(data[0].rawValue), -127);
    EXPECT_EQ(static_cast<int32_t>(data[1].rawValue), 127);
    // Report 2 needs 2 bytes but is accepted with a third that fills it to the caps' length. 0xFD
    // has bits 0, 2 and 3 set below the padding; the two values hold indices 0 and 1, so button 4
    // gets 2 + 3 = 5.
    data = descriptorTestDecode(pad, {2, 0xFD, 0});
    ASSERT_EQ(data.size(), 3u) << "buttons 1, 3 and 4; the padding bits are nothing";
    EXPECT_EQ(data[2].dataIndex, 5);
    uint32_t status = 0;
    // An id that is not described and a known report that is too short are told apart: in the
    // second call report 1 needs 3 bytes and gets 2.
    descriptorTestDecode(pad, {3, 0xFF, 0}, &status);
    EXPECT_EQ(status, HIDP_STATUS_REPORT_DOES_NOT_EXIST);
    descriptorTestDecode(pad, {1, 0x00}, &status);
    EXPECT_EQ(status, HIDP_STATUS_INVALID_REPORT_LENGTH);
}

TEST(HidDescriptorParser, ArrayItemsSelectButtonsByValue) {
    HidReportDescriptor keyboard = descriptorTestParse(kHidTestKeyboard, sizeof(kHidTestKeyboard));
    EXPECT_EQ(keyboard.getCaps().usage, 6);
    ASSERT_EQ(keyboard.getInputButtonCaps().size(), 2u);
    const HidButtonCaps& keys = keyboard.getInputButtonCaps()[1];
    EXPECT_TRUE(keys.isArray);
    EXPECT_EQ(keys.usageMin, 0);
    EXPECT_EQ(keys.usageMax, 0x65);
    EXPECT_EQ(keys.dataIndexMin, 8);
    // The first eight buttons have a bit each and can all be on together, while each of the six
    // array slots selects one key at most. The list is therefore bounded by the slots, 8 + 6 = 14,
    // not by the 0x66 usages in the range.
    EXPECT_EQ(keyboard.getMaxDataListLength(), 8u + 6u);
    // Left shift, then the keys 0x04 and 0x65; 0x66 is beyond the range and selects nothing.
    std::vector<HidData> data =
        descriptorTestDecode(keyboard, {0, 0x02, 0, 0x04, 0x65, 0x66, 0x66, 0x66, 0x66});
    ASSERT_EQ(data.size(), 3u);
    EXPECT_EQ(data[0].dataIndex, 1);
    EXPECT_EQ(data[1].dataIndex, 8 + 0x04);
    EXPECT_EQ(data[2].dataIndex, 8 + 0x65);
}

TEST(HidDescriptorParser, ADataListThatIsTooSmallAsksForTheRoomNeeded) {
    HidReportDescriptor pad = descriptorTestParse(kHidTestGenericPad, sizeof(kHidTestGenericPad));
    std::vector<uint8_t> report = {0, 1, 2, 3, 4, 5, 0xFF, 0xFF, 0};
    HidData data[3];
    uint32_t count = 3;
    EXPECT_EQ(pad.getData(HidP_Input, data, &count, report.data(), report.size()),
              HIDP_STATUS_BUFFER_TOO_SMALL);
    // The count asks for what this report yields, not for the longest list of 19: five axes, the
    // hat and twelve buttons make 18, the vendor item being off. The hat counts although its 15
    // lies beyond the logical maximum of 7.
    EXPECT_EQ(count, 18u);
    count = 3;
    EXPECT_EQ(pad.getData(HidP_Output, data, &count, report.data(), report.size()),
              HIDP_STATUS_INVALID_REPORT_TYPE);
    // This pad uses no report ids, so the first byte has to be 0. Where ids are in use, an unknown
    // one gives a different status, as the test with two collections shows.
    report[0] = 7;
    EXPECT_EQ(pad.getData(HidP_Input, data, &count, report.data(), report.size()),
              HIDP_STATUS_INCOMPATIBLE_REPORT_ID);
}

// The fault is a fragment searched for within the parser's message, so the wording around it may
// change without breaking a case.
struct HidDescriptorFaultCase {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* fault;
};

TEST(HidDescriptorParser, DamagedDescriptorsAreRefusedWithTheirFault) {
    // The generated inputs go one step past each limit: 33 collections against 32, 17 pushes
    // against 16, 1025 usages against 1024 and 4097 bytes against 4096. The first three stay well
    // below 4096 bytes, or the length limit could refuse them first.
    std::vector<uint8_t> deep;
    for (int i = 0; i < 33; ++i) {
        deep.insert(deep.end(), {0xA1, 0x00});
    }
    std::vector<uint8_t> pushes;
    for (int i = 0; i < 17; ++i) {
        pushes.push_back(0xA4);
    }
    std::vector<uint8_t> tooMany = {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01};
    for (int i = 0; i < 1025; ++i) {
        tooMany.insert(tooMany.end(), {0x09, 0x30});
    }
    std::vector<uint8_t> huge(4097, 0x00);
    const HidDescriptorFaultCase cases[] = {
        {"an item cut off", {0x05, 0x01, 0x26, 0xFF}, "an item is cut off"},
        {"a long item cut off", {0xFE, 0x10, 0x00, 0x01}, "a long item is cut off"},
        {"a long item without its header", {0xFE, 0x10}, "a long item is cut off"},
        {"an end without a collection", {0xC0}, "has no collection"},
        {"a collection left open", {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01}, "not closed"},
        {"report id 0", {0x85, 0x00}, "outside 1..255"},
        {"report id 300", {0x86, 0x2C, 0x01}, "outside 1..255"},
        {"a report id after reports without one",
         {0xA1, 0x01, 0x75, 0x08, 0x95, 0x01, 0x09, 0x30, 0x81, 0x02, 0x85, 0x01, 0xC0},
         "follows reports"},
        {"a pop of an empty stack", {0xB4}, "stack empty"},
        {"a stack deeper than 16", pushes, "deeper than 16"},
        {"collections deeper than 32", deep, "deeper than 32"},
        {"a usage minimum alone", {0xA1, 0x01, 0x19, 0x01, 0x81, 0x02, 0xC0}, "no partner"},
        {"a reversed usage range", {0x19, 0x05, 0x29, 0x01}, "ends below"},
        {"a range over two pages",
         {0x1B, 0x01, 0x00, 0x01, 0x00, 0x2B, 0x05, 0x00, 0x02, 0x00},
         "two usage pages"},
        {"a field wider than 32 bits",
         {0xA1, 0x01, 0x75, 0x28, 0x95, 0x01, 0x09, 0x30, 0x81, 0x02, 0xC0},
         "wider than 32 bits"},
        {"a report beyond 4096 bytes",
         {0xA1, 0x01, 0x75, 0x08, 0x96, 0x01, 0x10, 0x09, 0x30, 0x81, 0x03, 0xC0},
         "longer than 4096 bytes"},
        {"an item of the reserved type", {0x0C}, "reserved type"},
        {"an unknown main item", {0xF0}, "unknown main item"},
        {"a descriptor beyond 4096 bytes", huge, "longer than 4096 bytes"},
        {"more than 1024 usages", tooMany, "more than 1024 usages"},
        {"more than 4096 data indices",
         {0xA1, 0x01, 0x05, 0x09, 0x19, 0x00, 0x2A, 0xFF, 0xFF, 0x15, 0x00, 0x27,
          0xFF, 0xFF, 0x00, 0x00, 0x75, 0x10, 0x95, 0x01, 0x81, 0x00, 0xC0},
         "more than 4096 data indices"},
    };
    for (const HidDescriptorFaultCase& c : cases) {
        HidReportDescriptor descriptor;
        const char* fault = nullptr;
        EXPECT_FALSE(descriptor.parse(c.bytes.data(), c.bytes.size(), &fault)) << c.name;
        ASSERT_NE(fault, nullptr) << c.name;
        EXPECT_NE(std::strstr(fault, c.fault), nullptr) << c.name << ": " << fault;
        // A refused descriptor is left empty even when its fault turns up late: a collection left
        // open is known only at the end, after a usage page and a usage have been read.
        EXPECT_EQ(descriptor.getCaps().usagePage, 0) << c.name;
        EXPECT_TRUE(descriptor.getInputValueCaps().empty()) << c.name;
        EXPECT_EQ(descriptor.getMaxDataListLength(), 0u) << c.name;
    }
}

TEST(HidDescriptorParser, EveryCutOfARealDescriptorIsRefusedOrDescribesLess) {
    for (size_t size = 0; size < sizeof(kHidTestGenericPad); ++size) {
        HidReportDescriptor descriptor;
        const char* fault = nullptr;
        bool accepted = descriptor.parse(kHidTestGenericPad, size, &fault);
        EXPECT_EQ(accepted, fault == nullptr) << size;
        if (accepted) {
            EXPECT_LE(descriptor.getMaxDataListLength(), 19u) << size;
        }
        // Even a refused descriptor is asked to decode, and the status goes unchecked: the call
        // only has to return cleanly, whatever the cut left behind. The 32 entries exceed the 19
        // the whole descriptor can give.
        std::vector<uint8_t> report(9, 0xFF);
        report[0] = 0;
        std::vector<HidData> data(32);
        uint32_t count = 32;
        descriptor.getData(HidP_Input, data.data(), &count, report.data(), report.size());
    }
}

} // namespace vireo::host
