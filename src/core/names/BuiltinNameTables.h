#pragma once
// The built-in name tables: the fixed names that shader programs and materials use for built-in matrices,
// vectors and textures, mapped to small integers and back.
//   table 0: 15 matrix parameters of GPU programs (parameter slots 0-14)
//   table 1: the one vector parameter (parameter slot 15)
//   table 2: 118 built-in vector properties, and 16 more names of some of them
//   table 3: 15 built-in matrix properties, and 5 more names of some of them
//   table 4: 14 built-in textures
// A name's value is its position in its list; the extra names carry their own values. The tables are
// built once (by the interned-name code), only read afterwards, and freed at shutdown.

#include "core/containers/DynamicArray.h"

#include <cstdint>

namespace vireo {

struct BuiltinNamePair {
    const char* name;
    int32_t value;
};

using BuiltinNameTable = DynamicArray<BuiltinNamePair>;

class BuiltinNameTables {
public:
    static constexpr int kTableCount = 5;

    // Builds the process-wide record (nothing when it exists already).
    static void create();
    // Frees it; the global pointer becomes null.
    static void destroy();
    // The record, or null before create and after destroy.
    static const BuiltinNameTables* get();

    // The first pair whose name equals name byte for byte; false (out untouched) when there is none.
    static bool lookup(const BuiltinNameTable& table, const char* name, int32_t* outValue);

    BuiltinNameTable tables[kTableCount];
};

// Lookups; false when the tables do not exist or the name is not built in. The value is written only when
// found and outValue is not null.
bool findBuiltinMatrixName(const char* name, int32_t* outValue);     // table 0
bool findBuiltinVectorName(const char* name, int32_t* outValue);     // table 1
bool findBuiltinPropertyName(const char* name, int32_t* outValue);   // table 2
bool findBuiltinTableThreeName(const char* name, int32_t* outValue); // table 3
bool findBuiltinTableFourName(const char* name, int32_t* outValue);  // table 4

// The name at position value of a list; the empty text for a value outside the list.
const char* builtinMatrixNameAt(int32_t value);     // list 0
const char* builtinPropertyNameAt(int32_t value);   // list 2
const char* builtinTableThreeNameAt(int32_t value); // list 3
const char* builtinTableFourNameAt(int32_t value);  // list 4

// Sizes of the five name lists.
inline constexpr int32_t kBuiltinMatrixNameCount = 15;
inline constexpr int32_t kBuiltinVectorNameCount = 1;
inline constexpr int32_t kBuiltinPropertyNameCount = 118;
inline constexpr int32_t kBuiltinTableThreeNameCount = 15;
inline constexpr int32_t kBuiltinTableFourNameCount = 14;

// Where a program's built-in parameters live: slots 0-14 for the matrices of table 0, slot 15 for the
// vector of table 1.
struct BuiltinParameterSlot {
    int32_t location = -1;
    int16_t rowCount = 0;
    int16_t columnCount = 0;
    int32_t arrayIndex = -1; // -1: not an array element
};

struct BuiltinParameterSlots {
    static constexpr int kSlotCount = 16;

    // When name is a table-0 matrix, fills its slot (the 16-bit values are the low halves of the given
    // ints) and returns true; otherwise writes nothing and returns false.
    bool setMatrix(const char* name, int32_t location, int32_t rowCount, int32_t columnCount,
                   int32_t arrayIndex);
    // The same for the table-1 vector (slot 15 + value); only the first 16-bit value is written.
    bool setVector(const char* name, int32_t location, int32_t rowCount, int32_t arrayIndex);

    BuiltinParameterSlot slots[kSlotCount];
};

} // namespace vireo
