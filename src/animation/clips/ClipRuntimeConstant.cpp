/*
 * Moves a clip's constant between memory and its stored form through a single walk over the
 * fields, constantTransfer, which the five overloads below instantiate for their own reader,
 * writer or type tree builder. The order of calls in that walk is the stored layout, so a field
 * moved or added there changes the format for all of them at once. Curve data and arrays hang off
 * offset pointers whose storage comes from the caller's allocator, and nothing here frees it. The
 * transfer does not check the curve counts and indices against each other; findClipCurveDataDamage
 * does that as a separate pass, to be run after a read and before the curves are sampled.
 */
#include "animation/clips/ClipRuntimeConstant.h"

#include "animation/clips/BlobFields.h"

#include <cstring>
#include <new>

namespace vireo {

namespace {

// Stored bytes of the records that fixed and offset arrays hold.
constexpr uint32_t kStoredTransformScalarBytes = 56;

// Each slot of these arrays is transferred as a separate named field, with no count in the stream.
// ConvertingReader looks fields up by name, so renaming an entry makes it miss that field in data
// stored earlier.
constexpr const char* kClipFlagNames[kClipFlagCount] = {"flag0", "flag1", "flag2", "flag3", "flag4",
                                                        "flag5", "flag6", "flag7", "flag8", "flag9"};
constexpr const char* kClipTransformNames[5] = {"transform0", "transform1", "transform2", "transform3",
                                                "transform4"};
constexpr const char* kClipScalarNames[4] = {"scalar0", "scalar1", "scalar2", "scalar3"};
constexpr const char* kTransformFloatScalarNames[4] = {"a", "b", "c", "d"};
// The stored version from which the second flag is its own: older constants kept it in the third.
constexpr int32_t kClipConstantSeparateSecondFlagVersion = 2;

template <typename Kind> void constantTransformFloatArray(Kind& kind, TransformFloatArrayRecord& record) {
    blobTransform(kind, record.transform, "transform");
    // Starts at 20 so that a write stores the whole array. What a read leaves here is dropped on
    // return, so a shorter stored array cannot be told from a full one afterwards.
    uint32_t taken = kTransformFloatArrayCapacity;
    blobFixedWordArray(kind, taken, record.values, kTransformFloatArrayCapacity, "values");
    for (int i = 0; i < 4; ++i) {
        blobScalar(kind, record.scalars[i], kTransformFloatScalarNames[i]);
    }
}

template <typename Kind> void constantTransformScalar(Kind& kind, TransformScalarRecord& record) {
    blobTransform(kind, record.transform, "transform");
    blobScalar(kind, record.first, "first");
    blobScalar(kind, record.second, "second");
}

template <typename Kind> void constantPose(Kind& kind, PoseRecord& pose) {
    blobStructField(kind, "pose", "PoseRecord", &pose, [&] {
        blobTransform(kind, pose.transform, "transform");
        blobFloat4(kind, pose.first, "first");
        blobFloat4(kind, pose.second, "second");
        // The element size passed is the stored one: 48 bytes of transform and two floats make 56.
        // sizeof(TransformScalarRecord) is 64, because 16-byte alignment pads it, and would
        // overstate what a record takes in the stream.
        blobFixedRecordArray(kind, pose.scalarRecords, kPoseScalarRecordCapacity, kStoredTransformScalarBytes,
                             "scalarRecords", "TransformScalars",
                             [&](TransformScalarRecord& r) { constantTransformScalar(kind, r); });
        // The two float-array records are two named structs rather than an array, so no count
        // precedes them.
        blobStructField(kind, "floatArray0", "TransformFloats", &pose.floatArrays[0],
                        [&] { constantTransformFloatArray(kind, pose.floatArrays[0]); });
        blobStructField(kind, "floatArray1", "TransformFloats", &pose.floatArrays[1],
                        [&] { constantTransformFloatArray(kind, pose.floatArrays[1]); });
        blobFixedWordArray(kind, pose.floatCount, pose.floats, kPoseFloatCapacity, "floats");
    });
}

template <typename Kind> void constantFourWord(Kind& kind, FourWordRecord& record) {
    blobScalar(kind, record.words[0], "id");
    blobScalar(kind, record.words[1], "kind");
    blobScalar(kind, record.words[2], "index");
    blobScalar(kind, record.words[3], "extra");
}

// Fills with zero bytes instead of running a constructor, so T must be valid when all zero.
// ValueDescriptorList is: its offset array then has count 0 and no data. Returns null when the
// allocator has no room.
template <typename T> T* constantAllocateZeroed(AnimationAllocator& allocator) {
    void* memory = allocator.allocate(sizeof(T), alignof(T));
    if (memory == nullptr) {
        return nullptr;
    }
    std::memset(memory, 0, sizeof(T));
    return static_cast<T*>(memory);
}

// The curve data behind the pointer, allocated zero-filled first when reading into an unset pointer; null
// for the type tree (which describes a temporary) and after a failed allocation.
template <typename Kind>
ClipCurveData* constantCurveData(Kind& kind, ClipRuntimeConstant& constant, AnimationAllocator& allocator) {
    (void)kind;
    // Writing fills an unset pointer too, so the constant being written can change and the
    // allocator must be usable even for a write.
    if (!constant.curveData.isSet() && (Kind::kIsReading || Kind::kIsWriting)) {
        constant.curveData.set(allocateZeroedRecord64(allocator));
    }
    ClipCurveData* data = constant.curveData.get();
    // Tested apart from the curve data, since an existing record may still lack its descriptor
    // list. If this second allocation fails the pointer stays unset, and constantCurveDataFields
    // copes with that.
    if (data != nullptr && !data->descriptors.isSet() && (Kind::kIsReading || Kind::kIsWriting)) {
        data->descriptors.set(constantAllocateZeroed<ValueDescriptorList>(allocator));
    }
    return data;
}

template <typename Kind>
void constantCurveDataFields(Kind& kind, ClipCurveData& data, AnimationAllocator& allocator) {
    blobStructField(kind, "words", "WordArray", &data.words, [&] {
        blobOffsetArray(kind, data.words.data, allocator, "data", kTypeNameUInt32, false, [](uint32_t&) {});
        blobScalar(kind, data.words.tail, "tail");
    });
    blobStructField(kind, "scalarArray", "ScalarArray", &data.scalars, [&] {
        blobScalar(kind, data.scalars.signedWord, "signedWord");
        blobScalar(kind, data.scalars.unsignedWord, "unsignedWord");
        blobScalar(kind, data.scalars.sampleRate, "sampleRate");
        blobScalar(kind, data.scalars.scalar, "scalar");
        blobOffsetArray(kind, data.scalars.values, allocator, "values", kTypeNameFloat, false, [](float&) {});
    });
    blobOffsetArray(kind, data.floats, allocator, "floats", kTypeNameFloat, false, [](float&) {});
    ValueDescriptorList* list = data.descriptors.get();
    // Stands in when the descriptor list is null, so that the descriptors are still described or
    // read past and the fields after them stay in step with the stream.
    ValueDescriptorList scratch;
    blobStructField(kind, "descriptors", "ValueDescriptorList", list, [&] {
        blobOffsetArray(kind, list != nullptr ? list->descriptors : scratch.descriptors, allocator,
                        "descriptors", kFourWordTypeName, true,
                        [&](FourWordRecord& r) { constantFourWord(kind, r); });
    });
}

template <typename Kind>
void constantTransfer(Kind& kind, ClipRuntimeConstant& constant, AnimationAllocator& allocator) {
    kind.setVersion(kClipRuntimeConstantVersion);
    constantPose(kind, constant.pose);
    for (int i = 0; i < 5; ++i) {
        blobTransform(kind, constant.transforms[i], kClipTransformNames[i]);
    }
    blobFloat4(kind, constant.vector, "vector");
    // Used in place of the real record when constantCurveData gives null, which is the normal case
    // for the type tree and otherwise means a failed allocation. Its contents are dropped at the
    // end of the call.
    ClipCurveData scratch;
    constructZeroedRecord64(scratch);
    ClipCurveData* data = constantCurveData(kind, constant, allocator);
    blobStructField(kind, "curveData", "ClipCurveData", &constant.curveData, [&] {
        if (data != nullptr) {
            constantCurveDataFields(kind, *data, allocator);
        } else {
            // Nothing could be allocated: the stored fields still have to be passed over.
            BlobArena spare;
            constantCurveDataFields(kind, scratch, spare);
        }
    });
    blobScalar(kind, constant.startTime, "startTime");
    blobScalar(kind, constant.stopTime, "stopTime");
    for (int i = 0; i < 4; ++i) {
        blobScalar(kind, constant.scalars[i], kClipScalarNames[i]);
    }
    blobFixedWordArray(kind, constant.indexCount, constant.indexTable, kClipIndexTableCapacity, "indexTable");
    blobOffsetArray(kind, constant.ranges, allocator, "ranges", kFloatPairTypeName, true,
                    [&](FloatPair& pair) {
                        blobScalar(kind, pair.first, "start");
                        blobScalar(kind, pair.second, "stop");
                    });
    for (uint32_t i = 0; i < kClipFlagCount; ++i) {
        blobScalar(kind, constant.flags[i], kClipFlagNames[i]);
        // Data of version 1 has one value for both flags, so the third flag is copied to the
        // second. This has to wait until i is 2: before that flags[2] has not been read, and a
        // copy made earlier would take its old value. Kinds that do not convert leave this out at
        // compile time.
        if constexpr (kIsConvertingKind<Kind>) {
            if (i == 2 && kind.isVersionAtMost(kClipConstantSeparateSecondFlagVersion - 1)) {
                constant.flags[1] = constant.flags[2];
            }
        }
    }
    // The ten flags take one byte each, which ends two bytes into a 32-bit word; two bytes of
    // padding bring the next field back to a multiple of 4.
    kind.align();
}

} // namespace

// An index of -1 marks a channel without a curve. Zero would not do as the default, because it
// names the first curve.
ClipRuntimeConstant::ClipRuntimeConstant() {
    for (int32_t& entry : indexTable) {
        entry = -1;
    }
    flags[kClipFlagInitiallySet] = 1;
}

template <typename T>
bool resizeOffsetArray(OffsetArray<T>& array, uint32_t n, AnimationAllocator& allocator, bool zeroFill) {
    // The array is emptied before anything can fail, so a false return leaves it with count 0 and
    // no data. Earlier elements are neither kept nor freed, and n of 0 counts as success.
    array.count = 0;
    array.data.set(nullptr);
    if (n == 0) {
        return true;
    }
    // The product is taken in 64 bits so that it cannot wrap before the test. For the 16-byte
    // FourWordRecord, 134217727 elements pass and 134217728, exactly 2^31 bytes, are refused.
    if (static_cast<uint64_t>(n) * sizeof(T) > 0x7fffffffu) {
        return false;
    }
    void* memory = allocator.allocate(static_cast<size_t>(n) * sizeof(T), 4);
    if (memory == nullptr) {
        return false;
    }
    T* elements = static_cast<T*>(memory);
    // The two fills differ for types whose defaults are not zero: a FourWordRecord gets 10 in its
    // third word from the constructor but 0 from the zero fill.
    if (zeroFill) {
        std::memset(memory, 0, static_cast<size_t>(n) * sizeof(T));
    } else {
        for (uint32_t i = 0; i < n; ++i) {
            new (&elements[i]) T();
        }
    }
    array.data.set(elements);
    array.count = n;
    return true;
}

// The template body is visible only in this source file, so a new element type needs its own line
// here or its callers will not link.
template bool resizeOffsetArray(OffsetArray<uint32_t>&, uint32_t, AnimationAllocator&, bool);
template bool resizeOffsetArray(OffsetArray<int32_t>&, uint32_t, AnimationAllocator&, bool);
template bool resizeOffsetArray(OffsetArray<float>&, uint32_t, AnimationAllocator&, bool);
template bool resizeOffsetArray(OffsetArray<FloatPair>&, uint32_t, AnimationAllocator&, bool);
template bool resizeOffsetArray(OffsetArray<FourWordRecord>&, uint32_t, AnimationAllocator&, bool);

void transferClipRuntimeConstant(TypeTreeBuilder& builder, ClipRuntimeConstant& constant,
                                 AnimationAllocator& allocator) {
    constantTransfer(builder, constant, allocator);
}
void transferClipRuntimeConstant(StreamReader& reader, ClipRuntimeConstant& constant,
                                 AnimationAllocator& allocator) {
    constantTransfer(reader, constant, allocator);
}
void transferClipRuntimeConstant(SwappedStreamReader& reader, ClipRuntimeConstant& constant,
                                 AnimationAllocator& allocator) {
    constantTransfer(reader, constant, allocator);
}
// The constant is not const even for the writer, because missing curve data is allocated into it
// on the way.
void transferClipRuntimeConstant(StreamWriter& writer, ClipRuntimeConstant& constant,
                                 AnimationAllocator& allocator) {
    constantTransfer(writer, constant, allocator);
}
void transferClipRuntimeConstant(ConvertingReader& reader, ClipRuntimeConstant& constant,
                                 AnimationAllocator& allocator) {
    constantTransfer(reader, constant, allocator);
}

// ---- curve set checks ----

uint32_t clipCurveSetCurveCount(const ClipCurveData* data) {
    if (data == nullptr) {
        return 0;
    }
    // Added in 64 bits and capped, since a wrapped sum would look like a small count: a tail of
    // 4294967295 and one dense curve would otherwise give 0.
    const uint64_t total =
        static_cast<uint64_t>(data->words.tail) + data->scalars.unsignedWord + data->floats.count;
    return total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
}

namespace {

// Walks the key stream frame by frame; null when every frame is whole and names streamed curves only.
const char* clipKeyStreamDamage(const WordArrayRecord& stream) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(stream.data.begin());
    const uint64_t size = static_cast<uint64_t>(stream.data.count) * 4;
    uint64_t at = 0;
    while (at < size) {
        // at never passes size, so the subtraction cannot wrap. An empty stream skips the loop and
        // counts as whole.
        if (size - at < kClipStreamFrameHeadBytes) {
            return "a key stream frame is cut short";
        }
        uint32_t keys = 0;
        std::memcpy(&keys, bytes + at + 4, 4);
        at += kClipStreamFrameHeadBytes;
        // Checked before the keys are walked, so the inner loop needs no bounds test of its own. A
        // frame with 2 keys takes 8 + 2 * 20 = 48 bytes; with only 30 bytes left after its head it
        // is reported here, as the keys need 40.
        if (static_cast<uint64_t>(keys) * kClipStreamKeyBytes > size - at) {
            return "a key stream frame holds more keys than the stream";
        }
        for (uint32_t k = 0; k < keys; ++k, at += kClipStreamKeyBytes) {
            uint32_t curve = 0;
            std::memcpy(&curve, bytes + at, 4);
            if (curve >= stream.tail) {
                return "a key names a curve past the streamed curves";
            }
        }
    }
    return nullptr;
}

} // namespace

const char* findClipCurveDataDamage(const ClipRuntimeConstant& constant) {
    const ClipCurveData* data = constant.curveData.get();
    if (data == nullptr) {
        return nullptr;
    }
    const ScalarArrayRecord& dense = data->scalars;
    // Has to come before the next test, where a negative count cast to 64 unsigned bits would turn
    // into a huge one.
    if (dense.signedWord < 0) {
        return "the dense part has a negative frame count";
    }
    // The 64-bit product matters: 65536 frames of 65536 curves would wrap to 0 in 32 bits and
    // pass.
    if (static_cast<uint64_t>(dense.signedWord) * dense.unsignedWord > dense.values.count) {
        return "the dense part has fewer samples than frames times curves";
    }
    // The two counts size every player's stream cursor and sample buffer, and every frame walks them:
    // each dense curve has a sample, and each streamed curve a key's room in the stream.
    if (dense.unsignedWord > dense.values.count) {
        return "the dense part has more curves than samples";
    }
    // A key is 20 bytes, or five words, so a stream of 10 words can back at most 2 streamed
    // curves; a tail of 3 would need 60 bytes against 40.
    if (static_cast<uint64_t>(data->words.tail) * kClipStreamKeyBytes >
        static_cast<uint64_t>(data->words.data.count) * sizeof(uint32_t)) {
        return "the key stream is too short to key every streamed curve";
    }
    if (const char* damage = clipKeyStreamDamage(data->words)) {
        return damage;
    }
    const uint32_t curves = clipCurveSetCurveCount(data);
    // Covers all 134 entries whatever indexCount holds, so entries beyond a shorter count must be
    // valid as well. The sign is tested before the cast, since -1 as an unsigned number would
    // exceed any curve count.
    for (int32_t index : constant.indexTable) {
        if (index < -1 || (index >= 0 && static_cast<uint32_t>(index) >= curves)) {
            return "a human channel names a curve the clip does not have";
        }
    }
    return nullptr;
}

ClipCurveData* allocateZeroedRecord64(AnimationAllocator& allocator) {
    void* memory = allocator.allocate(sizeof(ClipCurveData), alignof(ClipCurveData));
    if (memory == nullptr) {
        return nullptr;
    }
    auto* record = static_cast<ClipCurveData*>(memory);
    constructZeroedRecord64(*record);
    return record;
}

// Also clears padding bytes, and leaves the descriptor pointer unset, which constantCurveData
// relies on to see that the list must still be allocated. Pointers already in the record are
// overwritten without freeing what they refer to.
void constructZeroedRecord64(ClipCurveData& record) {
    std::memset(static_cast<void*>(&record), 0, sizeof(record));
}

} // namespace vireo
