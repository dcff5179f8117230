#pragma once
// The text form of a procedural material's inputs, which scripts save and apply later: a header line, one
// line per input whose attributes are a key, an equals sign and a quoted value (components separated by
// commas), and a closing line. The reader accepts what the writer produces; a text comes from a script, so
// every line is checked before a value is taken from it, and a malformed line is skipped by itself.

#include "core/containers/String.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vireo {

class ProceduralMaterial;
class ProceduralTextureAsset;

// The writer's fixed texts (their lengths are part of the form).
// Header: 43 characters, then 47.
inline constexpr char kInputTextHeader[] = "<procedural-material version=\"1\" text=\"1\">\n";
inline constexpr char kInputTextHeaderNote[] = "  <!-- one input-value line for each input -->\n";
// Before an input's name (26), between name and uid (7), uid and type (8), type and value (9), and after
// the value (4).
inline constexpr char kInputTextLineStart[] = " <input-value input-name=\"";
inline constexpr char kInputTextBeforeUid[] = "\" uid=\"";
inline constexpr char kInputTextBeforeType[] = "\" type=\"";
inline constexpr char kInputTextBeforeValue[] = "\" value=\"";
inline constexpr char kInputTextLineEnd[] = "\"/>\n";
// Closing: two texts of 14 characters.
inline constexpr char kInputTextClosing[] = "</end-inputs>\n";
inline constexpr char kInputTextClosingEnd[] = "</procedural>\n";
inline constexpr char kInputTextComponentSeparator = ',';

// The reader's tokens: the header token of the first line (19), the closing token (10), the token of an
// input line (11) and the attribute keys (the name key has 10 characters).
inline constexpr char kInputTextHeaderToken[] = "procedural-material";
inline constexpr char kInputTextClosingToken[] = "end-inputs";
inline constexpr char kInputTextInputToken[] = "input-value";
inline constexpr char kInputTextNameKey[] = "input-name";
inline constexpr char kInputTextTypeKey[] = "type";
inline constexpr char kInputTextValueKey[] = "value";

// The input that a text never sets (13 characters).
inline constexpr char kInputTextSkippedInput[] = "$outputformat";

// The characters of text from cursor up to the next line feed (0x0A) or the end; cursor moves past the
// line feed.
std::string_view takeTextLine(std::string_view text, size_t& cursor);

// The values of the attribute key in line: at the first place where key is followed by an equals sign and
// a double quote, the characters up to the closing double quote, split at every comma (at most maxValues
// are kept in values). The number of values found, 0 when the line has no such attribute or its value is
// not closed.
size_t readTextAttribute(std::string_view line, std::string_view key, std::string_view* values,
                         size_t maxValues);

} // namespace vireo
