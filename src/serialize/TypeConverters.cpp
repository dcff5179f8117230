#include "serialize/TypeConverters.h"

#include "core/memory/MemoryManager.h"
#include "serialize/TypeTree.h"

#include <cfloat>
#include <cmath>

namespace vireo {

namespace {

using TypeConverterKey = std::pair<std::string_view, std::string_view>;
using TypeConverterMap = TreeMap<TypeConverterKey, TypeConverterFn, kMemLabelTypeTree>;

TypeConverterMap* g_typeConverterTable = nullptr;

// The primitive types the converters read and write. A boolean is handled as its stored byte.
enum class ConverterPrimitive {
    Bool,
    SInt8,
    UInt8,
    SInt16,
    UInt16,
    SInt32,
    UInt32,
    SInt64,
    UInt64,
    Float,
    Double
};

template <ConverterPrimitive P> struct ConverterPrimitiveTraits;
#define VIREO_CONVERTER_PRIMITIVE(kind, type, typeName)                                                      \
    template <> struct ConverterPrimitiveTraits<ConverterPrimitive::kind> {                                  \
        using Type = type;                                                                                   \
        static constexpr const char* name = typeName;                                                        \
    };
VIREO_CONVERTER_PRIMITIVE(Bool, uint8_t, kTypeNameBool)
VIREO_CONVERTER_PRIMITIVE(SInt8, int8_t, kTypeNameSInt8)
VIREO_CONVERTER_PRIMITIVE(UInt8, uint8_t, kTypeNameUInt8)
VIREO_CONVERTER_PRIMITIVE(SInt16, int16_t, kTypeNameSInt16)
VIREO_CONVERTER_PRIMITIVE(UInt16, uint16_t, kTypeNameUInt16)
VIREO_CONVERTER_PRIMITIVE(SInt32, int32_t, kTypeNameSInt32)
VIREO_CONVERTER_PRIMITIVE(UInt32, uint32_t, kTypeNameUInt32)
VIREO_CONVERTER_PRIMITIVE(SInt64, int64_t, kTypeNameSInt64)
VIREO_CONVERTER_PRIMITIVE(UInt64, uint64_t, kTypeNameUInt64)
VIREO_CONVERTER_PRIMITIVE(Float, float, kTypeNameFloat)
VIREO_CONVERTER_PRIMITIVE(Double, double, kTypeNameDouble)
#undef VIREO_CONVERTER_PRIMITIVE

// Rounds a double to the nearest float; magnitudes beyond the float range round to the largest float or to
// infinity as the hardware conversion would, without the undefined out-of-range cast.
float typeConverterNarrowToFloat(double value) {
    if (std::isfinite(value) && std::fabs(value) > static_cast<double>(FLT_MAX)) {
        // Halfway between FLT_MAX and 2^128 rounds to even, which is the infinity side.
        const double halfway = std::ldexp(2.0 - std::ldexp(1.0, -24), 127);
        const float magnitude = std::fabs(value) >= halfway ? INFINITY : FLT_MAX;
        return value < 0 ? -magnitude : magnitude;
    }
    return static_cast<float>(value);
}

// Reads the field the reader stands on as a value of the source type: a sub-reader takes that field as its
// whole object, so the stored value is read at its position in the stored byte order.
template <ConverterPrimitive Source>
typename ConverterPrimitiveTraits<Source>::Type typeConverterReadSource(ConvertingReader& reader) {
    using Type = typename ConverterPrimitiveTraits<Source>::Type;
    Type value{};
    ConvertingReader sub;
    sub.initSubReader(reader);
    const TypeTreeNode* node = reader.getCurrentNode();
    if (sub.beginField(node != nullptr ? node->fieldName.c_str() : "", ConverterPrimitiveTraits<Source>::name,
                       nullptr, true) != kFieldMissing) {
        sub.readFieldBytes<sizeof(Type)>(&value);
        sub.endField();
    }
    sub.cursor.close();
    // A failure inside the field is the object's: the reader delivers zeros from here on, without a second
    // report.
    if (sub.hasFailed()) {
        reader.dataFailed = 1;
    }
    sub.releaseStacks();
    return value;
}

template <ConverterPrimitive Source, ConverterPrimitive Target>
bool typeConverterPrimitive(void* destination, ConvertingReader& reader) {
    using SourceType = typename ConverterPrimitiveTraits<Source>::Type;
    using TargetType = typename ConverterPrimitiveTraits<Target>::Type;
    const SourceType value = typeConverterReadSource<Source>(reader);
    TargetType result;
    if constexpr (Target == ConverterPrimitive::Bool) {
        if constexpr (Source == ConverterPrimitive::Bool) {
            result = value;
        } else {
            result = value != 0 ? 1 : 0;
        }
    } else if constexpr (Source == ConverterPrimitive::Double && Target == ConverterPrimitive::Float) {
        result = typeConverterNarrowToFloat(value);
    } else {
        // Integers: the low bits of the target width, sign- or zero-extended by the source's signedness.
        result = static_cast<TargetType>(value);
    }
    std::memcpy(destination, &result, sizeof(result));
    return true;
}

template <ConverterPrimitive Source, ConverterPrimitive Target> void typeConverterRegister() {
    registerTypeConverter(ConverterPrimitiveTraits<Source>::name, ConverterPrimitiveTraits<Target>::name,
                          &typeConverterPrimitive<Source, Target>);
}

template <ConverterPrimitive Source> void typeConverterRegisterIntegerSource() {
    using P = ConverterPrimitive;
    typeConverterRegister<Source, P::UInt64>();
    typeConverterRegister<Source, P::SInt64>();
    typeConverterRegister<Source, P::SInt32>();
    typeConverterRegister<Source, P::UInt32>();
    typeConverterRegister<Source, P::UInt16>();
    typeConverterRegister<Source, P::SInt16>();
    typeConverterRegister<Source, P::UInt8>();
    typeConverterRegister<Source, P::SInt8>();
    typeConverterRegister<Source, P::Bool>();
}

} // namespace

void createTypeConverterTable() {
    if (g_typeConverterTable == nullptr) {
        g_typeConverterTable = VIREO_NEW(TypeConverterMap, kMemLabelTypeTree);
    }
}

void destroyTypeConverterTable() {
    VIREO_DELETE(g_typeConverterTable, kMemLabelTypeTree);
    g_typeConverterTable = nullptr;
}

void clearTypeConverterTable() {
    if (g_typeConverterTable != nullptr) {
        g_typeConverterTable->clear();
    }
}

void registerTypeConverter(const char* storedTypeName, const char* wantedTypeName, TypeConverterFn function) {
    if (storedTypeName == nullptr || wantedTypeName == nullptr) {
        return;
    }
    createTypeConverterTable();
    (*g_typeConverterTable)[TypeConverterKey(storedTypeName, wantedTypeName)] = function;
}

TypeConverterFn findTypeConverter(const char* storedTypeName, const char* wantedTypeName) {
    if (g_typeConverterTable == nullptr || storedTypeName == nullptr || wantedTypeName == nullptr) {
        return nullptr;
    }
    auto it = g_typeConverterTable->find(TypeConverterKey(storedTypeName, wantedTypeName));
    return it != g_typeConverterTable->end() ? it->second : nullptr;
}

size_t countTypeConverters() {
    return g_typeConverterTable != nullptr ? g_typeConverterTable->size() : 0;
}

void registerPrimitiveConverters() {
    using P = ConverterPrimitive;
    typeConverterRegisterIntegerSource<P::UInt64>();
    typeConverterRegisterIntegerSource<P::SInt32>();
    typeConverterRegisterIntegerSource<P::UInt32>();
    typeConverterRegisterIntegerSource<P::UInt16>();
    typeConverterRegisterIntegerSource<P::SInt16>();
    typeConverterRegisterIntegerSource<P::UInt8>();
    typeConverterRegisterIntegerSource<P::SInt8>();
    typeConverterRegisterIntegerSource<P::Bool>();
    typeConverterRegister<P::Float, P::Double>();
    typeConverterRegister<P::Double, P::Float>();
    typeConverterRegister<P::SInt32, P::Float>();
}

} // namespace vireo
