/*
 * Registers the base classes of assets and managers and moves shared-text names in and out of
 * serialised data. A registration function first makes sure that its base class has a record, so
 * the chain up to Object fills itself and callers need not register the bases beforehand. A
 * NamedAsset keeps its name as SharedText, and its transfer hands that to the
 * transferSharedTextField overload for the reader, writer or type-tree builder in use. These
 * overloads go through a temporary String, so the name is described, written and read as a string
 * field.
 */
#include "world/entities/ContentObject.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "serialize/StringTransfers.h"
#include "world/entities/ManagerBase.h"
#include "world/entities/ManagerTable.h"
#include "world/entities/NamedAsset.h"

#include <cstring>

namespace vireo {

// ---- ContentObject --------------------------------------------------------------------------------------

Object* createContentObjectObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(ContentObject, label, label, mode);
}

void registerContentObjectClass() {
    if (findClassRecord(kObjectClassId) == nullptr) {
        registerObjectClass();
    }
    addClassRecord(ContentObject::kClassId, kObjectClassId, ContentObject::kClassName,
                   static_cast<int32_t>(sizeof(ContentObject)), createContentObjectObject, false);
}

// ---- managers -------------------------------------------------------------------------------------------

ManagerBase::~ManagerBase() {
    // Takes the manager out of the table while it is being destroyed, so that the table does not
    // keep a pointer to a dead object.
    clearManagerFromTable(this);
}

// A manager stores no name here; it answers with the registered name of its class, so the class
// needs a record in the registry.
const char* ManagerBase::getName() const {
    return getClassName(getClassId()).c_str();
}

void registerManagerBaseClass() {
    if (findClassRecord(kObjectClassId) == nullptr) {
        registerObjectClass();
    }
    addClassRecord(ManagerBase::kClassId, kObjectClassId, ManagerBase::kClassName,
                   static_cast<int32_t>(sizeof(ManagerBase)), nullptr, true);
}

// On an empty registry this calls registerManagerBaseClass, which calls registerObjectClass, so
// the records are added in the order Object, ManagerBase, GlobalManager.
void registerGlobalManagerClass() {
    if (findClassRecord(ManagerBase::kClassId) == nullptr) {
        registerManagerBaseClass();
    }
    addClassRecord(GlobalManager::kClassId, ManagerBase::kClassId, GlobalManager::kClassName,
                   static_cast<int32_t>(sizeof(GlobalManager)), nullptr, true);
}

void registerSceneSettingsManagerClass() {
    if (findClassRecord(ManagerBase::kClassId) == nullptr) {
        registerManagerBaseClass();
    }
    // No creation function is passed, unlike for ContentObject, so the record offers no way to
    // make an instance.
    addClassRecord(SceneSettingsManager::kClassId, ManagerBase::kClassId, SceneSettingsManager::kClassName,
                   static_cast<int32_t>(sizeof(SceneSettingsManager)), nullptr, true);
}

// ---- NamedAsset -----------------------------------------------------------------------------------------

NamedAsset::NamedAsset(MemoryLabel label, ObjectCreationMode mode) : ContentObject(label, mode) {
    name.assignEmpty();
}

NamedAsset::~NamedAsset() {
    name.release();
}

// Null counts as the empty text. Equal text returns early, which spares a new assignment and also
// covers a caller that passes this asset's own name back in.
void NamedAsset::setName(const char* text) {
    if (text == nullptr) {
        text = "";
    }
    if (std::strcmp(text, name.c_str()) == 0) {
        return;
    }
    name.assign(text, getMemoryLabel());
}

template <typename Kind> void NamedAsset::transfer(Kind& kind) {
    // The base fields go first; readers and writers run this same function, so its order fixes the
    // stream layout.
    ContentObject::transfer(kind);
    transferSharedTextField(kind, name, kNameFieldName, getMemoryLabel(), 1);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(NamedAsset, NamedAsset::kClassName);

void registerNamedAssetClass() {
    if (findClassRecord(ContentObject::kClassId) == nullptr) {
        registerContentObjectClass();
    }
    addClassRecord(NamedAsset::kClassId, ContentObject::kClassId, NamedAsset::kClassName,
                   static_cast<int32_t>(sizeof(NamedAsset)), nullptr, true);
}

// ---- shared-text fields ---------------------------------------------------------------------------------

void transferNameAsSharedTextConvertingRead(SharedText& target, const char* fieldName,
                                            MemoryLabel objectLabel, ConvertingReader& reader) {
    // This reader is given the field name, unlike the plain stream readers, which rely on position
    // alone.
    String text;
    transferStringField(reader, text, fieldName);
    target.assign(text.c_str(), objectLabel);
}

void transferSharedTextStreamWrite(const SharedText& source, StreamWriter& writer) {
    String text(source.c_str());
    transferStringStreamWrite(writer, text);
    // The padding after the text must match the align call in both stream readers, or the next
    // field would be read from the wrong position.
    writer.align();
}

void transferSharedTextField(TypeTreeBuilder& builder, SharedText&, const char* fieldName, MemoryLabel,
                             uint32_t nodeFlags) {
    // Only the shape of the field matters to the builder, so an empty String stands in and the
    // asset's own text is not touched.
    String temporary;
    transferStringField(builder, temporary, fieldName, nodeFlags);
}

void transferSharedTextField(StreamReader& reader, SharedText& text, const char*, MemoryLabel label,
                             uint32_t) {
    String temporary;
    transferStringStreamRead(reader, temporary);
    // Skips the writer's padding before the next field is read.
    reader.align();
    text.assign(temporary.c_str(), label);
}

void transferSharedTextField(SwappedStreamReader& reader, SharedText& text, const char*, MemoryLabel label,
                             uint32_t) {
    String temporary;
    transferStringStreamReadSwapped(reader, temporary);
    reader.align();
    text.assign(temporary.c_str(), label);
}

void transferSharedTextField(StreamWriter& writer, SharedText& text, const char*, MemoryLabel, uint32_t) {
    transferSharedTextStreamWrite(text, writer);
}

void transferSharedTextField(ConvertingReader& reader, SharedText& text, const char* fieldName,
                             MemoryLabel label, uint32_t) {
    transferNameAsSharedTextConvertingRead(text, fieldName, label, reader);
}

} // namespace vireo
