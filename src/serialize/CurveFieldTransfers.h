#pragma once
// A keyframe curve stored as a named field of a component or module, in every transfer kind: a node in
// the type tree, a field by name (or through a registered converter) in the converting read, the curve's
// bytes in the stream kinds. The remap kind visits nothing: a curve holds no reference.

#include "math/AnimationCurve.h"
#include "serialize/ConvertingReader.h"
#include "serialize/CurveTransfers.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/TypeTree.h"

#include <type_traits>

namespace vireo {

template <typename Kind>
void transferKeyframeCurveField(Kind& kind, KeyframeCurve& curve, const char* fieldName) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(fieldName, kKeyframeCurveTypeName, &curve, 0);
        transferKeyframeCurveTypeTree(kind, curve);
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (kind.beginFieldOrConvert(&curve, fieldName, kKeyframeCurveTypeName)) {
            transferKeyframeCurveConvertingRead(kind, curve);
            kind.endField();
        }
    } else if constexpr (std::is_same_v<Kind, SwappedStreamReader>) {
        transferKeyframeCurveStreamReadSwapped(kind, curve);
    } else if constexpr (std::is_same_v<Kind, StreamReader>) {
        transferKeyframeCurveStreamRead(kind, curve);
    } else if constexpr (std::is_same_v<Kind, StreamWriter>) {
        transferKeyframeCurveStreamWrite(kind, curve);
    } else {
        (void)kind;
        (void)curve;
        (void)fieldName;
    }
}

} // namespace vireo
