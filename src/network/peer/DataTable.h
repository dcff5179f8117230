#pragma once
// The in-memory table of the remote table service (typed columns, rows keyed by a 32-bit row id, typed
// cells), the bit-stream form in which a table arrives, and the client plugin that sends the service its
// three requests: query rows, write a row, delete a row. Counts, lengths and indices of a received table are
// unsigned and checked against their bounds and the bytes present before they are used.
#include "network/peer/NetAddress.h"
#include "network/peer/OrderedMap.h"
#include "network/peer/PeerContainers.h"
#include "network/peer/PeerPlugin.h"

#include <cstdint>

namespace vireo {

class BitStream;

enum ColumnType : uint32_t {
    kColumnNumeric = 0, // a 64-bit float
    kColumnString = 1,
    kColumnBinary = 2,
    kColumnPointer = 3, // a 32-bit value
};
inline constexpr uint32_t kColumnTypeCount = 4;

// Bounds of a received table form.
inline constexpr uint32_t kTableLargestColumnCount = 10000;
inline constexpr uint32_t kTableLargestRowCount = 100000;
inline constexpr uint32_t kTableLargestBinaryBytes = 10000000;
inline constexpr uint32_t kTableLargestStringBytes = 65535;

// The service's message ids.
inline constexpr uint8_t kMsgTableQuery = 75;
inline constexpr uint8_t kMsgTableUpdateRow = 76;
inline constexpr uint8_t kMsgTableRemoveRow = 77;

struct TableCell {
    TableCell() = default;
    ~TableCell() { clear(); }
    TableCell(const TableCell&) = delete;
    TableCell& operator=(const TableCell&) = delete;

    void setNumber(double value);
    void setNumber(int32_t value) { setNumber(double(value)); }
    // Copies the text with its terminator; null gives no block and a length of 0.
    void setString(const char* text);
    void setBinary(const uint8_t* data, uint32_t length);
    void setPointer(uint32_t value);
    // Frees the block; the cell is empty again.
    void clear();

    void transferOut(BitStream& stream, uint32_t columnType) const;
    // False when the stream ends early, a length is out of bounds, the type is unknown or no text compressor
    // is held (the cell is then left cleared). Writing texts without a compressor writes nothing for them.
    static bool transferIn(BitStream& stream, TableCell& cell, uint32_t columnType);

    uint8_t isEmpty = 1;
    double numericValue = 0; // for strings and binary blocks: the byte length
    uint8_t* bytes = nullptr;
    uint32_t pointerValue = 0;
};

struct TableColumn {
    char name[64] = {};
    uint32_t type = kColumnNumeric;
};

using TableRow = NetList<TableCell*>;

// Tables and the client hold a reference of the shared text compressor, whose codes their texts use.
class DataTable {
public:
    DataTable();
    ~DataTable();
    DataTable(const DataTable&) = delete;
    DataTable& operator=(const DataTable&) = delete;

    // -1 for an empty name; else the new column's index (every row gets an empty cell in it).
    int32_t appendColumn(const char* name, uint32_t type);
    // Null when the id exists.
    TableRow* insertRow(uint32_t rowId);
    bool deleteRow(uint32_t rowId);
    TableRow* row(uint32_t rowId) const { return static_cast<TableRow*>(m_rows.get(rowId)); }
    uint32_t rowCount() const { return m_rows.size(); }
    void clear();
    const NetList<TableColumn>& columns() const { return m_columns; }
    const OrderedMapPage* firstLeaf() const { return m_rows.firstLeaf(); }

    // False, with the table left holding what was read before the fault, for a form out of its bounds.
    bool transferIn(BitStream& stream);
    bool readFromBytes(const uint8_t* bytes, uint32_t length);

private:
    void freeRow(TableRow* row);
    OrderedMap m_rows;
    NetList<TableColumn> m_columns;
};

struct TableQueryFilter {
    TableCell cell;
    uint32_t operation = 0; // 0-7, defined by the service
    uint32_t columnType = kColumnNumeric;
    char columnName[64] = {};
};

struct TableCellUpdate {
    TableCell cell;
    uint32_t columnType = kColumnNumeric;
    char columnName[64] = {};
};

// Filter operations that carry no operand.
inline constexpr uint32_t kTableFilterWithoutOperandFirst = 6;

class TableServiceClient : public PeerPlugin {
public:
    TableServiceClient();
    ~TableServiceClient() override;
    void requestRows(const uint8_t tag[3], const char* tableName, const char* password,
                     const char* const* columnNames, uint32_t columnCount, const TableQueryFilter* filters,
                     uint32_t filterCount, const uint32_t* rowIds, uint32_t rowIdCount,
                     const NetAddress& address, bool broadcast);
    void writeRow(const uint8_t tag[3], const char* tableName, const char* password, uint8_t updateMode,
                  bool hasRowId, uint32_t rowId, const TableCellUpdate* updates, uint32_t updateCount,
                  const NetAddress& address, bool broadcast);
    void deleteRow(const char* tableName, const char* password, uint32_t rowId, const NetAddress& address,
                   bool broadcast);

private:
    void send(const BitStream& stream, const NetAddress& address, bool broadcast);
};

} // namespace vireo
