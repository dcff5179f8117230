/*
 * Moves color gradients and keyframe curves between memory and their stored forms: a type tree
 * description, a byte stream in either byte order, and a read by field name. The stream carries
 * values without names, so the tree, write and stream read functions must visit the same fields in
 * the same order, and a change to one has to be made in the others. The plain and swapped stream
 * reads share one helper per type and differ in a flag. The reads finish by repairing the
 * gradient's keys or dropping the curve's cache, after the last stored value is in place.
 */
#include "serialize/CurveTransfers.h"

#include "serialize/ByteSwap.h"
#include "serialize/ConvertingReader.h"
#include "serialize/PrimitiveTypeNames.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/StringTransfers.h"
#include "serialize/TransferFlags.h"
#include "serialize/TypeTree.h"
#include "serialize/ValueTypeTransfers.h"

#include <cstring>

namespace vireo {

namespace {

// ---- gradient pieces ----

// The members' node flags.
constexpr uint32_t kCurveTransfersMemberFlags = 1;

// Field names: "key0".."key7", "colorTime0".."colorTime7", "alphaTime0".."alphaTime7".
constexpr const char* kGradientKeyNames[kMaxGradientKeys] = {"key0", "key1", "key2", "key3",
                                                             "key4", "key5", "key6", "key7"};
constexpr const char* kGradientColorTimeNames[kMaxGradientKeys] = {"colorTime0", "colorTime1", "colorTime2",
                                                                   "colorTime3", "colorTime4", "colorTime5",
                                                                   "colorTime6", "colorTime7"};
constexpr const char* kGradientAlphaTimeNames[kMaxGradientKeys] = {"alphaTime0", "alphaTime1", "alphaTime2",
                                                                   "alphaTime3", "alphaTime4", "alphaTime5",
                                                                   "alphaTime6", "alphaTime7"};
// These names are the lookup keys of the converting read. After a rename, data stored under the
// old name answers kFieldMissing and the member keeps its value, unless the old name is
// registered.
constexpr char kGradientColorCountName[] = "colorKeyCount";
constexpr char kGradientAlphaCountName[] = "alphaKeyCount";

// Takes the layout transferColorGradientStreamWrite produces: the key block, eight color times,
// eight alpha times, then two count bytes. That is 32 + 16 + 16 + 2 = 66 bytes before align.
void curveTransfersReadGradient(StreamReader& reader, ColorGradient& gradient, bool swapped) {
    // The keys are read as one block straight into the array, so padding between them would shift
    // every later key.
    static_assert(sizeof(gradient.keys) == 4 * kMaxGradientKeys, "the key words are packed");
    // The key words are byte sequences: never swapped.
    reader.readRawBytes(gradient.keys, sizeof(gradient.keys));
    for (uint16_t* times : {gradient.colorTimes, gradient.alphaTimes}) {
        for (int i = 0; i < kMaxGradientKeys; ++i) {
            reader.readValue(times[i]);
            if (swapped) {
                times[i] = byteSwap16(times[i]);
            }
        }
    }
    // The counts are single bytes and have no byte order, so swapped does not matter here.
    reader.readValue(gradient.colorKeyCount);
    reader.readValue(gradient.alphaKeyCount);
    reader.align();
    gradient.repairKeys();
}

// ---- curve pieces ----

constexpr char kCurveKeysName[] = "keys";
constexpr char kCurvePreWrapName[] = "preWrapMode";
constexpr char kCurvePostWrapName[] = "postWrapMode";
constexpr const char* kKeyframeMemberNames[4] = {"time", "value", "inSlope", "outSlope"};

// Swaps after the read: a count of 3 stored in the other byte order arrives as 0x03000000 and is
// returned as 3.
uint32_t curveTransfersReadWord(StreamReader& reader, bool swapped) {
    uint32_t word = 0;
    reader.readValue(word);
    return swapped ? byteSwap32(word) : word;
}

// The writer takes the byte order from its own flag, while the reading helpers are told it by
// their caller.
void curveTransfersWriteWord(StreamWriter& writer, uint32_t word) {
    writer.writeValue(writer.hasFlag(kTransferSwapBytes) ? byteSwap32(word) : word);
}

// Replaces the curve's keys, then reads the wrap modes, which follow the keys' part of the stream
// in both branches.
void curveTransfersReadCurve(StreamReader& reader, KeyframeCurve& curve, bool swapped) {
    if (reader.residentReference) {
        // The keys stay in the stream's resident memory at the offset that follows the count.
        uint32_t count = 0;
        const uint8_t* resident = readResidentArray(reader, kStoredKeyframeBytes, swapped, count);
        // The old keys go first, so a null resident array or a zero count leaves the curve without
        // keys. Borrowed keys point into the stream's resident memory, which therefore has to
        // outlive their use.
        curve.keys.freeStorage();
        if (resident != nullptr && count != 0 && !swapped) {
            curve.keys.assignBorrowed(reinterpret_cast<Keyframe*>(const_cast<uint8_t*>(resident)), count,
                                      count);
        } else if (resident != nullptr && count != 0) {
            // Resident keys of the other byte order are copied into the curve's own storage and swapped
            // there, word by word: used as stored they would be garbage.
            curve.keys.resizeUninitialized(count);
            std::memcpy(curve.keys.data(), resident, static_cast<size_t>(count) * kStoredKeyframeBytes);
            uint32_t* words = reinterpret_cast<uint32_t*>(curve.keys.data());
            for (uint32_t i = 0; i < 4 * count; ++i) {
                words[i] = byteSwap32(words[i]);
            }
        }
    } else {
        uint32_t count = curveTransfersReadWord(reader, swapped);
        // The count is checked against the bytes present before any storage is sized from it. The
        // product is formed in 64 bits: 0x10000001 keys of 16 bytes would wrap to 16 in 32 bits
        // and pass. A refused count becomes 0, and the wrap modes are still read.
        if (count != 0 && !reader.cursor.requireBytes(static_cast<uint64_t>(count) * kStoredKeyframeBytes)) {
            count = 0;
        }
        curve.keys.resizeUninitialized(count);
        if (count != 0) {
            reader.readRawBytes(curve.keys.data(), count * kStoredKeyframeBytes);
            if (swapped) {
                // Each of a key's four words on its own, not the key as one block.
                uint32_t* words = reinterpret_cast<uint32_t*>(curve.keys.data());
                for (uint32_t i = 0; i < 4 * count; ++i) {
                    words[i] = byteSwap32(words[i]);
                }
            }
        }
    }
    curve.preWrapMode = static_cast<int32_t>(curveTransfersReadWord(reader, swapped));
    curve.postWrapMode = static_cast<int32_t>(curveTransfersReadWord(reader, swapped));
    // Whatever was cached from the previous keys no longer matches the new ones.
    curve.invalidateCache();
}

// One key's four floats by name inside the element the caller opened.
void curveTransfersConvertKey(ConvertingReader& reader, Keyframe& key) {
    // Paired by index with kKeyframeMemberNames, so both lists must keep the same order. A member
    // that is not stored leaves the key's value as it was.
    float* members[4] = {&key.time, &key.value, &key.inSlope, &key.outSlope};
    for (int i = 0; i < 4; ++i) {
        reader.transferFloat(members[i], kKeyframeMemberNames[i]);
    }
}

} // namespace

// ---- ColorGradient ----

void transferColorGradientTypeTree(TypeTreeBuilder& builder, ColorGradient& gradient) {
    for (int i = 0; i < kMaxGradientKeys; ++i) {
        // The key's own children are added between beginNode and endNode, which makes them part of
        // this key's node.
        builder.beginNode(kGradientKeyNames[i], kColorTypeName, &gradient.keys[i],
                          kCurveTransfersMemberFlags);
        transferValueTypeTree(builder, gradient.keys[i]);
        builder.endNode();
    }
    for (int i = 0; i < kMaxGradientKeys; ++i) {
        builder.addLeaf(kGradientColorTimeNames[i], kTypeNameUInt16, &gradient.colorTimes[i], 2,
                        kCurveTransfersMemberFlags);
    }
    for (int i = 0; i < kMaxGradientKeys; ++i) {
        builder.addLeaf(kGradientAlphaTimeNames[i], kTypeNameUInt16, &gradient.alphaTimes[i], 2,
                        kCurveTransfersMemberFlags);
    }
    builder.addLeaf(kGradientColorCountName, kTypeNameUInt8, &gradient.colorKeyCount, 1,
                    kCurveTransfersMemberFlags);
    builder.addLeaf(kGradientAlphaCountName, kTypeNameUInt8, &gradient.alphaKeyCount, 1,
                    kCurveTransfersMemberFlags);
    builder.align();
}

void transferColorGradientStreamWrite(StreamWriter& writer, const ColorGradient& gradient) {
    // Written as stored in memory even when kTransferSwapBytes is set, because the read side does
    // not swap the key bytes either.
    writer.writeRawBytes(gradient.keys, sizeof(gradient.keys));
    const bool swap = writer.hasFlag(kTransferSwapBytes);
    for (const uint16_t* times : {gradient.colorTimes, gradient.alphaTimes}) {
        for (int i = 0; i < kMaxGradientKeys; ++i) {
            writer.writeValue(swap ? byteSwap16(times[i]) : times[i]);
        }
    }
    writer.writeValue(gradient.colorKeyCount);
    writer.writeValue(gradient.alphaKeyCount);
    writer.align();
}

void transferColorGradientStreamRead(StreamReader& reader, ColorGradient& gradient) {
    curveTransfersReadGradient(reader, gradient, false);
}

void transferColorGradientStreamReadSwapped(StreamReader& reader, ColorGradient& gradient) {
    curveTransfersReadGradient(reader, gradient, true);
}

void transferColorGradientConvertingRead(ConvertingReader& reader, ColorGradient& gradient) {
    for (int i = 0; i < kMaxGradientKeys; ++i) {
        TypeConverterFn converter = nullptr;
        // With ignoreType set, a key whose stored type name differs from kColorTypeName is still
        // read as a color.
        const int32_t found = reader.beginField(kGradientKeyNames[i], kColorTypeName, &converter, true);
        if (found == kFieldMissing) {
            continue;
        }
        if (found > 0) {
            transferValueConvertingRead(reader, gradient.keys[i]);
        } else if (converter != nullptr) {
            converter(&gradient.keys[i], reader);
        }
        // Needed for the -1 answer too, even when no converter was found: every non-zero answer
        // pushed a frame, and leaving it open would make the next lookup search inside this key.
        reader.endField();
    }
    for (uint16_t* times : {gradient.colorTimes, gradient.alphaTimes}) {
        // The loop visits two arrays, and comparing the pointer tells which list of names belongs
        // to the current one.
        const char* const* names =
            times == gradient.colorTimes ? kGradientColorTimeNames : kGradientAlphaTimeNames;
        for (int i = 0; i < kMaxGradientKeys; ++i) {
            TypeConverterFn converter = nullptr;
            const int32_t found = reader.beginField(names[i], kTypeNameUInt16, &converter, false);
            if (found == kFieldMissing) {
                continue;
            }
            if (found > 0) {
                reader.readUInt16Field(&times[i]);
            } else if (converter != nullptr) {
                converter(&times[i], reader);
            }
            reader.endField();
        }
    }
    reader.transferUInt8(&gradient.colorKeyCount, kGradientColorCountName);
    reader.transferUInt8(&gradient.alphaKeyCount, kGradientAlphaCountName);
    // Fields that were not stored kept their earlier values, so the gradient may now mix old and
    // stored data. The repair has to see the final counts and times.
    gradient.repairKeys();
}

// ---- KeyframeCurve ----

void transferKeyframeCurveTypeTree(TypeTreeBuilder& builder, KeyframeCurve& curve) {
    // Applies to the curve's node, which the caller has already opened, so this must come before
    // the first child is begun.
    builder.setVersion(kKeyframeCurveVersion);
    builder.beginNode(kCurveKeysName, kVectorTypeName, &curve.keys, 0);
    builder.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, kCurveTransfersMemberFlags);
    static Keyframe prototype{};
    // One element node describes all keys, whatever their number. The prototype supplies the
    // member addresses because the curve may be empty, and being static it keeps them valid after
    // the return.
    builder.beginNode(kArrayElementName, kKeyframeTypeName, &prototype, 0);
    float* members[4] = {&prototype.time, &prototype.value, &prototype.inSlope, &prototype.outSlope};
    for (int i = 0; i < 4; ++i) {
        builder.addLeaf(kKeyframeMemberNames[i], kTypeNameFloat, members[i], 4, 0);
    }
    builder.endNode();
    // Closes the array node as variable-sized, since its length depends on the stored count. The
    // calls around it close the element before it and the vector after it.
    builder.endNodeVariableSize();
    builder.endNode();
    builder.addLeaf(kCurvePreWrapName, kTypeNameSInt32, &curve.preWrapMode, 4, kCurveTransfersMemberFlags);
    builder.addLeaf(kCurvePostWrapName, kTypeNameSInt32, &curve.postWrapMode, 4, kCurveTransfersMemberFlags);
}

// Writes the count, four words per key, then the two wrap modes. A curve of two keys takes 4 + 2 *
// 16 + 8 = 44 bytes.
void transferKeyframeCurveStreamWrite(StreamWriter& writer, const KeyframeCurve& curve) {
    const uint32_t count = static_cast<uint32_t>(curve.keys.size());
    curveTransfersWriteWord(writer, count);
    for (const Keyframe& key : curve.keys) {
        const float members[4] = {key.time, key.value, key.inSlope, key.outSlope};
        for (float member : members) {
            uint32_t word;
            // The float's bits are copied into an integer so that the swap works on a plain word.
            // Swapped bits held in a float could form a NaN that changes when copied.
            std::memcpy(&word, &member, 4);
            curveTransfersWriteWord(writer, word);
        }
    }
    curveTransfersWriteWord(writer, static_cast<uint32_t>(curve.preWrapMode));
    curveTransfersWriteWord(writer, static_cast<uint32_t>(curve.postWrapMode));
}

void transferKeyframeCurveStreamRead(StreamReader& reader, KeyframeCurve& curve) {
    curveTransfersReadCurve(reader, curve, false);
}

void transferKeyframeCurveStreamReadSwapped(StreamReader& reader, KeyframeCurve& curve) {
    curveTransfersReadCurve(reader, curve, true);
}

void transferKeyframeCurveConvertingRead(ConvertingReader& reader, KeyframeCurve& curve) {
    // When the keys are not stored, the curve keeps the ones it has and no frame is open to close.
    if (reader.beginField(kCurveKeysName, kVectorTypeName, nullptr, true) != kFieldMissing) {
        // The first callback sizes the array before the other two index into it. One of them reads
        // a key member by member, the other hands a key of another stored type to its converter.
        // It uses resize and not resizeUninitialized, as the stream read does, because a member
        // missing from the stored key keeps what the new element holds.
        transferArrayConvertingRead(
            reader, kKeyframeTypeName, true, [&](uint32_t count) { curve.keys.resize(count); },
            [&](uint32_t k) { curveTransfersConvertKey(reader, curve.keys[k]); },
            [&](uint32_t k, TypeConverterFn converter) { converter(&curve.keys[k], reader); });
        reader.endField();
    }
    reader.transferInt32(&curve.preWrapMode, kCurvePreWrapName);
    reader.transferInt32(&curve.postWrapMode, kCurvePostWrapName);
    // Runs even if the keys were missing, since the wrap modes may have changed on their own.
    curve.invalidateCache();
}

} // namespace vireo
