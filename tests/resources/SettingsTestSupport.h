#pragma once
// Shared by the settings tests: counting error reports, writing and reading a settings object in every
// stream kind, its type tree, the converting read over a stored tree, and the same data in the opposite
// byte order, made by walking the type tree over the written bytes (so the tree and the stream must agree
// field for field for the walk to land on the end).

#include "core/containers/DynamicArray.h"
#include "core/log/Log.h"
#include "core/objects/Object.h"
#include "serialize/ConvertingReader.h"
#include "serialize/PagedSources.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstring>

namespace vireo {

inline std::atomic<int> g_settingsTestErrorReports{0};

inline bool settingsTestCountingListener(int level, const char*, va_list) {
    if (level == kDiagnosticLevelError) {
        ++g_settingsTestErrorReports;
    }
    return true;
}

// Installs the counting listener once per process and resets the count.
inline void settingsTestResetReports() {
    static bool installed = false;
    if (!installed) {
        addLogListener(settingsTestCountingListener);
        installed = true;
    }
    g_settingsTestErrorReports = 0;
}

inline int settingsTestReports() {
    return g_settingsTestErrorReports.load();
}

using SettingsTestBytes = DynamicArray<uint8_t>;

inline SettingsTestBytes settingsTestWrite(Object& object) {
    SettingsTestBytes bytes;
    ByteArrayPagedOutput sink(&bytes);
    StreamWriter writer;
    writer.cursor.open(&sink);
    object.transferStreamWrite(writer);
    EXPECT_TRUE(writer.cursor.finish());
    return bytes;
}

// Reads the first length bytes (all by default) into object with the stream reader of the given byte order;
// the end position is returned.
inline uint32_t settingsTestRead(Object& object, const SettingsTestBytes& bytes, bool swapped,
                                 uint32_t length = 0xffffffffu) {
    ByteArrayPagedInput source(&bytes);
    const uint32_t region = length < bytes.size() ? length : static_cast<uint32_t>(bytes.size());
    if (swapped) {
        SwappedStreamReader reader;
        reader.cursor.open(&source, 0, region);
        object.transferStreamReadSwapped(reader);
        return reader.cursor.close();
    }
    StreamReader reader;
    reader.cursor.open(&source, 0, region);
    object.transferStreamRead(reader);
    return reader.cursor.close();
}

inline void settingsTestBuildTree(Object& object, TypeTree& tree, uint32_t objectSize) {
    TypeTreeBuilder builder(&tree, 0, &object, objectSize);
    object.transferTypeTree(builder);
}

inline void settingsTestConvertingRead(Object& object, const TypeTree& tree, const SettingsTestBytes& bytes,
                                       bool swapped) {
    ByteArrayPagedInput source(&bytes);
    ConvertingReader reader;
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    reader.initialize(&tree, 0, size, swapped ? kTransferSwapBytes : 0).open(&source, 0, size);
    object.transferConvertingRead(reader);
    reader.cursor.close();
}

// Swaps every multi-byte leaf and array count of node's data at position; returns the position after it.
inline uint32_t settingsTestSwapNode(const TypeTreeNode& node, SettingsTestBytes& bytes, uint32_t position) {
    auto reverse = [&](uint32_t at, uint32_t size) {
        if (static_cast<uint64_t>(at) + size <= bytes.size()) {
            std::reverse(bytes.data() + at, bytes.data() + at + size);
        }
    };
    if (node.isArray != 0) {
        uint32_t count = 0;
        if (static_cast<uint64_t>(position) + 4 <= bytes.size()) {
            std::memcpy(&count, bytes.data() + position, 4);
        }
        reverse(position, 4);
        position += 4;
        const TypeTreeNode* element =
            node.firstChild() != nullptr ? node.firstChild()->nextSibling() : nullptr;
        for (uint32_t k = 0; element != nullptr && k < count && position < bytes.size(); ++k) {
            position = settingsTestSwapNode(*element, bytes, position);
        }
    } else if (node.childCount == 0) {
        const uint32_t size = node.byteSize > 0 ? static_cast<uint32_t>(node.byteSize) : 0;
        reverse(position, size);
        position += size;
    } else {
        for (const TypeTreeNode* child = node.firstChild(); child != nullptr; child = child->nextSibling()) {
            position = settingsTestSwapNode(*child, bytes, position);
        }
    }
    if ((node.metaFlags & kMetaAlignAfter) != 0) {
        position = (position + 3u) & ~3u;
    }
    return position;
}

// The written bytes in the opposite byte order; the walk must end exactly at the end of the data.
inline SettingsTestBytes settingsTestSwapped(const TypeTree& tree, const SettingsTestBytes& native) {
    SettingsTestBytes swapped(native);
    const uint32_t end = settingsTestSwapNode(tree, swapped, 0);
    EXPECT_EQ(end, native.size()) << "the type tree and the stream disagree";
    return swapped;
}

inline bool settingsTestSameBytes(const SettingsTestBytes& a, const SettingsTestBytes& b) {
    return a.size() == b.size() && (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

inline int32_t settingsTestInt32At(const SettingsTestBytes& bytes, uint32_t offset) {
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

} // namespace vireo
