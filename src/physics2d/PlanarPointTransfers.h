#pragma once
// The stored shapes of the 2D colliders' point lists, in every transfer kind: a point array is a counted
// array of two-float elements (Vector2), a path list a counted array of such arrays. Stream reads check
// each count against the bytes present before anything is allocated.

#include "core/containers/DynamicArray.h"
#include "gfx/textures/PolygonPathList.h"
#include "math/Vector.h"
#include "serialize/ConvertingReader.h"
#include "serialize/PrimitiveTypeNames.h"
#include "serialize/ReferenceRemapper.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/StringTransfers.h"
#include "serialize/TypeTree.h"
#include "serialize/ValueTypeTransfers.h"

#include <cstdint>
#include <type_traits>

namespace vireo {

// The bytes of one stored point and the least bytes of one stored path (its count).
inline constexpr uint32_t kPlanarStoredPointBytes = 8;
inline constexpr uint32_t kPlanarStoredPathMinBytes = 4;

// ---- type trees ----

inline void planarPointArrayTypeTree(TypeTreeBuilder& builder, void* address, const char* fieldName,
                                     const char* elementName) {
    builder.beginNode(fieldName, kVectorTypeName, address, 0);
    builder.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
    addVector2Field(builder, nullptr, elementName, 0);
    builder.endNodeVariableSize();
    builder.endNode();
}

// ---- converting reads ----

template <typename Points> void planarPointArrayConvertingRead(ConvertingReader& reader, Points& points) {
    transferArrayConvertingRead(
        reader, kVector2TypeName, true,
        [&](uint32_t n) {
            points.clear();
            points.resize(n, Vector2{0.0f, 0.0f});
        },
        [&](uint32_t k) { transferValueConvertingRead(reader, points[k]); },
        [&](uint32_t k, TypeConverterFn converter) { converter(&points[k], reader); });
}

// ---- stream kinds ----

template <typename Kind, typename Points> void planarPointArrayStream(Kind& kind, Points& points) {
    uint32_t count = static_cast<uint32_t>(points.size());
    kind.transferElementCount(count, kPlanarStoredPointBytes);
    if constexpr (Kind::kIsReading) {
        points.clear();
        points.resize(count, Vector2{0.0f, 0.0f});
    }
    for (uint32_t i = 0; i < count; ++i) {
        kind.transfer(points[i].x);
        kind.transfer(points[i].y);
    }
}

// A point array field of a class in any kind.
template <typename Kind>
void transferPlanarPointArrayField(Kind& kind, DynamicArray<Vector2>& points, const char* fieldName) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        planarPointArrayTypeTree(kind, &points, fieldName, kArrayElementName);
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (kind.beginFieldOrConvert(&points, fieldName, kVectorTypeName)) {
            planarPointArrayConvertingRead(kind, points);
            kind.endField();
        }
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        (void)kind;
        (void)points;
        (void)fieldName;
    } else {
        (void)fieldName;
        planarPointArrayStream(kind, points);
    }
}

// A path list field of a class in any kind.
template <typename Kind>
void transferPlanarPathListField(Kind& kind, PolygonPathList& paths, const char* fieldName) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(fieldName, kVectorTypeName, &paths, 0);
        kind.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
        planarPointArrayTypeTree(kind, nullptr, kArrayElementName, kArrayElementName);
        kind.endNodeVariableSize();
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (!kind.beginFieldOrConvert(&paths, fieldName, kVectorTypeName)) {
            return;
        }
        transferArrayConvertingRead(
            kind, kVectorTypeName, true, [&](uint32_t n) { paths.setPathCount(n); },
            [&](uint32_t k) { planarPointArrayConvertingRead(kind, paths.getPath(k)); },
            [](uint32_t, TypeConverterFn) {});
        kind.endField();
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        (void)kind;
        (void)paths;
        (void)fieldName;
    } else {
        (void)fieldName;
        uint32_t count = static_cast<uint32_t>(paths.getPathCount());
        kind.transferElementCount(count, kPlanarStoredPathMinBytes);
        if constexpr (Kind::kIsReading) {
            paths.setPathCount(0);
            paths.setPathCount(count);
        }
        for (uint32_t i = 0; i < count; ++i) {
            planarPointArrayStream(kind, paths.getPath(i));
        }
    }
}

} // namespace vireo
