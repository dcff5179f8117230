#pragma once
// The one entry through which shader source text becomes a parsed shader: the scanner and the grammar
// build a syntax tree, and when no error was collected buildParsedShader makes the ParsedShader. Errors and
// warnings of every stage go into the caller's CompileMessageSet with their lines.
//
// The compiler keeps process-wide state (scanner, parser stacks, compile state, currentShaderName): one
// compile at a time, on the main thread.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "gfx/device/DeviceTypes.h"
#include "gfx/shaders/compiler/CompileMessages.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

class ParsedShader;
class Shader;
struct ShaderSyntaxTree;

// Clears the set's messages, parses the text and builds the parsed shader. The tree (or null) goes to
// outTree; the caller destroys it with deleteShaderSyntaxTree. Null when the parse failed or any error
// was collected.
ParsedShader* compileShaderSource(const char* text, size_t length, DynamicArray<int32_t>& referencedShaders,
                                  bool resolveFromList, ShaderSyntaxTree*& outTree,
                                  CompileMessageSet& messages, RendererType rendererType, Shader* shader);

// Scanner and grammar over the text (a leading UTF-8 byte-order mark is skipped); the tree, or null when
// the parse aborted. Syntax errors are collected in messages; a tree may come back with errors.
ShaderSyntaxTree* parseShaderText(const char* text, size_t length, RendererType rendererType,
                                  CompileMessageSet& messages);

// The scanner alone over the text, as a compile runs it (its messages go into messages): the number of
// tokens. The measure against which the compile benchmark reports the grammar's and the builder's share.
int64_t scanShaderTextOnly(const char* text, size_t length, CompileMessageSet& messages);

// The name the last compile's source declared (empty until its name was read).
String& currentShaderName();

// Adds an error at the scanner's current line to the active compile's messages (formatted as
// "Shader error: <text>"); 0.
int reportShaderSyntaxError(const char* text);

// True when a sub-program with this platform text is skipped for the renderer type (null never skips).
bool filterSubProgramByRenderer(RendererType rendererType, const char* platformText);

// The most bytes one compile's token values may take (default: as many as the memory manager gives); a
// compile that needs more fails with an error. Tests lower it to reach that path.
void setShaderTokenMemoryLimit(size_t bytes);

// The device's Direct3D 11 capability tier the renderer filter tests (3 when no device said otherwise).
void setShaderCompileDirect3D11Tier(int32_t tier);

} // namespace vireo
