#pragma once
// Component messages: named static message objects, dense message ids assigned at start-up, per-class
// handler rows with inheritance from base classes, and a class-by-message bit matrix that makes the
// delivery test a single bit.
//
// Life cycle: every MessageIdentifier joins the process-wide message list during static initialisation;
// initializeMessageSystem assigns the ids; the classes' initialise callbacks register their handlers;
// finalizeMessageHandlers applies inheritance and builds the matrix (nothing is delivered before that);
// destroyMessageHandlerTable tears the table down again.

#include "core/containers/BitVector.h"
#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/containers/TreeMap.h"
#include "core/memory/MemoryLabel.h"

#include <cstdint>
#include <cstring>

namespace vireo {

class Object;

// Message flags.
inline constexpr uint32_t kMessageAllowFallback = 1u << 0;    // a class's fallback handler may take it
inline constexpr uint32_t kMessageSkipIdAssignment = 1u << 1; // takes no part in id assignment
inline constexpr uint32_t kMessageScriptVisible = 1u << 2;    // read by the script side
inline constexpr uint32_t kMessageDefaultFlags = kMessageAllowFallback;

// Parameter type codes: 0 is no argument, a class id an object of that class, and codes from 100000 up
// stand for plain value kinds (defined where the messages that use them are declared).
inline constexpr int32_t kMessageParameterNone = 0;
inline constexpr int32_t kMessageParameterValueKindBase = 100000;
// The value kinds: integer, boolean, float, any object, and the 3D and 2D physics contact data.
inline constexpr int32_t kMessageParameterInt = 100000;
inline constexpr int32_t kMessageParameterBool = 100001;
inline constexpr int32_t kMessageParameterFloat = 100002;
inline constexpr int32_t kMessageParameterAnyObject = 100003;
inline constexpr int32_t kMessageParameterPhysicsContact = 100004;
inline constexpr int32_t kMessageParameterPhysics2DContact = 100007;

// The largest number of messages the message list holds; one more raises a length error.
inline constexpr size_t kMaxMessageIdentifierCount = 2147483646;

// Label of the handler table, the registration rows and the message list.
inline constexpr MemoryLabel kMemLabelComponentMessages = kMemLabelClassRegistry;

// The static record of one message. Objects made with the four-argument constructor are static objects
// of the program; they join the message list in construction order. Copies (the table keeps some) and
// default-constructed records do not join it.
struct MessageIdentifier {
    // A record that names no message: {null, null, -1, 0, kMessageAllowFallback}.
    MessageIdentifier() noexcept = default;
    MessageIdentifier(const char* name, uint32_t flags = kMessageDefaultFlags,
                      int32_t parameterType = kMessageParameterNone,
                      const char* parameterClassName = nullptr);
    MessageIdentifier(const MessageIdentifier&) noexcept = default;
    MessageIdentifier& operator=(const MessageIdentifier&) noexcept = default;

    const char* name = nullptr;
    // The script-side class that a script method taking this message must accept, or null.
    const char* parameterClassName = nullptr;
    // -1 until ids are assigned (and for a message whose name was not collected).
    int32_t id = -1;
    int32_t parameterType = kMessageParameterNone;
    uint32_t flags = kMessageAllowFallback;
};

// The argument of a message: a type code, a value and a third word that is always 0. The value holds an
// object pointer, an integer or the bits of a float; it is as wide as a pointer so that an object
// pointer fits (integers and floats use its low 32 bits).
struct MessageData {
    int32_t type = kMessageParameterNone;
    uintptr_t value = 0;
    int32_t reserved = 0;

    static MessageData fromObject(int32_t type, Object* object) noexcept {
        MessageData data;
        data.type = type;
        data.value = reinterpret_cast<uintptr_t>(object);
        return data;
    }
    static MessageData fromInt(int32_t type, int32_t value) noexcept {
        MessageData data;
        data.type = type;
        data.value = static_cast<uint32_t>(value);
        return data;
    }
    static MessageData fromFloat(int32_t type, float value) noexcept {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        MessageData data;
        data.type = type;
        data.value = bits;
        return data;
    }
    Object* getObject() const noexcept { return reinterpret_cast<Object*>(value); }
    int32_t getInt() const noexcept { return static_cast<int32_t>(static_cast<uint32_t>(value)); }
    float getFloat() const noexcept {
        const uint32_t bits = static_cast<uint32_t>(value);
        float result;
        std::memcpy(&result, &bits, sizeof(result));
        return result;
    }
};

// A handler receives the component, the message id and the argument.
using MessageHandler = int (*)(Object* component, int messageId, MessageData* data);
// Asks a fallback handler whether it takes a message for this component.
using MessageFallbackQuery = bool (*)(Object* component, int messageId, MessageData* data);

// The process-wide message list, in construction order.
using MessageIdentifierList = DynamicArray<MessageIdentifier*>;

// The list, or null before the first message was constructed.
MessageIdentifierList* getMessageIdentifierList();
// Frees the list (the messages are static and stay).
void destroyMessageIdentifierList();

// The handlers of one class, indexed by message id.
struct MessageHandlerRow {
    MessageHandlerRow() noexcept
        : handlers(kMemLabelComponentMessages), parameterTypes(kMemLabelComponentMessages) {}

    DynamicArray<MessageHandler> handlers;
    // The parameter type each handler was registered with (0 accepts any argument).
    DynamicArray<int32_t> parameterTypes;
    MessageHandler fallbackHandler = nullptr;
    MessageFallbackQuery fallbackQuery = nullptr;

    // Stores the handler for messageId (>= 0), growing both vectors as needed; a later call replaces it.
    void setHandler(int messageId, MessageHandler handler, int32_t parameterType);
    // Fills every empty slot from the base row, and the fallback pair when this row has none.
    void inherit(const MessageHandlerRow& base);
    void setFallback(MessageHandler handler, MessageFallbackQuery query);
    MessageHandler getHandler(int messageId) const noexcept {
        return static_cast<uint32_t>(messageId) < handlers.size() ? handlers[static_cast<uint32_t>(messageId)]
                                                                  : nullptr;
    }
    // Calls the class's own handler for messageId, else the fallback handler; 0 when there is neither
    // (the class's bit is tested first, so one of them exists).
    int invoke(Object* component, int messageId, MessageData* data) const {
        MessageHandler handler = getHandler(messageId);
        if (handler == nullptr) {
            handler = fallbackHandler;
        }
        return handler != nullptr ? handler(component, messageId, data) : 0;
    }
    // True when the row has a handler for the message, or a fallback that the message allows and whose
    // query says yes (a fallback without a query takes every message it is allowed).
    bool canHandle(Object* component, const MessageIdentifier& message) const;
};

using MessageHandlerRows = DynamicArray<MessageHandlerRow>;

// Message ids, the handler rows after inheritance and the class-by-message matrix.
struct MessageHandlerTable {
    MessageHandlerTable() noexcept : rows(kMemLabelComponentMessages), messages(kMemLabelComponentMessages) {}

    // Bit (class id + message id * classCount) is set when that class takes that message.
    BitVector bits;
    MessageHandlerRows rows;
    int32_t classCount = 0;
    int32_t messageCount = 0;
    // Copies of the message records, indexed by message id.
    DynamicArray<MessageIdentifier> messages;
    // Message name to id; names are ordered byte by byte, a prefix before the longer name.
    TreeMap<String, int32_t, kMemLabelComponentMessages> nameToId;

    // Gives every message of the list its id: the rank of its name among the collected names.
    void assignMessageIds();
    // Copies the rows and computes the matrix, dropping handlers whose parameter type does not match.
    void build(const MessageHandlerRows& registrationRows);

    // The delivery test; false for ids outside the table (and for everything before build).
    bool classTakesMessage(int classId, int messageId) const noexcept {
        const uint32_t classIndex = static_cast<uint32_t>(classId);
        const uint32_t messageIndex = static_cast<uint32_t>(messageId);
        const uint32_t classes = static_cast<uint32_t>(classCount);
        if (classIndex >= classes || messageIndex >= static_cast<uint32_t>(messageCount)) {
            return false;
        }
        return bits.test(classIndex + messageIndex * classes);
    }
    bool canHandle(Object* component, int classId, int messageId) const;

    // Null, -1 and an empty record for an id outside the table.
    const char* getMessageName(int messageId) const;
    int32_t getParameterType(int messageId) const;
    MessageIdentifier getMessage(int messageId) const;
};

// Creates the table and empty registration rows, then assigns the message ids.
void initializeMessageSystem();
// Registration by the classes' initialise callbacks, between initializeMessageSystem and
// finalizeMessageHandlers. A message without an id, a class id outside 0-235 or a call outside that
// window is reported and ignored.
void registerMessageHandler(int classId, const MessageIdentifier& message, MessageHandler handler,
                            int32_t parameterType);
void registerMessageFallback(int classId, MessageHandler fallbackHandler, MessageFallbackQuery fallbackQuery);
// Lets every registered class inherit its bases' handlers (the nearest base wins; own handlers always).
void inheritMessageHandlers();
// inheritMessageHandlers, MessageHandlerTable::build, then the registration rows are dropped.
void finalizeMessageHandlers();
// Destroys the table and the registration rows and forgets the cached largest component class id.
void destroyMessageHandlerTable();
// Null before initializeMessageSystem and after destroyMessageHandlerTable.
MessageHandlerTable* getMessageHandlerTable();

// Delivers a message to one component when its class takes it.
void sendMessageToComponent(Object* component, const MessageIdentifier& message, MessageData* data);

// The largest class id derived from Component (class 2), 0 when none; computed at the first call made
// while the class registry exists, and kept until resetMaxComponentClassId.
int getMaxComponentClassId();
void resetMaxComponentClassId();

} // namespace vireo
