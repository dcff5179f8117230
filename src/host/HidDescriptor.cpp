// The HID report-descriptor parser and the input report decoder.

#include "host/HidDescriptor.h"

#include <cstring>

namespace vireo::host {

namespace {

constexpr MemoryLabel kHidDescriptorLabel = kMemLabelDefault;

// Item types and tags of the short items.
constexpr uint32_t kHidItemMain = 0;
constexpr uint32_t kHidItemGlobal = 1;
constexpr uint32_t kHidItemLocal = 2;
constexpr uint32_t kHidItemReserved = 3;
constexpr uint8_t kHidLongItemPrefix = 0xFE;

constexpr uint32_t kHidMainInput = 0x8;
constexpr uint32_t kHidMainOutput = 0x9;
constexpr uint32_t kHidMainCollection = 0xA;
constexpr uint32_t kHidMainFeature = 0xB;
constexpr uint32_t kHidMainEndCollection = 0xC;

constexpr uint32_t kHidGlobalUsagePage = 0x0;
constexpr uint32_t kHidGlobalLogicalMin = 0x1;
constexpr uint32_t kHidGlobalLogicalMax = 0x2;
constexpr uint32_t kHidGlobalReportSize = 0x7;
constexpr uint32_t kHidGlobalReportId = 0x8;
constexpr uint32_t kHidGlobalReportCount = 0x9;
constexpr uint32_t kHidGlobalPush = 0xA;
constexpr uint32_t kHidGlobalPop = 0xB;

constexpr uint32_t kHidLocalUsage = 0x0;
constexpr uint32_t kHidLocalUsageMin = 0x1;
constexpr uint32_t kHidLocalUsageMax = 0x2;

constexpr uint32_t kHidCollectionApplication = 1;

constexpr uint32_t kHidInputConstant = 0x01;
constexpr uint32_t kHidInputVariable = 0x02;
constexpr uint32_t kHidInputNullState = 0x40;

constexpr uint8_t kHidFieldButtons = 0;
constexpr uint8_t kHidFieldArray = 1;
constexpr uint8_t kHidFieldValues = 2;

struct HidParserGlobals {
    uint32_t usagePage = 0;
    int32_t logicalMin = 0;
    int32_t logicalMax = 0;
    uint32_t reportSize = 0;
    uint32_t reportCount = 0;
    uint32_t reportId = 0;
};

// Usages named by the local items of one main item: a single usage (first == last) or a range. A usage
// of up to two bytes takes the usage page in force at the main item; a four-byte one names its own.
struct HidUsageSegment {
    uint32_t first;
    uint32_t last;
    bool extended;
    bool isRange;
};

struct HidPendingBound {
    uint32_t value = 0;
    bool extended = false;
    bool present = false;
};

uint32_t hidUnsignedData(const uint8_t* data, uint32_t size) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < size; ++i) {
        value |= static_cast<uint32_t>(data[i]) << (8 * i);
    }
    return value;
}

int32_t hidSignedData(const uint8_t* data, uint32_t size) {
    uint32_t value = hidUnsignedData(data, size);
    if (size == 1) {
        return static_cast<int8_t>(value);
    }
    if (size == 2) {
        return static_cast<int16_t>(value);
    }
    return static_cast<int32_t>(value);
}

// Bits [offset, offset + width) of the bytes, least significant first; width is 1..32.
uint32_t hidReadBits(const uint8_t* bytes, uint32_t offset, uint32_t width) {
    uint64_t value = 0;
    uint32_t got = 0;
    uint32_t byte = offset >> 3;
    uint32_t shift = offset & 7;
    while (got < width) {
        value |= static_cast<uint64_t>(bytes[byte] >> shift) << got;
        got += 8 - shift;
        shift = 0;
        ++byte;
    }
    if (width < 32) {
        value &= (uint64_t{1} << width) - 1;
    }
    return static_cast<uint32_t>(value);
}

uint32_t hidExtend(uint32_t raw, uint32_t width, bool isSigned) {
    if (!isSigned || width >= 32) {
        return raw;
    }
    uint32_t sign = 1u << (width - 1);
    return (raw ^ sign) - sign;
}

class HidDescriptorParser {
public:
    HidDescriptorParser(DynamicArray<HidButtonCaps>& buttons, DynamicArray<HidValueCaps>& values,
                        DynamicArray<HidReportDescriptor::Field>& fields, uint32_t* reportBits,
                        bool* describedReports)
        : m_buttons(buttons), m_values(values), m_fields(fields), m_reportBits(reportBits),
          m_describedReports(describedReports) {}

    const char* run(const uint8_t* bytes, size_t size) {
        if (size > kHidMaxDescriptorSize) {
            return "the report descriptor is longer than 4096 bytes";
        }
        size_t at = 0;
        while (at < size) {
            uint8_t prefix = bytes[at++];
            if (prefix == kHidLongItemPrefix) {
                if (size - at < 2) {
                    return "a long item is cut off";
                }
                uint32_t dataSize = bytes[at];
                at += 2;
                if (size - at < dataSize) {
                    return "a long item is cut off";
                }
                at += dataSize;
                continue;
            }
            uint32_t dataSize = prefix & 3;
            if (dataSize == 3) {
                dataSize = 4;
            }
            if (size - at < dataSize) {
                return "an item is cut off";
            }
            const char* error = item((prefix >> 2) & 3, prefix >> 4, bytes + at, dataSize);
            if (error != nullptr) {
                return error;
            }
            at += dataSize;
        }
        if (m_depth != 0) {
            return "a collection is not closed";
        }
        if (m_pendingMin.present || m_pendingMax.present || m_segmentCount != 0) {
            // Local items after the last main item describe nothing; they are harmless.
            clearLocals();
        }
        return nullptr;
    }

    bool usesReportIds() const { return m_usesReportIds; }
    uint32_t topUsage() const { return m_topUsage; }
    uint32_t topUsagePage() const { return m_topUsagePage; }
    uint32_t dataIndices() const { return m_nextDataIndex; }

private:
    const char* item(uint32_t type, uint32_t tag, const uint8_t* data, uint32_t size) {
        switch (type) {
        case kHidItemMain:
            return mainItem(tag, hidUnsignedData(data, size));
        case kHidItemGlobal:
            return globalItem(tag, data, size);
        case kHidItemLocal:
            return localItem(tag, data, size);
        case kHidItemReserved:
        default:
            return "the descriptor holds an item of the reserved type";
        }
    }

    const char* globalItem(uint32_t tag, const uint8_t* data, uint32_t size) {
        switch (tag) {
        case kHidGlobalUsagePage:
            m_globals.usagePage = hidUnsignedData(data, size) & 0xFFFF;
            return nullptr;
        case kHidGlobalLogicalMin:
            m_globals.logicalMin = hidSignedData(data, size);
            return nullptr;
        case kHidGlobalLogicalMax:
            m_globals.logicalMax = hidSignedData(data, size);
            return nullptr;
        case kHidGlobalReportSize:
            m_globals.reportSize = hidUnsignedData(data, size);
            return nullptr;
        case kHidGlobalReportCount:
            m_globals.reportCount = hidUnsignedData(data, size);
            return nullptr;
        case kHidGlobalReportId: {
            uint32_t id = hidUnsignedData(data, size);
            if (id == 0 || id > 255) {
                return "a report id is outside 1..255";
            }
            if (!m_usesReportIds && m_reportsWithoutId) {
                return "a report id follows reports that have none";
            }
            m_usesReportIds = true;
            m_globals.reportId = id;
            return nullptr;
        }
        case kHidGlobalPush:
            if (m_stackSize == kHidMaxGlobalStack) {
                return "the global item stack is deeper than 16";
            }
            m_stack[m_stackSize++] = m_globals;
            return nullptr;
        case kHidGlobalPop:
            if (m_stackSize == 0) {
                return "a pop item finds the global item stack empty";
            }
            m_globals = m_stack[--m_stackSize];
            return nullptr;
        default:
            // Physical range, unit and exponent do not change what the fields hold.
            return nullptr;
        }
    }

    const char* localItem(uint32_t tag, const uint8_t* data, uint32_t size) {
        uint32_t value = hidUnsignedData(data, size);
        bool extended = size == 4;
        switch (tag) {
        case kHidLocalUsage:
            return addSegment({value, value, extended, false});
        case kHidLocalUsageMin:
            m_pendingMin = {value, extended, true};
            return closeRange();
        case kHidLocalUsageMax:
            m_pendingMax = {value, extended, true};
            return closeRange();
        default:
            // Designators, strings and delimiters name nothing the fields need.
            return nullptr;
        }
    }

    const char* closeRange() {
        if (!m_pendingMin.present || !m_pendingMax.present) {
            return nullptr;
        }
        HidUsageSegment segment{m_pendingMin.value, m_pendingMax.value, m_pendingMin.extended, true};
        bool extended = m_pendingMin.extended || m_pendingMax.extended;
        if (extended) {
            // A four-byte bound names its page; a short one takes the other bound's.
            uint32_t page = (m_pendingMin.extended ? m_pendingMin.value : m_pendingMax.value) & 0xFFFF0000u;
            segment.first =
                m_pendingMin.extended ? m_pendingMin.value : (page | (m_pendingMin.value & 0xFFFF));
            segment.last =
                m_pendingMax.extended ? m_pendingMax.value : (page | (m_pendingMax.value & 0xFFFF));
            segment.extended = true;
            if ((segment.first & 0xFFFF0000u) != (segment.last & 0xFFFF0000u)) {
                return "a usage range spans two usage pages";
            }
        }
        m_pendingMin = {};
        m_pendingMax = {};
        if ((segment.first & 0xFFFF) > (segment.last & 0xFFFF)) {
            return "a usage range ends below its start";
        }
        return addSegment(segment);
    }

    const char* addSegment(const HidUsageSegment& segment) {
        if (m_segmentCount == kHidMaxLocalUsages) {
            return "a main item has more than 1024 usages";
        }
        m_segments[m_segmentCount++] = segment;
        return nullptr;
    }

    void clearLocals() {
        m_segmentCount = 0;
        m_pendingMin = {};
        m_pendingMax = {};
    }

    uint32_t segmentPage(const HidUsageSegment& segment) const {
        return segment.extended ? segment.first >> 16 : m_globals.usagePage;
    }

    const char* mainItem(uint32_t tag, uint32_t flags) {
        if (m_pendingMin.present != m_pendingMax.present) {
            return "a usage minimum or maximum has no partner";
        }
        const char* error = nullptr;
        switch (tag) {
        case kHidMainInput:
            error = inputItem(flags);
            break;
        case kHidMainOutput:
        case kHidMainFeature:
            break;
        case kHidMainCollection:
            if (m_depth == kHidMaxCollectionDepth) {
                error = "collections are nested deeper than 32";
                break;
            }
            if (m_depth == 0 && !m_describedSeen && (flags & 0xFF) == kHidCollectionApplication) {
                m_describedSeen = true;
                m_inDescribed = true;
                if (m_segmentCount > 0) {
                    m_topUsagePage = segmentPage(m_segments[0]);
                    m_topUsage = m_segments[0].first & 0xFFFF;
                }
            }
            ++m_depth;
            break;
        case kHidMainEndCollection:
            if (m_depth == 0) {
                error = "an end of collection has no collection";
                break;
            }
            --m_depth;
            if (m_depth == 0) {
                m_inDescribed = false;
            }
            break;
        default:
            error = "the descriptor holds an unknown main item";
            break;
        }
        clearLocals();
        return error;
    }

    const char* inputItem(uint32_t flags) {
        uint32_t id = m_globals.reportId;
        if (!m_usesReportIds) {
            m_reportsWithoutId = true;
        }
        uint64_t bits = static_cast<uint64_t>(m_globals.reportSize) * m_globals.reportCount;
        uint64_t offset = m_reportBits[id];
        if (offset + bits > uint64_t{kHidMaxReportBytes} * 8) {
            return "an input report is longer than 4096 bytes";
        }
        m_reportBits[id] = static_cast<uint32_t>(offset + bits);
        if (m_inDescribed) {
            m_describedReports[id] = true;
        }
        if (!m_inDescribed || (flags & kHidInputConstant) != 0 || bits == 0) {
            return nullptr;
        }
        if (m_globals.reportSize > kHidMaxFieldBits) {
            return "a data field is wider than 32 bits";
        }
        uint32_t count = m_globals.reportCount;
        uint32_t usages = 0;
        for (uint32_t s = 0; s < m_segmentCount; ++s) {
            usages += (m_segments[s].last & 0xFFFF) - (m_segments[s].first & 0xFFFF) + 1;
        }
        if (usages == 0) {
            return nullptr; // data fields that no usage names
        }
        bool variable = (flags & kHidInputVariable) != 0;
        uint8_t kind =
            !variable ? kHidFieldArray : (m_globals.reportSize == 1 ? kHidFieldButtons : kHidFieldValues);
        // Variable items describe one field per usage; an array item every usage it can select.
        uint32_t described = variable ? (usages < count ? usages : count) : usages;
        if (m_nextDataIndex + described > kHidMaxDataIndices) {
            return "the input reports have more than 4096 data indices";
        }
        HidReportDescriptor::Field field{};
        field.reportId = static_cast<uint8_t>(id);
        field.kind = kind;
        field.isSigned = m_globals.logicalMin < 0;
        field.bitSize = static_cast<uint16_t>(m_globals.reportSize);
        field.count = static_cast<uint16_t>(count);
        field.usageCount = static_cast<uint16_t>(described);
        field.bitOffset = static_cast<uint32_t>(offset);
        field.dataIndexMin = static_cast<uint16_t>(m_nextDataIndex);
        field.logicalMin = m_globals.logicalMin;
        field.logicalMax = m_globals.logicalMax;
        m_fields.pushBack(field);

        uint32_t left = described;
        for (uint32_t s = 0; s < m_segmentCount && left > 0; ++s) {
            const HidUsageSegment& segment = m_segments[s];
            uint32_t first = segment.first & 0xFFFF;
            uint32_t span = (segment.last & 0xFFFF) - first + 1;
            uint32_t take = span < left ? span : left;
            uint16_t page = static_cast<uint16_t>(segmentPage(segment));
            uint16_t dataMin = static_cast<uint16_t>(m_nextDataIndex);
            uint16_t dataMax = static_cast<uint16_t>(m_nextDataIndex + take - 1);
            uint16_t usageMin = static_cast<uint16_t>(first);
            uint16_t usageMax = static_cast<uint16_t>(first + take - 1);
            if (kind == kHidFieldValues) {
                HidValueCaps caps{};
                caps.usagePage = page;
                caps.reportId = static_cast<uint8_t>(id);
                caps.isRange = segment.isRange;
                caps.hasNull = (flags & kHidInputNullState) != 0;
                caps.bitSize = static_cast<uint16_t>(m_globals.reportSize);
                caps.reportCount = static_cast<uint16_t>(take);
                caps.usageMin = usageMin;
                caps.usageMax = usageMax;
                caps.dataIndexMin = dataMin;
                caps.dataIndexMax = dataMax;
                caps.logicalMin = m_globals.logicalMin;
                caps.logicalMax = m_globals.logicalMax;
                m_values.pushBack(caps);
            } else {
                HidButtonCaps caps{};
                caps.usagePage = page;
                caps.reportId = static_cast<uint8_t>(id);
                caps.isRange = segment.isRange;
                caps.isArray = kind == kHidFieldArray;
                caps.usageMin = usageMin;
                caps.usageMax = usageMax;
                caps.dataIndexMin = dataMin;
                caps.dataIndexMax = dataMax;
                caps.logicalMin = m_globals.logicalMin;
                caps.logicalMax = m_globals.logicalMax;
                m_buttons.pushBack(caps);
            }
            m_nextDataIndex += take;
            left -= take;
        }
        return nullptr;
    }

    DynamicArray<HidButtonCaps>& m_buttons;
    DynamicArray<HidValueCaps>& m_values;
    DynamicArray<HidReportDescriptor::Field>& m_fields;
    uint32_t* m_reportBits;
    bool* m_describedReports;
    HidParserGlobals m_globals;
    HidParserGlobals m_stack[kHidMaxGlobalStack];
    uint32_t m_stackSize = 0;
    HidUsageSegment m_segments[kHidMaxLocalUsages];
    uint32_t m_segmentCount = 0;
    HidPendingBound m_pendingMin;
    HidPendingBound m_pendingMax;
    uint32_t m_depth = 0;
    bool m_describedSeen = false;
    bool m_inDescribed = false;
    bool m_usesReportIds = false;
    bool m_reportsWithoutId = false;
    uint32_t m_topUsage = 0;
    uint32_t m_topUsagePage = 0;
    uint32_t m_nextDataIndex = 0;
};

} // namespace

HidReportDescriptor::HidReportDescriptor()
    : m_buttonCaps(kHidDescriptorLabel), m_valueCaps(kHidDescriptorLabel), m_fields(kHidDescriptorLabel) {
    clear();
}

HidReportDescriptor::~HidReportDescriptor() = default;

HidReportDescriptor::HidReportDescriptor(const HidReportDescriptor& other) = default;

HidReportDescriptor& HidReportDescriptor::operator=(const HidReportDescriptor& other) = default;

void HidReportDescriptor::clear() {
    m_caps = HidCaps{};
    m_buttonCaps.clear();
    m_valueCaps.clear();
    m_fields.clear();
    std::memset(m_reportBits, 0, sizeof(m_reportBits));
    std::memset(m_describedReports, 0, sizeof(m_describedReports));
    m_maxDataListLength = 0;
    m_usesReportIds = false;
}

bool HidReportDescriptor::parse(const uint8_t* bytes, size_t size, const char** error) {
    clear();
    if (bytes == nullptr && size != 0) {
        if (error != nullptr) {
            *error = "the report descriptor is missing";
        }
        return false;
    }
    // The parser keeps a usage table of kHidMaxLocalUsages entries: too large for the stack.
    HidDescriptorParser* parser = VIREO_NEW(HidDescriptorParser, kHidDescriptorLabel, m_buttonCaps,
                                            m_valueCaps, m_fields, m_reportBits, m_describedReports);
    const char* fault = parser->run(bytes, size);
    if (fault == nullptr) {
        m_usesReportIds = parser->usesReportIds();
        m_caps.usage = static_cast<uint16_t>(parser->topUsage());
        m_caps.usagePage = static_cast<uint16_t>(parser->topUsagePage());
        m_caps.numberInputButtonCaps = static_cast<uint16_t>(m_buttonCaps.size());
        m_caps.numberInputValueCaps = static_cast<uint16_t>(m_valueCaps.size());
        m_caps.numberInputDataIndices = static_cast<uint16_t>(parser->dataIndices());
    }
    VIREO_DELETE(parser, kHidDescriptorLabel);
    if (fault != nullptr) {
        clear();
        if (error != nullptr) {
            *error = fault;
        }
        return false;
    }
    uint32_t longest = 0;
    for (uint32_t id = 0; id < 256; ++id) {
        if (!m_describedReports[id]) {
            continue;
        }
        uint32_t bytesOfReport = getInputReportSize(static_cast<uint8_t>(id));
        longest = bytesOfReport > longest ? bytesOfReport : longest;
        uint32_t entries = 0;
        for (const Field& field : m_fields) {
            if (field.reportId == id) {
                entries += field.kind == kHidFieldArray ? field.count : field.usageCount;
            }
        }
        m_maxDataListLength = entries > m_maxDataListLength ? entries : m_maxDataListLength;
    }
    m_caps.inputReportByteLength = static_cast<uint16_t>(longest);
    if (error != nullptr) {
        *error = nullptr;
    }
    return true;
}

bool HidReportDescriptor::hasInputReport(uint8_t reportId) const {
    return m_describedReports[reportId];
}

uint32_t HidReportDescriptor::getInputReportSize(uint8_t reportId) const {
    if (!m_describedReports[reportId]) {
        return 0;
    }
    return 1 + (m_reportBits[reportId] + 7) / 8;
}

uint32_t HidReportDescriptor::getData(int32_t reportType, HidData* data, uint32_t* count,
                                      const uint8_t* report, size_t length) const {
    if (reportType != HidP_Input) {
        return HIDP_STATUS_INVALID_REPORT_TYPE;
    }
    if (count == nullptr || report == nullptr || length < 1) {
        return HIDP_STATUS_INVALID_REPORT_LENGTH;
    }
    uint8_t id = report[0];
    if (!m_usesReportIds && id != 0) {
        return HIDP_STATUS_INCOMPATIBLE_REPORT_ID;
    }
    if (!m_describedReports[id]) {
        return HIDP_STATUS_REPORT_DOES_NOT_EXIST;
    }
    if (length < getInputReportSize(id)) {
        return HIDP_STATUS_INVALID_REPORT_LENGTH;
    }
    const uint8_t* bits = report + 1;
    uint32_t capacity = data != nullptr ? *count : 0;
    uint32_t written = 0;
    auto emit = [&](uint32_t dataIndex, uint32_t raw) {
        if (written < capacity) {
            data[written] = HidData{static_cast<uint16_t>(dataIndex), 0, raw};
        }
        ++written;
    };
    for (const Field& field : m_fields) {
        if (field.reportId != id) {
            continue;
        }
        switch (field.kind) {
        case kHidFieldButtons:
            for (uint32_t i = 0; i < field.usageCount; ++i) {
                if (hidReadBits(bits, field.bitOffset + i, 1) != 0) {
                    emit(field.dataIndexMin + i, 1);
                }
            }
            break;
        case kHidFieldValues:
            for (uint32_t i = 0; i < field.usageCount; ++i) {
                uint32_t raw = hidReadBits(bits, field.bitOffset + i * field.bitSize, field.bitSize);
                emit(field.dataIndexMin + i, hidExtend(raw, field.bitSize, field.isSigned));
            }
            break;
        case kHidFieldArray:
        default:
            for (uint32_t i = 0; i < field.count; ++i) {
                uint32_t raw = hidReadBits(bits, field.bitOffset + i * field.bitSize, field.bitSize);
                int64_t selector = static_cast<int32_t>(hidExtend(raw, field.bitSize, field.isSigned));
                if (!field.isSigned) {
                    selector = raw;
                }
                int64_t k = selector - field.logicalMin;
                if (k >= 0 && k < field.usageCount) {
                    emit(field.dataIndexMin + static_cast<uint32_t>(k), 1);
                }
            }
            break;
        }
    }
    *count = written;
    if (written > capacity) {
        return HIDP_STATUS_BUFFER_TOO_SMALL;
    }
    return HIDP_STATUS_SUCCESS;
}

} // namespace vireo::host
