#pragma once
// The shader source scanner: a generated longest-match automaton (ShaderScanner.l) that turns shader
// text into the grammar's tokens, keeps the line number, skips comments and honours the line-number and
// message directives. One scanner per process, started and stopped by parseShaderText.

#include <cstddef>
#include <cstdint>

namespace vireo {

// The longest text the scanner reads: its positions are int, and the storage holds two NULs more.
inline constexpr size_t kShaderScanMaxBytes = 0x7FFFFFFFu - 2;

// Copies the bytes (two NULs appended) into a new current buffer; line 1, the initial start condition.
// False, with a compile error at line 1 and no buffer made, when the text is longer than
// kShaderScanMaxBytes or its copy cannot be allocated.
bool beginShaderScan(const char* bytes, size_t count);
// The next token code (0 at end of input); its value is in the grammar's value cell.
int nextShaderToken();
// Frees the current buffer.
void deleteScanBuffer();
// The line of the scanner's position (1 at the start of a scan).
int32_t currentShaderScanLine();

// The most digits the line-number directive reads.
inline constexpr int kLineDirectiveMaxDigits = 255;

} // namespace vireo
