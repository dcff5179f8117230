// The resource database's check of the references a freshly read object holds. A stored reference can
// name an entry that its package's table marks destroyed, that is not in the table, whose class cannot be
// made, or of another class than its field takes: each such reference would resolve to nothing later,
// without a word, so it is dropped here with one error naming the object, the field and why. A reference
// to an object the program destroyed itself is no damage and stays quiet.

#include "resources/ResourceDatabase.h"

#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "core/strings/StringUtilities.h"
#include "resources/PackageReader.h"
#include "serialize/ReferenceRemapper.h"

#include <cstring>

namespace vireo {

namespace {

// The class a reference type name ("ObjectReference<Material>", "Link<Texture2D>") takes, or -1 when the
// name has no class between its brackets that this program knows.
int32_t referenceCheckClassOfTypeName(const char* typeName) {
    if (typeName == nullptr) {
        return -1;
    }
    const char* open = std::strchr(typeName, '<');
    const char* close = std::strrchr(typeName, '>');
    if (open == nullptr || close == nullptr || close <= open + 1) {
        return -1;
    }
    return findClassIdByName(String(open + 1, static_cast<size_t>(close - open - 1)));
}

// Visits every reference of one object. The first walk only looks: it reports each broken reference and
// notes that there was one. Only then does a second walk write back, answering 0 for the broken ones (a
// write-back walk is not free of effects: a script's fields get their wrappers stored afresh).
class ReferenceCheckVisitor final : public ReferenceRemapFunctor {
public:
    ReferenceCheckVisitor(ResourceDatabase& owner, ReferenceRemapper& walk, const Object& checked,
                          int32_t index, int32_t localId)
        : database(owner), remapper(walk), object(checked), objectIndex(index), objectLocalId(localId) {}

    int32_t remap(int32_t instanceId, uint32_t) override {
        if (instanceId == 0) {
            return 0;
        }
        const String why = database.describeBrokenReference(instanceId, expectedClass());
        if (why.empty()) {
            return instanceId;
        }
        if (!remapper.isWritingBack()) {
            report(why);
            foundBroken = true;
        }
        return 0;
    }

    bool foundBroken = false;

private:
    void report(const String& why) const {
        String message;
        formatString(
            message, "The %s stored as local id %d in '%s': its field '%s' %s; the reference is dropped",
            getClassName(object.getClassId()).c_str(), objectLocalId,
            database.pathOfPackage(objectIndex).c_str(),
            remapper.currentFieldName != nullptr ? remapper.currentFieldName : "(unnamed)", why.c_str());
        VIREO_REPORT(message.c_str(), kDiagnosticError, object.getInstanceId());
    }

    // Type names are mostly constants of the transfers: the last one's class is kept.
    int32_t expectedClass() {
        if (remapper.currentTypeName != lastTypeName) {
            lastTypeName = remapper.currentTypeName;
            lastClassId = referenceCheckClassOfTypeName(lastTypeName);
        }
        return lastClassId;
    }

    ResourceDatabase& database;
    ReferenceRemapper& remapper;
    const Object& object;
    int32_t objectIndex;
    int32_t objectLocalId;
    const char* lastTypeName = nullptr;
    int32_t lastClassId = -1;
};

} // namespace

String ResourceDatabase::describeBrokenReference(int32_t instanceId, int32_t expectedClassId) {
    String why;
    const auto wrongClass = [&](int32_t classId) {
        return expectedClassId >= 0 && !isDerivedFrom(classId, expectedClassId);
    };
    if (Object* live = findObjectByInstanceIdLocked(instanceId)) {
        if (wrongClass(live->getClassId())) {
            formatString(why, "names an object of class '%s' where it takes a '%s'",
                         getClassName(live->getClassId()).c_str(), getClassName(expectedClassId).c_str());
        }
        return why;
    }
    MutexLock lockDatabase(databaseLock);
    const InstanceIdTable::Location location = ids.lookup(instanceId);
    if (!location.found) {
        // Not a stored object: a run-time id is the business of whoever resolves it.
        return why;
    }
    // Packages open on first use, and the check opens none: a reference into one that is not open yet is
    // left to its resolution.
    if (location.index < 0 || static_cast<size_t>(location.index) >= packages.size() ||
        packages[location.index].file == nullptr) {
        return why;
    }
    // The entry is looked up once, and the package's path is made only for a message.
    const PackageFile& file = *packages[location.index].file;
    const PackageObjectEntry* entry = file.findObject(location.localId);
    const String unloadable =
        entry != nullptr ? file.describeUnloadableEntry(*entry) : String("is not in its package's table");
    if (!unloadable.empty()) {
        formatString(why, "names local id %d of '%s', which %s", location.localId,
                     pathOfPackage(location.index).c_str(), unloadable.c_str());
        return why;
    }
    if (entry->destroyed == 0 && wrongClass(entry->classId)) {
        formatString(why, "names local id %d of '%s', an object of class '%s' where it takes a '%s'",
                     location.localId, pathOfPackage(location.index).c_str(),
                     getClassName(entry->classId).c_str(), getClassName(expectedClassId).c_str());
    }
    return why;
}

void ResourceDatabase::checkStoredReferences(Object& object, int32_t index, int32_t localId) {
    ReferenceRemapper look(0, false);
    ReferenceCheckVisitor reporter(*this, look, object, index, localId);
    look.functor = &reporter;
    object.transferRemapReferences(look);
    if (!reporter.foundBroken) {
        return;
    }
    ReferenceRemapper drop(0, true);
    ReferenceCheckVisitor dropper(*this, drop, object, index, localId);
    drop.functor = &dropper;
    object.transferRemapReferences(drop);
}

} // namespace vireo
