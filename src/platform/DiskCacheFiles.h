#pragma once
// The disk cache on disk: where the cache root is, how cache folders and entries are named, the two small
// text files that describe a cache folder and a cache entry, the temporary folders that downloads are
// written into before they become entries, and the file functions the cache objects and the writers of
// entries call. Paths are UTF-8 with '/' separators; times are 64-bit seconds since 1970.
//
// Layout: L/V/C is the cache root R (L the local application-data folder); R/F a cache folder (R itself
// for the empty name) with its information file R/F/I; R/F/K an entry (K the entry key) with its entry
// information file R/F/K/I; R/T/G a temporary folder with its marker file R/T/G/M.
//
// Information files are written whole into a temporary file beside them, flushed to the disk and renamed
// over the old file, so a process killed at any moment of a write leaves the old file or the new one,
// never a part of either.

#include "core/containers/String.h"
#include "core/containers/StringVector.h"

#include <cstdint>
#include <string_view>

namespace vireo {

inline constexpr char kCacheVendorFolderName[] = "Vireo";                // V, 5 characters
inline constexpr char kCacheRootFolderName[] = "DownloadedFiles";        // C, 15 characters
inline constexpr char kCacheLegacyRootFolderName[] = "Downloaded Files"; // the older C, 16 characters
inline constexpr char kCacheTemporaryFolderName[] = "temp";              // T, 4 characters
inline constexpr char kCacheMarkerFileName[] = "active";                 // M, 6 characters
inline constexpr char kCacheInfoFileName[] = "__info";                   // I
// Between the company and product names of a cache folder's name.
inline constexpr char kCacheFolderNameSeparator[] = "_";
// The url's file name is cut before this character.
inline constexpr char kCacheUrlCutCharacter = '?';
// The suffix a written information file has while it is being written.
inline constexpr char kCacheInfoWritingSuffix[] = ".writing";

// The per-user local application-data folder, computed once per process (empty: computed again).
String getLocalAppDataPath();
// R: empty when the local application-data folder is unknown.
String getCacheRootPath();
// R joined with relative (R itself when empty); with create, the folder is made first (empty on failure).
String resolveCachePath(std::string_view relative, bool create);
// Makes the folder and its missing parents; false when a regular file stands in the way.
bool createDirectoryRecursive(std::string_view path);
// The bytes of the files below path (0 for a path that is not a folder).
uint64_t getDirectorySize(std::string_view path);

// The company and product names of the application settings, each made safe for a file name (the legacy
// rule when asked), joined by the separator.
String makeCacheFolderName(bool legacy);
String makeCacheFolderNameFrom(const String& company, const String& product, bool legacy);
// The SHA-1 (40 hexadecimal digits) of the url's file name, cut at the cut character, and the version
// (decimal) when it is not 0.
String makeCacheEntryKey(std::string_view url, int32_t version);

// The folder information file: line 1 the expiry (64-bit), line 2 the format number 1, line 3 the oldest
// entry's last use. False when it cannot be read or holds no line; with one line the expiry alone.
bool readCacheFolderInfo(std::string_view folderPath, int64_t* expiry, int64_t* oldest);
// Writes the folder information file; false when it cannot be written.
bool writeCacheFolderInfo(std::string_view folderPath, int64_t expiry, int64_t oldest);
// The entry information file: line 1 a negative marker, line 2 the last use, line 3 the file count N, then
// N names. False for a file that cannot be read, has no line or a line 1 of 0 or more, or lacks a line that
// is asked for; the count is checked against the file before the list is sized for it.
bool readCacheEntryInfo(std::string_view entryPath, int64_t* time, StringVector* names);
// Writes the entry information file; the bytes written, 0 on failure.
uint32_t writeCacheEntryInfo(std::string_view entryPath, const StringVector& names, int64_t time);
uint32_t writeCacheEntryInfoNow(std::string_view entryPath, const StringVector& names);

// A new folder R/T/G (G 32 lower-case hexadecimal digits from a new GUID); empty on failure.
String makeTemporaryCachePath();
// Moves a file or folder into place (never replacing one) and clears its temporary attribute.
bool moveIntoCache(std::string_view from, std::string_view to);
// Deletes every temporary folder but those whose marker file exists and something inside is in use.
void removeStaleTemporaryFolders();
// Seconds since 1970, 64 bits.
int64_t getCurrentTime();

// Text of an information file written whole: temporary file, flush to the disk, rename over the old one.
bool writeCacheInfoFileAtomically(std::string_view path, const String& text);

} // namespace vireo
