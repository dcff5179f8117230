// The remote table: cells, columns and rows, the received table form, and the client's request messages.
#include "network/peer/DataTable.h"

#include "network/peer/BitStream.h"
#include "network/peer/PeerFoundation.h"
#include "network/peer/TextCompressor.h"
#include "network/peer/UdpPeer.h"

#include <cstring>

namespace vireo {

namespace {

constexpr int32_t kTableNameCapacity = 32;
constexpr int32_t kTableColumnNameCapacity = 64;
constexpr int32_t kTableRequestColumnCapacity = 256;
constexpr uint32_t kTableMessageCountLimit = 255;

void tableAppendByte(BitStream& stream, uint32_t value) {
    const uint8_t byte = uint8_t(value);
    stream.appendBits(&byte, 8, true);
}

bool tableTakeByte(BitStream& stream, uint8_t* out) {
    return stream.takeBits(out, 8, true);
}

void tableAppendText(BitStream& stream, const char* text, int32_t capacity) {
    if (const TextCompressor* compressor = getTextCompressor()) {
        compressor->encodeText(text != nullptr ? text : "", capacity, stream, 0);
    }
}

bool tableDecodeText(char* buffer, int32_t capacity, BitStream& stream) {
    const TextCompressor* compressor = getTextCompressor();
    return compressor != nullptr && compressor->decodeText(buffer, capacity, stream, 0);
}

void tableAppendPassword(BitStream& stream, const char* password) {
    if (password != nullptr && password[0] != '\0') {
        stream.appendOneBit();
        tableAppendText(stream, password, kTableNameCapacity);
    } else {
        stream.appendZeroBit();
    }
}

uint32_t tableCount(uint32_t count) {
    return count < kTableMessageCountLimit ? count : kTableMessageCountLimit;
}

} // namespace

// ---- cells ----

void TableCell::clear() {
    VIREO_PEER_FREE(bytes);
    bytes = nullptr;
    numericValue = 0;
    pointerValue = 0;
    isEmpty = 1;
}

void TableCell::setNumber(double value) {
    clear();
    numericValue = value;
    isEmpty = 0;
}

void TableCell::setString(const char* text) {
    clear();
    if (text != nullptr) {
        const size_t length = std::strlen(text) + 1;
        bytes = static_cast<uint8_t*>(VIREO_PEER_ALLOC(length));
        std::memcpy(bytes, text, length);
        numericValue = double(length);
    }
    isEmpty = 0;
}

void TableCell::setBinary(const uint8_t* data, uint32_t length) {
    clear();
    if (data != nullptr && length > 0) {
        bytes = static_cast<uint8_t*>(VIREO_PEER_ALLOC(length));
        std::memcpy(bytes, data, length);
        numericValue = double(length);
    }
    isEmpty = 0;
}

void TableCell::setPointer(uint32_t value) {
    clear();
    pointerValue = value;
    isEmpty = 0;
}

void TableCell::transferOut(BitStream& stream, uint32_t columnType) const {
    stream.appendFlag(isEmpty != 0);
    if (isEmpty) {
        return;
    }
    switch (columnType) {
    case kColumnNumeric:
        stream.appendValue(numericValue);
        break;
    case kColumnString:
        tableAppendText(stream, bytes != nullptr ? reinterpret_cast<const char*>(bytes) : "",
                        int32_t(kTableLargestStringBytes));
        break;
    case kColumnPointer:
        stream.appendValue(pointerValue);
        break;
    case kColumnBinary: {
        const uint32_t length = bytes != nullptr ? uint32_t(numericValue) : 0;
        stream.appendValue(length);
        if (length > 0) {
            stream.alignAndAppendBytes(bytes, length);
        }
        break;
    }
    default:
        break;
    }
}

bool TableCell::transferIn(BitStream& stream, TableCell& cell, uint32_t columnType) {
    cell.clear();
    bool empty = false;
    if (!stream.takeFlag(&empty)) {
        return false;
    }
    if (empty) {
        return true;
    }
    switch (columnType) {
    case kColumnNumeric: {
        double value = 0;
        if (!stream.takeValue(&value)) {
            return false;
        }
        cell.setNumber(value);
        return true;
    }
    case kColumnString: {
        // The decoder stops at the capacity: the buffer is ours, not the sender's size.
        char* text = static_cast<char*>(VIREO_PEER_ALLOC(kTableLargestStringBytes + 1));
        const bool read = tableDecodeText(text, int32_t(kTableLargestStringBytes + 1), stream);
        if (read) {
            cell.setString(text);
        }
        VIREO_PEER_FREE(text);
        return read;
    }
    case kColumnPointer: {
        uint32_t value = 0;
        if (!stream.takeValue(&value)) {
            return false;
        }
        cell.setPointer(value);
        return true;
    }
    case kColumnBinary: {
        // Unsigned: a length of 0xFFFFFFFF (-1 as a signed value) is refused like any other too large.
        uint32_t length = 0;
        if (!stream.takeValue(&length) || length > kTableLargestBinaryBytes) {
            return false;
        }
        stream.alignRead();
        if (stream.unreadBits() / 8 < length) {
            return false;
        }
        cell.setBinary(stream.getData() + stream.getReadOffset() / 8, length);
        stream.skipBytes(length);
        return true;
    }
    default:
        return false;
    }
}

// ---- table ----

DataTable::DataTable() {
    TextCompressor::retainShared();
}

DataTable::~DataTable() {
    clear();
    TextCompressor::releaseShared();
}

int32_t DataTable::appendColumn(const char* name, uint32_t type) {
    if (name == nullptr || name[0] == '\0') {
        return -1;
    }
    TableColumn column;
    std::strncpy(column.name, name, sizeof(column.name) - 1);
    column.type = type;
    m_columns.push(column);
    m_rows.forEach(
        [](uint32_t, void* value) { static_cast<TableRow*>(value)->push(VIREO_PEER_NEW(TableCell)); });
    return int32_t(m_columns.size() - 1);
}

TableRow* DataTable::insertRow(uint32_t rowId) {
    if (m_rows.contains(rowId)) {
        return nullptr;
    }
    TableRow* row = VIREO_PEER_NEW(TableRow);
    for (uint32_t i = 0; i < m_columns.size(); ++i) {
        row->push(VIREO_PEER_NEW(TableCell));
    }
    m_rows.insert(rowId, row);
    return row;
}

void DataTable::freeRow(TableRow* row) {
    for (uint32_t i = 0; i < row->size(); ++i) {
        VIREO_PEER_DELETE((*row)[i]);
    }
    VIREO_PEER_DELETE(row);
}

bool DataTable::deleteRow(uint32_t rowId) {
    TableRow* row = static_cast<TableRow*>(m_rows.remove(rowId));
    if (row == nullptr) {
        return false;
    }
    freeRow(row);
    return true;
}

void DataTable::clear() {
    m_rows.forEach([this](uint32_t, void* value) { freeRow(static_cast<TableRow*>(value)); });
    m_rows.clear();
    m_columns.clear(true);
}

bool DataTable::transferIn(BitStream& stream) {
    uint32_t columnCount = 0;
    if (!stream.takeValue(&columnCount) || columnCount > kTableLargestColumnCount) {
        return false;
    }
    clear();
    for (uint32_t i = 0; i < columnCount; ++i) {
        char name[kTableNameCapacity] = {};
        uint8_t type = 0;
        if (!tableDecodeText(name, kTableNameCapacity, stream) || !tableTakeByte(stream, &type) ||
            type >= kColumnTypeCount) {
            return false;
        }
        if (name[0] == '\0' || appendColumn(name, type) < 0) {
            return false;
        }
    }
    uint32_t rowCount = 0;
    if (!stream.takeValue(&rowCount) || rowCount > kTableLargestRowCount) {
        return false;
    }
    for (uint32_t r = 0; r < rowCount; ++r) {
        uint32_t rowId = 0;
        uint32_t cellCount = 0;
        if (!stream.takeValue(&rowId)) {
            return false;
        }
        TableRow* row = insertRow(rowId);
        if (row == nullptr) {
            return false;
        }
        if (!stream.takeValue(&cellCount)) {
            deleteRow(rowId);
            return false;
        }
        for (uint32_t c = 0; c < cellCount; ++c) {
            // Unsigned: an index of 0xFFFFFFFF is outside the table, not below it.
            uint32_t columnIndex = 0;
            if (!stream.takeValue(&columnIndex) || columnIndex >= m_columns.size() ||
                !TableCell::transferIn(stream, *(*row)[columnIndex], m_columns[columnIndex].type)) {
                deleteRow(rowId);
                return false;
            }
        }
    }
    return true;
}

bool DataTable::readFromBytes(const uint8_t* bytes, uint32_t length) {
    if (bytes == nullptr) {
        return false;
    }
    BitStream stream(bytes, length, false);
    return transferIn(stream);
}

// ---- client ----

TableServiceClient::TableServiceClient() {
    TextCompressor::retainShared();
}

TableServiceClient::~TableServiceClient() {
    TextCompressor::releaseShared();
}

void TableServiceClient::send(const BitStream& stream, const NetAddress& address, bool broadcast) {
    peer->queueSendStream(stream, kPriorityHigh, kGuaranteedInOrder, 0, AddressOrId::fromAddress(address),
                          broadcast);
}

void TableServiceClient::requestRows(const uint8_t tag[3], const char* tableName, const char* password,
                                     const char* const* columnNames, uint32_t columnCount,
                                     const TableQueryFilter* filters, uint32_t filterCount,
                                     const uint32_t* rowIds, uint32_t rowIdCount, const NetAddress& address,
                                     bool broadcast) {
    if (tableName == nullptr || tableName[0] == '\0' || peer == nullptr) {
        return;
    }
    BitStream stream;
    tableAppendByte(stream, kMsgTableQuery);
    stream.appendBytes(tag, 3);
    tableAppendText(stream, tableName, kTableNameCapacity);
    tableAppendPassword(stream, password);
    const uint32_t columns = columnNames != nullptr ? tableCount(columnCount) : 0;
    tableAppendByte(stream, columns);
    for (uint32_t i = 0; i < columns; ++i) {
        tableAppendText(stream, columnNames[i], kTableRequestColumnCapacity);
    }
    const uint32_t filterTotal = filters != nullptr ? tableCount(filterCount) : 0;
    tableAppendByte(stream, filterTotal);
    for (uint32_t i = 0; i < filterTotal; ++i) {
        const TableQueryFilter& filter = filters[i];
        tableAppendText(stream, filter.columnName, kTableColumnNameCapacity);
        tableAppendByte(stream, filter.columnType);
        tableAppendByte(stream, filter.operation);
        if (filter.operation < kTableFilterWithoutOperandFirst) {
            filter.cell.transferOut(stream, filter.columnType);
        }
    }
    const uint32_t ids = rowIds != nullptr ? tableCount(rowIdCount) : 0;
    tableAppendByte(stream, ids);
    for (uint32_t i = 0; i < ids; ++i) {
        stream.appendValue(rowIds[i]);
    }
    send(stream, address, broadcast);
}

void TableServiceClient::writeRow(const uint8_t tag[3], const char* tableName, const char* password,
                                  uint8_t updateMode, bool hasRowId, uint32_t rowId,
                                  const TableCellUpdate* updates, uint32_t updateCount,
                                  const NetAddress& address, bool broadcast) {
    if (tableName == nullptr || tableName[0] == '\0' || peer == nullptr || updates == nullptr ||
        updateCount == 0) {
        return;
    }
    BitStream stream;
    tableAppendByte(stream, kMsgTableUpdateRow);
    stream.appendBytes(tag, 3);
    tableAppendText(stream, tableName, kTableNameCapacity);
    tableAppendPassword(stream, password);
    tableAppendByte(stream, updateMode);
    stream.appendFlag(hasRowId);
    if (hasRowId) {
        stream.appendValue(rowId);
    }
    const uint32_t count = tableCount(updateCount);
    tableAppendByte(stream, count);
    for (uint32_t i = 0; i < count; ++i) {
        tableAppendText(stream, updates[i].columnName, kTableColumnNameCapacity);
        tableAppendByte(stream, updates[i].columnType);
        updates[i].cell.transferOut(stream, updates[i].columnType);
    }
    send(stream, address, broadcast);
}

void TableServiceClient::deleteRow(const char* tableName, const char* password, uint32_t rowId,
                                   const NetAddress& address, bool broadcast) {
    if (tableName == nullptr || tableName[0] == '\0' || peer == nullptr) {
        return;
    }
    BitStream stream;
    tableAppendByte(stream, kMsgTableRemoveRow);
    tableAppendText(stream, tableName, kTableNameCapacity);
    tableAppendPassword(stream, password);
    stream.appendValue(rowId);
    send(stream, address, broadcast);
}

} // namespace vireo
