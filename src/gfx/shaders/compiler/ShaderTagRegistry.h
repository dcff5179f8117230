#pragma once
// The shader tag registry: tag names and tag values share one process-wide id space, handed out from 0 in
// order of first registration, so tag maps hold integer pairs.

#include "core/containers/String.h"

#include <cstdint>

namespace vireo {

// The id of the text, registering it first when it is new.
int32_t getShaderTagId(const String& text);
int32_t getShaderTagId(const char* text);
// The text of an id, or kUnknownShaderTagText when no text has it.
String getShaderTagName(int32_t id);
// Empties the registry (ids restart at 0) and resets the shader keyword registry.
void clearShaderTagRegistry();

inline constexpr char kUnknownShaderTagText[] = "<unknown tag>";
static_assert(sizeof(kUnknownShaderTagText) - 1 == 13, "the unknown-tag text has 13 characters");

} // namespace vireo
