#pragma once
// The transfer shapes that the particle system's stored records share: a named record field (a node in
// the type tree, a field by name in the converting read, nothing of its own in the stream kinds), and the
// colour gradient field over the serializer's curve transfers (keyframe curve fields are the serializer's).

#include "math/AnimationCurve.h"
#include "math/ColorGradient.h"
#include "serialize/ConvertingReader.h"
#include "serialize/CurveFieldTransfers.h"
#include "serialize/CurveTransfers.h"
#include "serialize/ReferenceRemapper.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/TypeTree.h"

#include <type_traits>

namespace vireo {

// A record field: body() transfers its members. A converting read of a field stored with another type
// hands it to the registered converter; an absent field keeps the record as it is.
template <typename Kind, typename Body>
void transferParticleRecordField(Kind& kind, const char* fieldName, const char* typeName, void* address,
                                 Body&& body) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(fieldName, typeName, address, 0);
        body();
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (kind.beginFieldOrConvert(address, fieldName, typeName)) {
            body();
            kind.endField();
        }
    } else {
        (void)fieldName;
        (void)typeName;
        (void)address;
        body();
    }
}

// A colour gradient field in every kind.
template <typename Kind>
void transferParticleGradientField(Kind& kind, ColorGradient& gradient, const char* fieldName) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(fieldName, kColorGradientTypeName, &gradient, 0);
        transferColorGradientTypeTree(kind, gradient);
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (kind.beginFieldOrConvert(&gradient, fieldName, kColorGradientTypeName)) {
            transferColorGradientConvertingRead(kind, gradient);
            kind.endField();
        }
    } else if constexpr (std::is_same_v<Kind, SwappedStreamReader>) {
        transferColorGradientStreamReadSwapped(kind, gradient);
    } else if constexpr (std::is_same_v<Kind, StreamReader>) {
        transferColorGradientStreamRead(kind, gradient);
    } else if constexpr (std::is_same_v<Kind, StreamWriter>) {
        transferColorGradientStreamWrite(kind, gradient);
    } else {
        (void)kind;
        (void)gradient;
        (void)fieldName;
    }
}

} // namespace vireo
