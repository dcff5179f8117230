/*
 * Builds the texts of all human animation channels in fixed global slots, then an index of their
 * CRCs sorted for lookup by hash. Names are joined from fixed texts, bone names and dof names,
 * with a channel's number deciding its slot. initHumanChannelTables must run before the channel
 * getters give useful results, and it fills the names first because the index hashes them. A
 * separate table of binding attribute names and CRCs builds itself on first use.
 */
#include "animation/avatar/HumanChannelNames.h"

#include "animation/animator/HumanBoneTables.h"
#include "animation/binding/NameHash.h"

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

// Position x, y, z and then rotation x, y, z, w: the goal channels follow the same seven-entry
// order.
constexpr const char* kChannelRootMotionNames[kHumanChannelsPerTransform] = {
    "MotionPosition.x", "MotionPosition.y", "MotionPosition.z", "MotionRotation.x",
    "MotionRotation.y", "MotionRotation.z", "MotionRotation.w",
};
constexpr const char* kChannelBodyNames[6] = {
    "BodyPosition.x", "BodyPosition.y", "BodyPosition.z",
    "BodyRotation.x", "BodyRotation.y", "BodyRotation.z",
};
// The seventh body channel, held outside the array of six and written by its own call at
// kHumanChannelBody + 6.
constexpr const char kChannelBodyLastName[] = "BodyRotation.w";
// The position loop uses the first three suffixes and the rotation loop all four.
constexpr const char* kChannelComponentSuffixes[4] = {".x", ".y", ".z", ".w"};
// The bone whose name heads each goal's channels: the two feet, then the two wrists.
constexpr int32_t kChannelGoalBones[4] = {kBoneFootLeft, kBoneFootRight, kBoneWristLeft, kBoneWristRight};

// Binding attribute names by the shape of the table: single names and groups of consecutive entries of
// one list. The first two are the goal channels' position and rotation suffixes.
constexpr const char* kAttributeNames[kBindingAttributeCount] = {
    // indices 0-7
    "Position",
    "Rotation",
    "Scale",
    "EulerAngles",
    "Active",
    "Enabled",
    "Weight",
    "Speed",
    // indices 8-11
    "Color.r",
    "Color.g",
    "Color.b",
    "Color.a",
    // indices 12-13
    "Intensity",
    "Range",
    // indices 14-19
    "Bounds.center.x",
    "Bounds.center.y",
    "Bounds.center.z",
    "Bounds.extent.x",
    "Bounds.extent.y",
    "Bounds.extent.z",
    // index 20
    "SpotAngle",
    // indices 21-36
    "Matrix.e00",
    "Matrix.e01",
    "Matrix.e02",
    "Matrix.e03",
    "Matrix.e10",
    "Matrix.e11",
    "Matrix.e12",
    "Matrix.e13",
    "Matrix.e20",
    "Matrix.e21",
    "Matrix.e22",
    "Matrix.e23",
    "Matrix.e30",
    "Matrix.e31",
    "Matrix.e32",
    "Matrix.e33",
    // indices 37-44
    "Volume",
    "Pitch",
    "Mute",
    "Loop",
    "Radius",
    "Height",
    "VerticalBake",
    "Direction",
    // indices 45-49
    "Offset.x",
    "Offset.y",
    "Offset.z",
    "Offset.w",
    "Offset.length",
    // index 50
    "Mass",
    // indices 51-54
    "Rect.x",
    "Rect.y",
    "Rect.width",
    "Rect.height",
    // index 55
    "Drag",
    // indices 56-61
    "Anchor.min.x",
    "Anchor.min.y",
    "Anchor.max.x",
    "Anchor.max.y",
    "Pivot.x",
    "Pivot.y",
    // indices 62-65
    "AngularDrag",
    "UseGravity",
    "IsKinematic",
    "IsTrigger",
    // indices 66-70
    "Spring.spring",
    "Spring.damper",
    "Spring.target",
    "Spring.min",
    "Spring.max",
    // indices 71-73
    "FontSize",
    "LineSpacing",
    "Alpha",
    // indices 74-80
    "Texture.offset.x",
    "Texture.offset.y",
    "Texture.scale.x",
    "Texture.scale.y",
    "Texture.rotation",
    "Texture.frame",
    "Texture.cycles",
    // index 81
    "Emission",
    // indices 82-86
    "Size.x",
    "Size.y",
    "Size.z",
    "Size.start",
    "Size.end",
    // indices 87-90
    "StartDelay",
    "StartLifetime",
    "StartSpeed",
    "SimulationSpeed",
    // indices 91-98
    "Shape.angle",
    "Shape.radius",
    "Shape.length",
    "Shape.arc",
    "Shape.box.x",
    "Shape.box.y",
    "Shape.box.z",
    "Shape.thickness",
    // indices 99-102
    "FieldOfView",
    "NearClip",
    "FarClip",
    "OrthographicSize",
};

// One fixed slot per channel, terminator included, so a name keeps at most
// kHumanChannelNameCapacity - 1 characters. Static storage starts zeroed, so names read as empty
// until they are built.
char g_channelNames[kHumanChannelCount][kHumanChannelNameCapacity];
// Ordered by CRC, not by channel; each entry carries its channel number.
HumanChannelCrcEntry g_channelIndex[kHumanChannelCount];
// Stays in the order of kAttributeNames, because getBindingAttributeCrc indexes it by attribute
// number.
BindingAttributeName g_attributeTable[kBindingAttributeCount];
bool g_attributeTableBuilt = false;

// Joins up to three texts into one channel slot.
void channelJoin(uint32_t channel, const char* a, const char* b = "", const char* c = "") {
    char joined[3 * kHumanChannelNameCapacity];
    // strncat appends at the existing terminator, so the buffer must start as an empty text.
    joined[0] = 0;
    std::strncat(joined, a, kHumanChannelNameCapacity);
    std::strncat(joined, b, kHumanChannelNameCapacity);
    std::strncat(joined, c, kHumanChannelNameCapacity);
    // The final copy cuts the joined text to the slot's capacity.
    copyHumanChannelName(g_channelNames[channel], kHumanChannelNameCapacity, joined);
}

// Fills one hand's consecutive slots from first on, finger by finger. With four dofs to a finger,
// finger 2 and value 1 land in slot first + 9.
void channelHand(uint32_t first, const char* prefix) {
    for (int32_t finger = 0; finger < kHumanFingerCount; ++finger) {
        for (int32_t value = 0; value < kHumanDofsPerFinger; ++value) {
            char fingerWithSeparator[kHumanChannelNameCapacity];
            fingerWithSeparator[0] = 0;
            // Half the capacity is the limit here so that the separator and a new terminator still
            // fit behind the finger name.
            std::strncat(fingerWithSeparator, fingerNameText(finger), kHumanChannelNameCapacity / 2);
            const size_t end = std::strlen(fingerWithSeparator);
            // The separator overwrites the terminator, so the next line has to write a new one
            // before the text is used again.
            fingerWithSeparator[end] = kHandNameSeparator;
            fingerWithSeparator[end + 1] = 0;
            // channelJoin takes three texts at most, which is why finger and separator were merged
            // beforehand.
            channelJoin(first + static_cast<uint32_t>(finger * kHumanDofsPerFinger + value), prefix,
                        fingerWithSeparator, fingerDofNameText(value));
        }
    }
}

} // namespace

// Copies as much of text as fits and always terminates the slot, unless capacity is 0, when
// nothing is written. Null text gives an empty name. With capacity 8, "Position" is kept as
// "Positio".
void copyHumanChannelName(char* slot, uint32_t capacity, const char* text) {
    if (capacity == 0) {
        return;
    }
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    const size_t kept = length < capacity - 1 ? length : capacity - 1;
    // Skipped for zero characters because text may be null then, and memcpy requires valid
    // pointers even for a length of 0.
    if (kept != 0) {
        std::memcpy(slot, text, kept);
    }
    slot[kept] = 0;
}

// Writes each group at its own base constant, so the bases and group sizes must fit together
// without overlap. Running it again rewrites the same slots; the CRC index has to be rebuilt if
// any name changes.
void buildHumanChannelNames() {
    for (uint32_t i = 0; i < kHumanChannelsPerTransform; ++i) {
        channelJoin(kHumanChannelRootMotion + i, kChannelRootMotionNames[i]);
    }
    for (uint32_t i = 0; i < 6; ++i) {
        channelJoin(kHumanChannelBody + i, kChannelBodyNames[i]);
    }
    channelJoin(kHumanChannelBody + 6, kChannelBodyLastName);
    for (uint32_t goal = 0; goal < 4; ++goal) {
        const char* bone = bodyBoneNameText(kChannelGoalBones[goal]);
        // Each goal takes seven slots. Goal 2, the left wrist, starts 14 past the first goal
        // channel, and its rotation w sits at 14 + 3 + 3 = 20.
        const uint32_t first = kHumanChannelFirstGoal + goal * kHumanChannelsPerTransform;
        for (uint32_t k = 0; k < 3; ++k) {
            // The bone text and the attribute are joined directly; the only dot added comes from
            // the component suffix. Reordering the first two entries of kAttributeNames would
            // rename these channels.
            channelJoin(first + k, bone, kAttributeNames[0], kChannelComponentSuffixes[k]);
        }
        for (uint32_t k = 0; k < 4; ++k) {
            channelJoin(first + 3 + k, bone, kAttributeNames[1], kChannelComponentSuffixes[k]);
        }
    }
    for (int32_t value = 0; value < kHumanBodyDofCount; ++value) {
        channelJoin(kHumanChannelFirstBodyValue + static_cast<uint32_t>(value), bodyDofNameText(value));
    }
    channelHand(kHumanChannelFirstHand, kFirstHandNamePrefix);
    // The second hand starts exactly one hand's channel count after the first and differs in its
    // prefix.
    channelHand(kHumanChannelFirstHand + kHumanChannelsPerHand, kSecondHandNamePrefix);
}

// Hashes the finished names, so it must follow buildHumanChannelNames; earlier it would hash empty
// slots.
void buildHumanChannelCrcIndex() {
    for (uint32_t i = 0; i < kHumanChannelCount; ++i) {
        // The channel number is stored before sorting, since an entry's position no longer tells
        // it afterwards.
        g_channelIndex[i] = HumanChannelCrcEntry{i, crc32OfString(g_channelNames[i])};
    }
    // Ascending CRCs allow a binary search. std::sort is not stable, so channels with equal CRCs
    // would have no defined order between them.
    std::sort(std::begin(g_channelIndex), std::end(g_channelIndex),
              [](const HumanChannelCrcEntry& a, const HumanChannelCrcEntry& b) { return a.crc < b.crc; });
}

void initHumanChannelTables() {
    buildHumanChannelNames();
    buildHumanChannelCrcIndex();
}

// The pointer leads into the static table, so the caller must not free it. Numbers past the last
// channel give null.
const char* getHumanChannelName(uint32_t channel) {
    return channel < kHumanChannelCount ? g_channelNames[channel] : nullptr;
}

// The array has kHumanChannelCount entries and no end marker; all are zero until the index is
// built.
const HumanChannelCrcEntry* getHumanChannelCrcIndex() {
    return g_channelIndex;
}

// The first call hashes every attribute name and later calls return the same table. Its name
// pointers refer to string literals, so they stay valid for the whole run.
const BindingAttributeName* buildBindingAttributeNameTable() {
    if (!g_attributeTableBuilt) {
        std::memset(g_attributeTable, 0, sizeof(g_attributeTable));
        for (uint32_t i = 0; i < kBindingAttributeCount; ++i) {
            g_attributeTable[i] = BindingAttributeName{crc32OfString(kAttributeNames[i]), kAttributeNames[i]};
        }
        // Set after the loop, so the flag stands for a completely filled table.
        g_attributeTableBuilt = true;
    }
    return g_attributeTable;
}

uint32_t getBindingAttributeCrc(uint32_t index) {
    // An index in range builds the table if needed, so no start-up call is required; others give 0
    // without building it.
    return index < kBindingAttributeCount ? buildBindingAttributeNameTable()[index].crc : 0;
}

} // namespace vireo
