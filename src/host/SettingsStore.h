#pragma once
// The registry of this host: keys holding named, typed values, reached through handles.
//
// The current user's branch is the per-user settings store, kept in files under the settings folder
// ($XDG_CONFIG_HOME/vireo, else ~/.config/vireo). A key is a folder: each element of the key path
// (elements are separated by '\'; empty ones are skipped) names one folder level, with '/', '%', control
// bytes, DEL and a leading '.' written as %XX (two upper-case hexadecimal digits). A key's values live in
// the one file ".values" inside its folder, which every change replaces atomically: the new contents go
// to a temporary file in the same folder, which is flushed to the disk and renamed over the old one, so a
// process killed in the middle leaves either the old values or the new ones. Changes to one key are
// serialised within the process and, through a lock on the key's folder, between processes. The temporary
// file is named ".values.tmp.<process id>.<counter>"; one that a killed writer left behind is removed when
// the key is next opened (or created while it exists) and no writer holds the folder's lock.
//
// Values file, little-endian: the 8 bytes "VRSETKEY", the format version (u32, 1), the value count (u32);
// per value its name length (u32), type (u32), data length (u32), then the name's bytes and the data; last
// the MurmurHash2A (seed 0) of every byte before it (u32). A file that does not parse is reported, counts
// as holding no values (queries answer ERROR_BADDB), and is replaced by the next change of that key.
//
// The local machine's branch answers read-only from the running system (the first processor's key in
// the hardware description, with its processor name string); the classes root holds nothing. Neither can
// be written.
//
// Names are compared byte for byte (case matters) in the user's branch and without regard to ASCII case
// in the system branch. The narrow calls take the program's UTF-8 as it is; the wide calls convert names
// and the data of the string types (1, 2, 7) between UTF-16 and the stored UTF-8.

#include "core/containers/String.h"

#include <cstdint>

namespace vireo::host {

using RegistryKey = uintptr_t;

inline constexpr RegistryKey HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr RegistryKey HKEY_CURRENT_USER = 0x80000001u;
inline constexpr RegistryKey HKEY_LOCAL_MACHINE = 0x80000002u;

// Access rights of an opened key. Reading values needs KEY_QUERY_VALUE, writing or deleting them
// KEY_SET_VALUE; the other bits are accepted (KEY_WOW64_64KEY and KEY_WOW64_32KEY have no effect here).
inline constexpr uint32_t KEY_QUERY_VALUE = 0x1;
inline constexpr uint32_t KEY_SET_VALUE = 0x2;
inline constexpr uint32_t KEY_CREATE_SUB_KEY = 0x4;
inline constexpr uint32_t KEY_ENUMERATE_SUB_KEYS = 0x8;
inline constexpr uint32_t KEY_NOTIFY = 0x10;
inline constexpr uint32_t KEY_WOW64_64KEY = 0x100;
inline constexpr uint32_t KEY_WOW64_32KEY = 0x200;
inline constexpr uint32_t DELETE = 0x10000;
inline constexpr uint32_t KEY_READ = 0x20019;
inline constexpr uint32_t KEY_WRITE = 0x20006;
inline constexpr uint32_t KEY_ALL_ACCESS = 0xF003F;

inline constexpr uint32_t REG_NONE = 0;
inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_EXPAND_SZ = 2;
inline constexpr uint32_t REG_BINARY = 3;
inline constexpr uint32_t REG_DWORD = 4;
inline constexpr uint32_t REG_MULTI_SZ = 7;
inline constexpr uint32_t REG_QWORD = 11;

inline constexpr uint32_t REG_CREATED_NEW_KEY = 1;
inline constexpr uint32_t REG_OPENED_EXISTING_KEY = 2;

// Limits: a value name of at most 16383 bytes, value data of at most 16 MB, a values file of at most
// 64 MB.
inline constexpr uint32_t kRegistryMaxValueNameLength = 16383;
inline constexpr uint32_t kRegistryMaxValueBytes = 16u << 20;
inline constexpr uint64_t kRegistryMaxValuesFileBytes = 64u << 20;

// Every call returns ERROR_SUCCESS or an error code (HostErrors.h). parent is one of the three roots or an
// opened key; subKey may be null or empty for the parent itself.
//
// Opens the key, creating it and every missing key above it (disposition, when not null, tells which).
int32_t regCreateKey(RegistryKey parent, const char* subKey, uint32_t access, RegistryKey* result,
                     uint32_t* disposition);
// Opens an existing key: ERROR_FILE_NOT_FOUND when it does not exist.
int32_t regOpenKey(RegistryKey parent, const char* subKey, uint32_t access, RegistryKey* result);
int32_t regCloseKey(RegistryKey key);
// A value's type, data and size. With data null, *size (when size is not null) gets the data length.
// With data, *size is the buffer's length on entry and the data length on return; a buffer that is too
// small gives ERROR_MORE_DATA and nothing is copied. A missing value gives ERROR_FILE_NOT_FOUND; a key
// deleted since it was opened ERROR_KEY_DELETED. A null or empty name is the key's default value.
int32_t regQueryValue(RegistryKey key, const char* name, uint32_t* type, uint8_t* data, uint32_t* size);
int32_t regSetValue(RegistryKey key, const char* name, uint32_t type, const uint8_t* data, uint32_t size);
int32_t regDeleteValue(RegistryKey key, const char* name);
// Deletes the sub-key with its values and every key below it. The key vanishes at once (its folder is
// first renamed aside), so a process killed during the deletion leaves no half-deleted key.
int32_t regDeleteTree(RegistryKey parent, const char* subKey);

int32_t regCreateKeyW(RegistryKey parent, const char16_t* subKey, uint32_t access, RegistryKey* result,
                      uint32_t* disposition);
int32_t regOpenKeyW(RegistryKey parent, const char16_t* subKey, uint32_t access, RegistryKey* result);
// Sizes are in bytes; string data is UTF-16 (two bytes per code unit).
int32_t regQueryValueW(RegistryKey key, const char16_t* name, uint32_t* type, uint8_t* data, uint32_t* size);
int32_t regSetValueW(RegistryKey key, const char16_t* name, uint32_t type, const uint8_t* data,
                     uint32_t size);

// The settings folder as the store finds it now (the environment is read on every call); empty when
// there is no home folder.
String getSettingsStoreFolder();

// Checks the bytes of one values file as the store reads it: true with the number of values when it
// parses, else false with the reason. Nothing is stored (the fuzz entry point and tests use it).
bool checkSettingsValuesFile(const uint8_t* bytes, size_t size, uint32_t* valueCount, String& reason);

} // namespace vireo::host
