#include "serialize/ObjectBuffers.h"

#include "core/containers/DynamicArray.h"
#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/Object.h"
#include "core/strings/StringUtilities.h"
#include "serialize/PagedSources.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/TransferFlags.h"
#include "serialize/TypeTree.h"

namespace vireo {

bool writeObjectToBuffer(DynamicArray<uint8_t>& buffer, Object& object, uint32_t flags) {
    buffer.clear();
    ByteArrayPagedOutput sink(&buffer);
    StreamWriter writer(flags, kTargetPlatformRunning, 0);
    writer.cursor.open(&sink);
    object.transferStreamWrite(writer);
    const uint32_t written = writer.cursor.position();
    const bool finished = writer.cursor.finish();
    if (!finished || buffer.size() != written) {
        String detail;
        formatString(detail, "%s: %u bytes written, the array holds %zu",
                     getClassName(object.getClassId()).c_str(), written, buffer.size());
        VIREO_REPORT_DETAIL("Object could not be written into its buffer", detail.c_str(), kDiagnosticError,
                            object.getInstanceId());
        return false;
    }
    return true;
}

bool readObjectFromBuffer(Object& object, const DynamicArray<uint8_t>& buffer, uint32_t flags) {
    const uint64_t size = buffer.size();
    ByteArrayPagedInput source(&buffer);
    StreamReader reader(flags);
    reader.cursor.open(&source, 0, size > 0xffffffffu ? 0xffffffffu : static_cast<uint32_t>(size));
    object.transferStreamRead(reader);
    const uint32_t end = reader.cursor.close();
    // The cursor stops at the end of the array and reads zeros past it (it has reported that already), so
    // a read that wanted more than the array holds shows as a failed cursor as well as a position beyond
    // the end (an alignment after the last byte).
    if (end > size || reader.cursor.hasFailed()) {
        String detail;
        formatString(detail, "%s: read up to byte %u of %llu%s", getClassName(object.getClassId()).c_str(),
                     end, static_cast<unsigned long long>(size),
                     reader.cursor.hasFailed() ? ", then past the end" : "");
        VIREO_REPORT_DETAIL("Object read from a buffer ran past its end", detail.c_str(), kDiagnosticError,
                            object.getInstanceId());
        return false;
    }
    return true;
}

bool copyObjectFields(Object& source, Object& destination) {
    const int32_t classId = source.getClassId();
    if (classId != destination.getClassId()) {
        String detail;
        formatString(detail, "from %s to %s", getClassName(classId).c_str(),
                     getClassName(destination.getClassId()).c_str());
        VIREO_REPORT_DETAIL("Fields cannot be copied between objects of different classes", detail.c_str(),
                            kDiagnosticError, destination.getInstanceId());
        return false;
    }
    if (source.hasInstanceSpecificLayout()) {
        // The class-wide layout does not describe every instance: the two must have the same fields.
        TypeTree sourceTree;
        TypeTree destinationTree;
        generateTypeTree(source, sourceTree, kTransferInMemoryCopy);
        generateTypeTree(destination, destinationTree, kTransferInMemoryCopy);
        if (!typeTreesEqual(sourceTree, destinationTree)) {
            VIREO_REPORT_DETAIL("Fields cannot be copied between objects whose layouts differ",
                                getClassName(classId).c_str(), kDiagnosticError, destination.getInstanceId());
            return false;
        }
    }

    DynamicArray<uint8_t> buffer(kMemLabelDefault);
    if (!writeObjectToBuffer(buffer, source, kTransferInMemoryCopy)) {
        return false;
    }
    const bool read = readObjectFromBuffer(destination, buffer, kTransferInMemoryCopy);
    // The destination's fields have changed either way: let it bring its state in line with them.
    destination.awake(kAwakeFieldsCopied);
    buffer.freeStorage();
    return read;
}

} // namespace vireo
