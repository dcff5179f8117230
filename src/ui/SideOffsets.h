#pragma once
// Side offsets: four integer distances in from the edges of a rectangle (the border, margin, padding and
// overflow of GUI control styles). This is the record in its least form, with its transfers, until the GUI
// that lays out with it exists: scripts already store it in their fields.
//
// Stored form: left, right, top, bottom as 32-bit integers (byte-swapped in swapped streams). Type tree:
// the four members as int leaves under the node the caller opened.

#include <cstdint>

namespace vireo {

class ConvertingReader;
class StreamReader;
class StreamWriter;
class TypeTreeBuilder;

struct SideOffsets {
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
};

static_assert(sizeof(SideOffsets) == 16, "four 32-bit integers");

inline constexpr char kSideOffsetsTypeName[] = "SideOffsets";
inline constexpr uint32_t kStoredSideOffsetsBytes = 16;

// The members of a field node the caller opened.
void transferSideOffsetsTypeTree(TypeTreeBuilder& builder, SideOffsets& insets);
void transferSideOffsetsStreamWrite(StreamWriter& writer, const SideOffsets& insets);
void transferSideOffsetsStreamRead(StreamReader& reader, SideOffsets& insets);
void transferSideOffsetsStreamReadSwapped(StreamReader& reader, SideOffsets& insets);
// Each member by name (read directly or through its converter); absent members keep their values.
void transferSideOffsetsConvertingRead(ConvertingReader& reader, SideOffsets& insets);

} // namespace vireo
