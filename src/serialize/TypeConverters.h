#pragma once
// The process-wide table of type converters: for a stored field whose type name differs from the one the
// running class reads, the function registered for (stored type name, wanted type name) reads the stored
// value and writes it into the destination in the wanted type. The resource database registers the
// primitive conversions (every integer width and the boolean into one another, float to double, double to
// float, signed 32-bit to float); classes may add converters of their own types.

#include "serialize/ConvertingReader.h"

namespace vireo {

// Creates the empty table (process start); destroys it (process exit); empties it (resource database
// teardown). registerTypeConverter creates the table when it does not exist yet.
void createTypeConverterTable();
void destroyTypeConverterTable();
void clearTypeConverterTable();

// Inserts the entry or replaces the function of an existing one. The names are kept as the caller's
// pointers (string literals).
void registerTypeConverter(const char* storedTypeName, const char* wantedTypeName, TypeConverterFn function);
// The function registered for the pair, or null (also when there is no table).
TypeConverterFn findTypeConverter(const char* storedTypeName, const char* wantedTypeName);
// Number of entries (0 without a table).
size_t countTypeConverters();

// Registers the 75 primitive conversions.
void registerPrimitiveConverters();

} // namespace vireo
