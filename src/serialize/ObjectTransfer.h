/*
 * Lets a class list its fields once and run that list against six kind objects: the type-tree
 * builder, two stream readers, the writer, the converting reader and the remapper. A caller enters
 * through a virtual function; the override picks the kind by its parameter type and calls the
 * class's own template, and from there the template is bound at compile time. The two macros
 * belong together, because the first only declares the overrides that the second defines. No state
 * is held here, so whatever a transfer must remember between fields lives in the kind object.
 * Reordering the fields in a template therefore affects reading and writing together.
 */
#pragma once
// The six virtual transfer operations of an engine class, all running the class's one transfer template.
//
// In the class body:                 VIREO_DECLARE_OBJECT_TRANSFERS();
// In the class's source, after the definition of its template <typename Kind> void transfer(Kind&):
//                                    VIREO_IMPLEMENT_OBJECT_TRANSFERS(ClassName, "registered class name")
//
// The type-tree and converting-read entry points wrap the fields in the object's root node (field name
// kRootFieldName, typed with the class name); the stream kinds and the remapper call the transfer directly.
// A class transfer begins with its base class's transfer, so base fields lead the stored data.

#include "serialize/ConvertingReader.h"
#include "serialize/PrimitiveTypeNames.h"
#include "serialize/ReferenceRemapper.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/TypeTree.h"

// A member template cannot be virtual, hence one override per kind beside the template. The
// template of a derived class hides the one of its base, so the base fields are reached only by a
// qualified call such as Base::transfer(kind); an unqualified call would recurse. The macro sets
// no access specifier, so the members take the access in force where it stands.
#define VIREO_DECLARE_OBJECT_TRANSFERS()                                                                     \
    void transferTypeTree(::vireo::TypeTreeBuilder& builder) override;                                       \
    void transferStreamRead(::vireo::StreamReader& reader) override;                                         \
    void transferStreamReadSwapped(::vireo::SwappedStreamReader& reader) override;                           \
    void transferStreamWrite(::vireo::StreamWriter& writer) override;                                        \
    void transferConvertingRead(::vireo::ConvertingReader& reader) override;                                 \
    void transferRemapReferences(::vireo::ReferenceRemapper& remapper) override;                             \
    template <typename Kind> void transfer(Kind& kind)

// The root node is opened here and not in the template, so a base class's transfer called from a
// derived one adds its fields to the same root instead of nesting a second. When beginField gives
// 0, both the transfer and endField are skipped: the fields stay as they were and begin and end
// remain paired. The explicit instantiations emit all six forms in this source, so a derived class
// elsewhere can link to them without seeing the template's body. A specialization of transfer for
// one kind must be declared before this macro, whose bodies already instantiate it.
#define VIREO_IMPLEMENT_OBJECT_TRANSFERS(Class, className)                                                   \
    void Class::transferTypeTree(::vireo::TypeTreeBuilder& builder) {                                        \
        builder.beginNode(::vireo::kRootFieldName, className, this, 0);                                      \
        transfer(builder);                                                                                   \
        builder.endNode();                                                                                   \
    }                                                                                                        \
    void Class::transferStreamRead(::vireo::StreamReader& reader) {                                          \
        transfer(reader);                                                                                    \
    }                                                                                                        \
    void Class::transferStreamReadSwapped(::vireo::SwappedStreamReader& reader) {                            \
        transfer(reader);                                                                                    \
    }                                                                                                        \
    void Class::transferStreamWrite(::vireo::StreamWriter& writer) {                                         \
        transfer(writer);                                                                                    \
    }                                                                                                        \
    void Class::transferConvertingRead(::vireo::ConvertingReader& reader) {                                  \
        if (reader.beginField(::vireo::kRootFieldName, className) != 0) {                                    \
            transfer(reader);                                                                                \
            reader.endField();                                                                               \
        }                                                                                                    \
    }                                                                                                        \
    void Class::transferRemapReferences(::vireo::ReferenceRemapper& remapper) {                              \
        transfer(remapper);                                                                                  \
    }                                                                                                        \
    template void Class::transfer<::vireo::TypeTreeBuilder>(::vireo::TypeTreeBuilder&);                      \
    template void Class::transfer<::vireo::StreamReader>(::vireo::StreamReader&);                            \
    template void Class::transfer<::vireo::SwappedStreamReader>(::vireo::SwappedStreamReader&);              \
    template void Class::transfer<::vireo::StreamWriter>(::vireo::StreamWriter&);                            \
    template void Class::transfer<::vireo::ConvertingReader>(::vireo::ConvertingReader&);                    \
    template void Class::transfer<::vireo::ReferenceRemapper>(::vireo::ReferenceRemapper&)
