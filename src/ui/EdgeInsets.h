#pragma once
// Edge insets: four integer distances in from the edges of a rectangle (the padding, margins and borders of
// GUI styles). This is the record in its least form, with its transfers, until the GUI that lays out with
// it exists: scripts already store it in their fields.
//
// Stored form: left, right, top, bottom as 32-bit integers (byte-swapped in swapped streams). Type tree:
// the four members as int leaves under the node the caller opened.

#include <cstdint>

namespace vireo {

class ConvertingReader;
class StreamReader;
class StreamWriter;
class TypeTreeBuilder;

struct EdgeInsets {
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
};

static_assert(sizeof(EdgeInsets) == 16, "four 32-bit integers");

inline constexpr char kEdgeInsetsTypeName[] = "EdgeInsets";
inline constexpr uint32_t kStoredEdgeInsetsBytes = 16;

// The members of a field node the caller opened.
void transferEdgeInsetsTypeTree(TypeTreeBuilder& builder, EdgeInsets& insets);
void transferEdgeInsetsStreamWrite(StreamWriter& writer, const EdgeInsets& insets);
void transferEdgeInsetsStreamRead(StreamReader& reader, EdgeInsets& insets);
void transferEdgeInsetsStreamReadSwapped(StreamReader& reader, EdgeInsets& insets);
// Each member by name (read directly or through its converter); absent members keep their values.
void transferEdgeInsetsConvertingRead(ConvertingReader& reader, EdgeInsets& insets);

} // namespace vireo
