#pragma once
// HID report descriptors: the parser that turns a device's descriptor into the description the
// controller code works with (the device's top-level usage, its input button and value capabilities with
// their data indices) and the decoder of one input report into data entries.
//
// The description follows the first top-level application collection of the descriptor; the items and
// report ids of later top-level collections belong to other functions of the device and are left out.
//
// Capabilities: every input main item that carries data gives capabilities in descriptor order. An array
// item, or a variable item of 1-bit fields, is a button capability; any other variable item is a value
// capability. A run of fields named by a usage minimum and maximum is one capability over that usage
// range; each usage named on its own is a capability of one usage. Fields past the last usage named are
// not described. Data indices count up from 0 over the input capabilities in descriptor order (a range
// takes one per usage).
//
// Reports: an input report as the decoder takes it starts with its report id byte (0 when the
// descriptor has no report ids) and is at least as long as that report's fields need. Values of a field
// whose logical minimum is negative are sign-extended from the field's width; others are zero-extended.
// Buttons give an entry for each button that is on; values give an entry for each field.

#include "core/containers/DynamicArray.h"

#include <cstddef>
#include <cstdint>

namespace vireo::host {

// Status codes of the description and report calls.
inline constexpr uint32_t HIDP_STATUS_SUCCESS = 0x00110000;
inline constexpr uint32_t HIDP_STATUS_INVALID_PREPARSED_DATA = 0xC0110001;
inline constexpr uint32_t HIDP_STATUS_INVALID_REPORT_TYPE = 0xC0110002;
inline constexpr uint32_t HIDP_STATUS_INVALID_REPORT_LENGTH = 0xC0110003;
inline constexpr uint32_t HIDP_STATUS_BUFFER_TOO_SMALL = 0xC0110007;
inline constexpr uint32_t HIDP_STATUS_INCOMPATIBLE_REPORT_ID = 0xC011000A;
inline constexpr uint32_t HIDP_STATUS_REPORT_DOES_NOT_EXIST = 0xC0110010;

// Report types.
inline constexpr int32_t HidP_Input = 0;
inline constexpr int32_t HidP_Output = 1;
inline constexpr int32_t HidP_Feature = 2;

// Limits of what the parser accepts; a descriptor beyond them is refused.
inline constexpr uint32_t kHidMaxDescriptorSize = 4096;
inline constexpr uint32_t kHidMaxReportBytes = 4096;
inline constexpr uint32_t kHidMaxDataIndices = 4096;
inline constexpr uint32_t kHidMaxCollectionDepth = 32;
inline constexpr uint32_t kHidMaxGlobalStack = 16;
inline constexpr uint32_t kHidMaxLocalUsages = 1024;
inline constexpr uint32_t kHidMaxFieldBits = 32;

struct HidCaps {
    uint16_t usage;
    uint16_t usagePage;
    uint16_t inputReportByteLength; // the report id byte included; 0 without input reports
    uint16_t numberInputButtonCaps;
    uint16_t numberInputValueCaps;
    uint16_t numberInputDataIndices;
};

struct HidButtonCaps {
    uint16_t usagePage;
    uint8_t reportId;
    bool isRange;
    bool isArray;
    uint16_t usageMin; // equal to usageMax when not a range
    uint16_t usageMax;
    uint16_t dataIndexMin;
    uint16_t dataIndexMax;
    int32_t logicalMin;
    int32_t logicalMax;
};

struct HidValueCaps {
    uint16_t usagePage;
    uint8_t reportId;
    bool isRange;
    bool hasNull;
    uint16_t bitSize;
    uint16_t reportCount; // fields described (1 unless a range)
    uint16_t usageMin;
    uint16_t usageMax;
    uint16_t dataIndexMin;
    uint16_t dataIndexMax;
    int32_t logicalMin;
    int32_t logicalMax;
};

// One decoded datum: a button that is on (rawValue 1) or a value field.
struct HidData {
    uint16_t dataIndex;
    uint16_t reserved;
    uint32_t rawValue;
    bool on() const { return rawValue != 0; }
};

class HidReportDescriptor {
public:
    HidReportDescriptor();
    ~HidReportDescriptor();
    HidReportDescriptor(const HidReportDescriptor& other);
    HidReportDescriptor& operator=(const HidReportDescriptor& other);

    // Replaces the description by that of the bytes. False with a text naming the fault (the description
    // is then empty) for a descriptor that is truncated, malformed or beyond the limits above.
    bool parse(const uint8_t* bytes, size_t size, const char** error);

    const HidCaps& getCaps() const { return m_caps; }
    const DynamicArray<HidButtonCaps>& getInputButtonCaps() const { return m_buttonCaps; }
    const DynamicArray<HidValueCaps>& getInputValueCaps() const { return m_valueCaps; }
    // The most data entries one input report can give.
    uint32_t getMaxDataListLength() const { return m_maxDataListLength; }
    bool usesReportIds() const { return m_usesReportIds; }
    // Whether the id names an input report of the described collection (0 when there are no ids).
    bool hasInputReport(uint8_t reportId) const;
    // The bytes of that input report, its id byte included; 0 for an unknown id.
    uint32_t getInputReportSize(uint8_t reportId) const;

    // Decodes one input report (id byte first) into at most *count entries; *count becomes the number
    // written, or the number needed with HIDP_STATUS_BUFFER_TOO_SMALL.
    uint32_t getData(int32_t reportType, HidData* data, uint32_t* count, const uint8_t* report,
                     size_t length) const;

    // The parser's own record of an input main item.
    struct Field {
        uint8_t reportId;
        uint8_t kind; // 0 variable buttons, 1 array buttons, 2 values
        bool isSigned;
        uint16_t bitSize;
        uint16_t count;        // fields of the item
        uint16_t usageCount;   // usages described (variable items: fields with a data index)
        uint32_t bitOffset;    // of the first field, after the report id byte
        uint16_t dataIndexMin; // of the item's first usage; the others follow
        int32_t logicalMin;
        int32_t logicalMax;
    };

private:
    void clear();

    HidCaps m_caps;
    DynamicArray<HidButtonCaps> m_buttonCaps;
    DynamicArray<HidValueCaps> m_valueCaps;
    DynamicArray<Field> m_fields;
    uint32_t m_reportBits[256];   // input bits per report id, over every collection
    bool m_describedReports[256]; // input report ids of the described collection
    uint32_t m_maxDataListLength;
    bool m_usesReportIds;
};

} // namespace vireo::host
