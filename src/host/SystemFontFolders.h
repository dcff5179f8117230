#pragma once
// The operating system's font folders and the font files in them. Linux keeps fonts in the XDG and
// fontconfig folders and below them (never at the top), so the listing goes down every sub-folder.

#include "core/containers/StringVector.h"

namespace vireo::host {

// The system's font folders in the order they are searched: /usr/share/fonts, /usr/local/share/fonts and
// the user's $XDG_DATA_HOME/fonts (default ~/.local/share/fonts), and ~/.fonts.
StringVector getSystemFontFolders();

// Appends every regular file below folder, recursively, in path order (byte-wise), whose extension with
// 'A'..'Z' lowered is one of extensions. A folder that cannot be read adds nothing; symbolic links to
// folders are not followed, so a link cycle cannot make the walk endless.
void listFontFilesBelow(const char* folder, const char* const* extensions, int extensionCount,
                        StringVector& out);

} // namespace vireo::host
