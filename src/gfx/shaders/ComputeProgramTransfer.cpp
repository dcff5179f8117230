// The stored form of ComputeProgram: after the named-asset fields, the kernel records and then the
// constant-buffer records, every name written as its text and interned when read. In the type tree each
// name is a node of its own type holding one String field of the same field name; every list is an array
// node; the bytecode is a byte block aligned to 4.

#include "gfx/shaders/ComputeProgram.h"

#include "serialize/ConvertingReader.h"
#include "serialize/ReferenceRemapper.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/StringTransfers.h"
#include "serialize/TypeTree.h"

#include <type_traits>

namespace vireo {

namespace {

// These names go to the type-tree builder and to the converting reader, so both have to use the
// same constants. The plain stream kinds make no use of them.
constexpr char kComputeNameTypeName[] = "ComputeName";
constexpr char kComputeKernelTypeName[] = "ComputeKernel";
constexpr char kComputeBindingTypeName[] = "ComputeBinding";
constexpr char kComputeSamplerTypeName[] = "ComputeSampler";
constexpr char kComputeConstantBufferTypeName[] = "ComputeConstantBuffer";
constexpr char kComputeConstantTypeName[] = "ComputeConstant";
// The least stored bytes of one element of each list (counts are checked against the bytes present).
constexpr uint32_t kComputeMinNamedRecordBytes = 8;
// A sampler has no name, so this is its full size: two four-byte integers.
constexpr uint32_t kComputeSamplerBytes = 8;

// Moves a name through a temporary String, because the interned NameId has no stored form of its
// own. Writing fills the text from the name first; reading interns the text afterwards. The
// reference remapper has nothing to do here, as a name refers to no object.
template <typename Kind> void computeTransferName(Kind& kind, NameId& name, const char* fieldName) {
    String text;
    if constexpr (!Kind::kIsReading) {
        text = String(name.getText());
    }
    if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        return;
    } else if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(fieldName, kComputeNameTypeName, nullptr, 0);
        transferStringField(kind, text, fieldName);
        kind.endNodeVariableSize();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        text = String(name.getText());
        // If the field cannot be entered, the name keeps the value it had.
        if (!kind.beginFieldOrConvert(&text, fieldName, kComputeNameTypeName)) {
            return;
        }
        transferStringField(kind, text, fieldName);
        kind.endField();
        name = NameId(text.c_str());
    } else {
        transferStringField(kind, text, fieldName);
        if constexpr (Kind::kIsReading) {
            name = NameId(text.c_str());
        }
    }
}

// A list of records in every kind: the type tree describes one element, the converting read reads each
// element by name, the stream kinds write the count and then the elements.
template <typename Kind, typename Record, typename Fields>
void computeTransferList(Kind& kind, DynamicArray<Record>& list, const char* fieldName, const char* typeName,
                         uint32_t minElementBytes, Fields&& fields) {
    // Three nested nodes describe a list: the vector, its array and one element. Each begin needs
    // its own end, which is why three ends follow in a row.
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(fieldName, kVectorTypeName, &list, 0);
        kind.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
        kind.beginNode(kArrayElementName, typeName, nullptr, 0);
        // A default record stands in for the element, so the description does not depend on the
        // list having any entries.
        Record record;
        fields(kind, record);
        kind.endNodeVariableSize();
        kind.endNodeVariableSize();
        kind.endNodeVariableSize();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (!kind.beginFieldOrConvert(&list, fieldName, kVectorTypeName)) {
            return;
        }
        // The list gets its size before the first element is read, since the element callback
        // indexes into it. Clearing first drops the entries of an earlier load. The last callback
        // is empty, so no per-element conversion takes place.
        transferArrayConvertingRead(
            kind, typeName, true,
            [&](uint32_t n) {
                list.clear();
                list.resize(n);
            },
            [&](uint32_t k) { fields(kind, list[k]); }, [](uint32_t, TypeConverterFn) {});
        // None of the record types holds an object reference, so the remapper can pass over the
        // whole list.
        kind.endField();
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        (void)fieldName;
    } else {
        // The count is carried by a local variable: the list size when writing, the stored number
        // when reading. The least element size bounds it: with 80 bytes left and 8 bytes per
        // element, at most 10 elements can be present.
        uint32_t count = static_cast<uint32_t>(list.size());
        kind.transferElementCount(count, minElementBytes);
        if constexpr (Kind::kIsReading) {
            list.clear();
            list.resize(count);
        }
        for (Record& record : list) {
            fields(kind, record);
        }
    }
}

template <typename Kind> void computeTransferBinding(Kind& kind, ComputeBindingEntry& entry) {
    computeTransferName(kind, entry.name, "name");
    kind.transfer(entry.slot, "slot");
}

template <typename Kind>
void computeTransferBindingList(Kind& kind, DynamicArray<ComputeBindingEntry>& list, const char* fieldName) {
    computeTransferList(kind, list, fieldName, kComputeBindingTypeName, kComputeMinNamedRecordBytes,
                        [](Kind& k, ComputeBindingEntry& entry) { computeTransferBinding(k, entry); });
}

// Size first, then the bytes. A read has to resize between the two calls so that data() points at
// enough room. An empty block still makes the second call, with a null pointer.
template <typename Kind> void computeTransferBytecode(Kind& kind, DynamicArray<uint8_t>& bytecode) {
    if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        return;
    } else {
        uint32_t count = static_cast<uint32_t>(bytecode.size());
        kind.transferDataBlockSize(count, "bytecode");
        if constexpr (Kind::kIsReading) {
            bytecode.clear();
            bytecode.resize(count);
        }
        kind.transferDataBlockBytes(count, count != 0 ? bytecode.data() : nullptr);
    }
}

// The stream kinds read the fields in the order in which they were written, so the order of these
// calls is part of the stored layout. Moving or inserting a field breaks data already stored. The
// same holds for the other record functions here.
template <typename Kind> void computeTransferKernel(Kind& kind, ComputeKernelRecord& kernel) {
    computeTransferName(kind, kernel.name, "name");
    computeTransferBindingList(kind, kernel.constantBufferBindings, "constantBuffers");
    computeTransferBindingList(kind, kernel.textureBindings, "textures");
    computeTransferList(kind, kernel.samplerBindings, "samplers", kComputeSamplerTypeName,
                        kComputeSamplerBytes, [](Kind& k, ComputeSamplerEntry& sampler) {
                            k.transfer(sampler.first, "first");
                            k.transfer(sampler.second, "second");
                        });
    computeTransferBindingList(kind, kernel.bufferBindings, "buffers");
    computeTransferBindingList(kind, kernel.readWriteBindings, "readWriteResources");
    computeTransferBytecode(kind, kernel.bytecode);
}

// The stored field names differ from the member names: storedValue is "kind", and storedExtra
// holds "rows", "columns" and "arraySize". They are carried along so that reading and writing keep
// the same layout, although only the name and the offset matter to writeConstant.
template <typename Kind> void computeTransferConstant(Kind& kind, ComputeConstantRecord& constant) {
    computeTransferName(kind, constant.name, "name");
    kind.transfer(constant.storedValue, "kind");
    kind.transfer(constant.offset, "offset");
    kind.transfer(constant.storedExtra[0], "rows");
    kind.transfer(constant.storedExtra[1], "columns");
    kind.transfer(constant.storedExtra[2], "arraySize");
}

// Offsets are not compared with byteSize while loading; writeConstant does that on each write.
template <typename Kind> void computeTransferConstantBuffer(Kind& kind, ComputeConstantBufferRecord& buffer) {
    computeTransferName(kind, buffer.name, "name");
    kind.transfer(buffer.byteSize, "byteSize");
    computeTransferList(
        kind, buffer.constants, "constants", kComputeConstantTypeName, kComputeMinNamedRecordBytes,
        [](Kind& k, ComputeConstantRecord& constant) { computeTransferConstant(k, constant); });
}

} // namespace

// Transfers the records only. After a read the device programs, buffers and tables still reflect
// the former records until awake rebuilds them. The base class fields come first, and kernels
// precede constant buffers in the stream.
template <typename Kind> void ComputeProgram::transfer(Kind& kind) {
    NamedAsset::transfer(kind);
    computeTransferList(kind, kernels, "kernels", kComputeKernelTypeName, kComputeMinNamedRecordBytes,
                        [](Kind& k, ComputeKernelRecord& kernel) { computeTransferKernel(k, kernel); });
    computeTransferList(
        kind, constantBuffers, "constantBuffers", kComputeConstantBufferTypeName, kComputeMinNamedRecordBytes,
        [](Kind& k, ComputeConstantBufferRecord& buffer) { computeTransferConstantBuffer(k, buffer); });
}

// transfer is a template whose body is in this source file, so its instances have to be made here,
// after the definition.
VIREO_IMPLEMENT_OBJECT_TRANSFERS(ComputeProgram, ComputeProgram::kClassName);

} // namespace vireo
