/*
 * Carries a GUI style record through six operations: describing its type tree, writing it to a
 * stream, reading it in native or swapped byte order, reading it by field name with conversion,
 * and remapping its object references. One template walks the fields in stored order and hands
 * each to a visitor; the visitor decides what happens to a string, word, byte, offset block, state
 * look or reference. A new field therefore goes into the walk once, but a new kind of field needs
 * a method in all the visitors. The exported functions just pair a visitor with the walk.
 */
#include "ui/ControlStyle.h"

#include "serialize/ByteSwap.h"
#include "serialize/ConvertingReader.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/ReferenceRemapper.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/StringTransfers.h"
#include "serialize/TransferFlags.h"
#include "serialize/TypeTree.h"
#include "serialize/ValueTypeTransfers.h"

#include <cstring>

namespace vireo {

namespace {

// Indexed like ControlStyleState, so the two orders must agree. The type tree publishes these
// names and the converting read looks them up, so a renamed entry would no longer match data
// described under its former name.
constexpr const char* kStateLookFieldNames[kControlStyleStateCount] = {
    "idle", "hovered", "pressed", "focused", "idleOn", "hoveredOn", "pressedOn", "focusedOn"};
// Shared by the type tree and the converting read, so that both give the same type for a
// reference.
constexpr char kBackgroundTypeName[] = "Link<Texture>";
constexpr char kFontTypeName[] = "Link<FontAsset>";

// Every transfer walks the record through one visitor, so the stored order is written down once.
template <typename Visitor> void controlStyleVisit(ControlStyle& style, Visitor& visit) {
    // The order of the calls from here on is the stored format: moving one changes where all later
    // values lie in a stream. It differs from the declaration order of the struct, where fontSize
    // and glyphStyle come near the end.
    visit.text(style.name, "name");
    visit.align();
    for (int i = 0; i < kControlStyleStateCount; ++i) {
        visit.state(style.states[i], kStateLookFieldNames[i]);
    }
    visit.offsets(style.border, "border");
    visit.offsets(style.margin, "margin");
    visit.offsets(style.padding, "padding");
    visit.offsets(style.overflow, "overflow");
    visit.reference(style.font, "font", kFontTypeName);
    visit.word(style.fontSize, "fontSize");
    visit.word(style.glyphStyle, "glyphStyle");
    visit.word(style.alignment, "alignment");
    visit.byte(style.wordWrap, "wordWrap");
    visit.byte(style.markupEnabled, "markupEnabled");
    // Two single bytes have just passed, so the padding fills them up to a 32-bit word before
    // clipMode. Leaving it out would shift everything that follows.
    visit.align();
    visit.word(style.clipMode, "clipMode");
    visit.word(style.imagePlacement, "imagePlacement");
    visit.vector2(style.contentShift, "contentShift");
    visit.word(style.exactWidth, "exactWidth");
    visit.word(style.exactHeight, "exactHeight");
    visit.byte(style.growWidth, "growWidth");
    visit.byte(style.growHeight, "growHeight");
    visit.align();
}

// ---- the stream kinds ----

struct ControlStyleStreamRead {
    StreamReader& reader;
    // Set when the stream's byte order is the opposite of this machine's; it selects the swapped
    // helper for each multi-byte value.
    bool swapped;

    void text(String& value, const char*) {
        swapped ? transferStringStreamReadSwapped(reader, value) : transferStringStreamRead(reader, value);
    }
    void align() { reader.align(); }
    void state(StateLook& look, const char*) {
        // The names are null because the stream form of reference ignores them; a plain stream
        // carries values without field names.
        reference(look.background, nullptr, nullptr);
        swapped ? transferValueStreamReadSwapped(reader, look.textColour)
                : transferValueStreamRead(reader, look.textColour);
    }
    void offsets(SideOffsets& value, const char*) {
        swapped ? transferSideOffsetsStreamReadSwapped(reader, value)
                : transferSideOffsetsStreamRead(reader, value);
    }
    void reference(ObjectReference& value, const char*, const char*) {
        swapped ? transferObjectReferenceStreamReadSwapped(reader, value)
                : transferObjectReferenceStreamRead(reader, value);
    }
    // A 32-bit integer or float.
    template <typename T> void word(T& value, const char*) {
        static_assert(sizeof(T) == 4, "32-bit values");
        // The value stays an integer until its bytes are in order, then its bits are copied, so a
        // float is not loaded with swapped bytes. A stored 0x0000803F swaps to 0x3F800000, which
        // is 1.0f.
        uint32_t stored = 0;
        reader.readValue(stored);
        if (swapped) {
            stored = byteSwap32(stored);
        }
        std::memcpy(&value, &stored, 4);
    }
    // A single byte has no byte order, so the swapped read needs no separate case.
    void byte(uint8_t& value, const char*) { reader.readValue(value); }
    void vector2(Vector2& value, const char*) {
        swapped ? transferValueStreamReadSwapped(reader, value) : transferValueStreamRead(reader, value);
    }
};

// Methods take non-const references to suit the shared walk, yet they must leave the style
// unchanged, because the write function casts away const to call them.
struct ControlStyleStreamWrite {
    StreamWriter& writer;

    void text(String& value, const char*) { transferStringStreamWrite(writer, value); }
    void align() { writer.align(); }
    void state(StateLook& look, const char*) {
        transferObjectReferenceStreamWrite(writer, look.background);
        transferValueStreamWrite(writer, look.textColour);
    }
    void offsets(SideOffsets& value, const char*) { transferSideOffsetsStreamWrite(writer, value); }
    void reference(ObjectReference& value, const char*, const char*) {
        transferObjectReferenceStreamWrite(writer, value);
    }
    template <typename T> void word(T& value, const char*) {
        static_assert(sizeof(T) == 4, "32-bit values");
        // Swapping happens in this local copy or not at all, which keeps the source field intact.
        // The writer's own flag decides, so one visitor serves both byte orders.
        uint32_t stored;
        std::memcpy(&stored, &value, 4);
        writer.writeValue(writer.hasFlag(kTransferSwapBytes) ? byteSwap32(stored) : stored);
    }
    void byte(uint8_t& value, const char*) { writer.writeValue(value); }
    void vector2(Vector2& value, const char*) { transferValueStreamWrite(writer, value); }
};

// ---- the type tree ----

struct ControlStyleTypeTree {
    TypeTreeBuilder& builder;

    void text(String& value, const char* name) { transferStringField(builder, value, name); }
    void align() { builder.align(); }
    void state(StateLook& look, const char* name) {
        // Opens a node that holds the two members as children. The matching endNode is required,
        // or the fields after it would be nested inside this look.
        builder.beginNode(name, kStateLookTypeName, &look, 0);
        transferObjectReferenceField(builder, look.background, "background", kBackgroundTypeName);
        transferValueField(builder, look.textColour, "textColour");
        builder.endNode();
    }
    void offsets(SideOffsets& value, const char* name) {
        builder.beginNode(name, kSideOffsetsTypeName, &value, 0);
        transferSideOffsetsTypeTree(builder, value);
        builder.endNode();
    }
    void reference(ObjectReference& value, const char* name, const char* typeName) {
        transferObjectReferenceField(builder, value, name, typeName);
    }
    // T is passed through, so integer and float fields reach the builder as their own types rather
    // than as raw words.
    template <typename T> void word(T& value, const char* name) { builder.transfer(value, name); }
    void byte(uint8_t& value, const char* name) { builder.transfer(value, name); }
    void vector2(Vector2& value, const char* name) { addVector2Field(builder, &value, name, 0); }
};

// ---- the converting read ----

struct ControlStyleConvertingRead {
    ConvertingReader& reader;

    void text(String& value, const char* name) { transferStringField(reader, value, name); }
    // Nothing to skip here: fields are found by name, not by a running position in the stream.
    void align() {}
    void state(StateLook& look, const char* name) {
        // On false no field is left open for this visitor, so it returns without endField. An
        // absent look keeps the background and colour it had; the same rule serves the offsets
        // below.
        if (!reader.beginFieldOrConvert(&look, name, kStateLookTypeName)) {
            return;
        }
        transferObjectReferenceField(reader, look.background, "background", kBackgroundTypeName);
        transferValueField(reader, look.textColour, "textColour");
        reader.endField();
    }
    void offsets(SideOffsets& value, const char* name) {
        if (!reader.beginFieldOrConvert(&value, name, kSideOffsetsTypeName)) {
            return;
        }
        transferSideOffsetsConvertingRead(reader, value);
        reader.endField();
    }
    void reference(ObjectReference& value, const char* name, const char* typeName) {
        transferObjectReferenceField(reader, value, name, typeName);
    }
    template <typename T> void word(T& value, const char* name) { reader.transfer(value, name); }
    void byte(uint8_t& value, const char* name) { reader.transfer(value, name); }
    void vector2(Vector2& value, const char* name) { transferValueField(reader, value, name); }
};

// ---- the reference remap ----

struct ControlStyleRemap {
    ReferenceRemapper& remapper;

    // Plain data holds no references, but the walk calls the full set of methods, so the empty
    // ones must exist for the template to compile.
    void text(String&, const char*) {}
    void align() {}
    // Only the background of a look is a reference; its colour is left alone.
    void state(StateLook& look, const char*) { remapper.remapReference(look.background, 0); }
    void offsets(SideOffsets&, const char*) {}
    void reference(ObjectReference& value, const char*, const char*) { remapper.remapReference(value, 0); }
    template <typename T> void word(T&, const char*) {}
    void byte(uint8_t&, const char*) {}
    void vector2(Vector2&, const char*) {}
};

} // namespace

// No node is opened for the style itself, so the caller must have begun one and must end it
// afterwards.
void transferControlStyleTypeTree(TypeTreeBuilder& builder, ControlStyle& style) {
    ControlStyleTypeTree visit{builder};
    controlStyleVisit(style, visit);
}

void transferControlStyleStreamWrite(StreamWriter& writer, const ControlStyle& style) {
    ControlStyleStreamWrite visit{writer};
    // The visitor only reads what it is handed.
    controlStyleVisit(const_cast<ControlStyle&>(style), visit);
}

// For data in this machine's byte order. Each field is overwritten in turn, except clipShift,
// which the walk does not visit and which keeps its value.
void transferControlStyleStreamRead(StreamReader& reader, ControlStyle& style) {
    ControlStyleStreamRead visit{reader, false};
    controlStyleVisit(style, visit);
}

// Same walk and layout as the native read; only the flag differs, so the two cannot drift apart in
// field order.
void transferControlStyleStreamReadSwapped(StreamReader& reader, ControlStyle& style) {
    ControlStyleStreamRead visit{reader, true};
    controlStyleVisit(style, visit);
}

// Fields the data lacks are not reset, so the caller should pass a style that already holds the
// wanted defaults.
void transferControlStyleConvertingRead(ConvertingReader& reader, ControlStyle& style) {
    ControlStyleConvertingRead visit{reader};
    controlStyleVisit(style, visit);
}

// The order of the remap calls follows from the walk: the looks come before the font.
void transferControlStyleRemap(ReferenceRemapper& remapper, ControlStyle& style) {
    ControlStyleRemap visit{remapper};
    controlStyleVisit(style, visit);
}

} // namespace vireo
