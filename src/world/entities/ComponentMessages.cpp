#include "world/entities/ComponentMessages.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/Object.h"
#include "core/strings/StringUtilities.h"

namespace vireo {

namespace {

constexpr int32_t kComponentMessagesComponentClassId = 2;

// The message list; constant-initialised, so static message objects of any file can join it.
constinit MessageIdentifierList* g_componentMessagesList = nullptr;
MessageHandlerTable* g_componentMessagesTable = nullptr;
// The rows that classes register into; they exist from initializeMessageSystem to finalizeMessageHandlers.
MessageHandlerRows* g_componentMessagesRegistrationRows = nullptr;
// -1 while not computed.
int g_componentMessagesMaxComponentClassId = -1;

void componentMessagesReport(const String& text, int line) {
    reportDiagnostic(text.c_str(), nullptr, __FILE__, line, kDiagnosticError, 0, 0);
}

const char* componentMessagesName(const char* name) {
    return name != nullptr ? name : "(null)";
}

// The registration rows, grown to at least max(classId, largest component class id) + 1. Rows are never
// shrunk: a class above the component range must not lose the rows registered after it.
MessageHandlerRow* componentMessagesRegistrationRow(int classId, const char* what, int line) {
    String text;
    if (g_componentMessagesRegistrationRows == nullptr) {
        formatString(text,
                     "%s for class id %d refused: message handlers are registered only between "
                     "initializeMessageSystem and finalizeMessageHandlers",
                     what, classId);
        componentMessagesReport(text, line);
        return nullptr;
    }
    if (classId < 0 || classId >= kClassIdCount) {
        formatString(text, "%s refused: class id %d is outside 0-%d", what, classId, kClassIdCount - 1);
        componentMessagesReport(text, line);
        return nullptr;
    }
    const int maxComponentId = getMaxComponentClassId();
    const size_t needed = static_cast<size_t>(classId > maxComponentId ? classId : maxComponentId) + 1;
    if (g_componentMessagesRegistrationRows->size() < needed) {
        g_componentMessagesRegistrationRows->resize(needed);
    }
    return &(*g_componentMessagesRegistrationRows)[static_cast<size_t>(classId)];
}

using CollectedMessages = TreeMap<String, MessageIdentifier, kMemLabelComponentMessages>;

// Every message of the list that takes part in id assignment, by name; the first declaration of a name
// counts and later ones that disagree with it are reported.
void collectMessagesByName(CollectedMessages& collected) {
    if (g_componentMessagesList == nullptr) {
        return;
    }
    for (const MessageIdentifier* message : *g_componentMessagesList) {
        if ((message->flags & kMessageSkipIdAssignment) != 0) {
            continue;
        }
        if (message->name == nullptr) {
            componentMessagesReport(String("A message without a name was left without an id"), __LINE__);
            continue;
        }
        auto [entry, inserted] = collected.try_emplace(String(message->name), *message);
        if (inserted) {
            continue;
        }
        const MessageIdentifier& first = entry->second;
        String text;
        if (first.parameterType != message->parameterType) {
            formatString(text, "Message '%s' is declared with parameter types %d and %d; the first is kept",
                         message->name, first.parameterType, message->parameterType);
            componentMessagesReport(text, __LINE__);
        }
        if (first.parameterClassName != message->parameterClassName) {
            formatString(text,
                         "Message '%s' is declared with parameter classes '%s' and '%s'; the first is kept",
                         message->name, componentMessagesName(first.parameterClassName),
                         componentMessagesName(message->parameterClassName));
            componentMessagesReport(text, __LINE__);
        }
        if (first.flags != message->flags) {
            formatString(text, "Message '%s' is declared with flags 0x%x and 0x%x; the first is kept",
                         message->name, first.flags, message->flags);
            componentMessagesReport(text, __LINE__);
        }
    }
}

} // namespace

MessageIdentifier::MessageIdentifier(const char* name, uint32_t flags, int32_t parameterType,
                                     const char* parameterClassName)
    : name(name), parameterClassName(parameterClassName), id(-1), parameterType(parameterType), flags(flags) {
    if (g_componentMessagesList == nullptr) {
        g_componentMessagesList =
            VIREO_NEW(MessageIdentifierList, kMemLabelComponentMessages, kMemLabelComponentMessages);
        if (g_componentMessagesList == nullptr) {
            throw std::bad_alloc();
        }
    }
    if (g_componentMessagesList->size() >= kMaxMessageIdentifierCount) {
        throwDynamicArrayLengthError();
    }
    g_componentMessagesList->pushBack(this);
}

MessageIdentifierList* getMessageIdentifierList() {
    return g_componentMessagesList;
}

void destroyMessageIdentifierList() {
    VIREO_DELETE(g_componentMessagesList, kMemLabelComponentMessages);
    g_componentMessagesList = nullptr;
}

void MessageHandlerRow::setHandler(int messageId, MessageHandler handler, int32_t parameterType) {
    if (messageId < 0) {
        return;
    }
    const size_t index = static_cast<size_t>(messageId);
    if (index >= handlers.size()) {
        handlers.resize(index + 1);
        parameterTypes.resize(index + 1);
    }
    handlers[index] = handler;
    parameterTypes[index] = parameterType;
}

void MessageHandlerRow::inherit(const MessageHandlerRow& base) {
    const size_t count = handlers.size() > base.handlers.size() ? handlers.size() : base.handlers.size();
    handlers.resize(count);
    parameterTypes.resize(count);
    for (size_t i = 0; i < base.handlers.size(); ++i) {
        if (handlers[i] == nullptr && base.handlers[i] != nullptr) {
            handlers[i] = base.handlers[i];
            parameterTypes[i] = i < base.parameterTypes.size() ? base.parameterTypes[i] : 0;
        }
    }
    // The query answers for its handler, so the two are taken together: a fallback handler without its
    // query would leave canHandle nothing to ask.
    if (fallbackHandler == nullptr) {
        fallbackHandler = base.fallbackHandler;
        fallbackQuery = base.fallbackQuery;
    }
}

void MessageHandlerRow::setFallback(MessageHandler handler, MessageFallbackQuery query) {
    fallbackHandler = handler;
    fallbackQuery = query;
}

bool MessageHandlerRow::canHandle(Object* component, const MessageIdentifier& message) const {
    if (getHandler(message.id) != nullptr) {
        return true;
    }
    if (fallbackHandler == nullptr || (message.flags & kMessageAllowFallback) == 0) {
        return false;
    }
    if (fallbackQuery == nullptr) {
        return true;
    }
    MessageData empty;
    return fallbackQuery(component, message.id, &empty);
}

void MessageHandlerTable::assignMessageIds() {
    CollectedMessages collected;
    collectMessagesByName(collected);

    messages.clear();
    nameToId.clear();
    messages.resize(collected.size());
    int32_t k = 0;
    for (const auto& [name, message] : collected) {
        nameToId.emplace(name, k);
        messages[static_cast<size_t>(k)] = message;
        messages[static_cast<size_t>(k)].id = k;
        ++k;
    }

    // Every message of a collected name takes that name's id, also those kept out of the collection.
    if (g_componentMessagesList == nullptr) {
        return;
    }
    for (MessageIdentifier* message : *g_componentMessagesList) {
        message->id = -1;
        if (message->name == nullptr) {
            continue;
        }
        auto it = nameToId.find(String(message->name));
        if (it != nameToId.end()) {
            message->id = it->second;
        }
    }
}

void MessageHandlerTable::build(const MessageHandlerRows& registrationRows) {
    rows = registrationRows;
    messageCount = static_cast<int32_t>(nameToId.size());
    classCount = static_cast<int32_t>(rows.size());
    bits = BitVector();
    const uint64_t bitCount = static_cast<uint64_t>(messageCount) * static_cast<uint64_t>(classCount);
    if (bitCount > UINT32_MAX) {
        String text;
        formatString(text,
                     "The message table of %d messages and %d classes is too large; no message is delivered",
                     messageCount, classCount);
        componentMessagesReport(text, __LINE__);
        messageCount = 0;
        classCount = 0;
        return;
    }
    bits.resize(static_cast<uint32_t>(bitCount));

    const uint32_t classes = static_cast<uint32_t>(classCount);
    for (uint32_t i = 0; i < classes; ++i) {
        const MessageHandlerRow& row = rows[i];
        for (uint32_t c = 0; c < static_cast<uint32_t>(messageCount); ++c) {
            const MessageIdentifier& message = messages[c];
            bool takes = row.getHandler(static_cast<int>(c)) != nullptr ||
                         (row.fallbackHandler != nullptr && (message.flags & kMessageAllowFallback) != 0);
            if (takes) {
                const int32_t registered = c < row.parameterTypes.size() ? row.parameterTypes[c] : 0;
                if (registered != 0 && registered != message.parameterType) {
                    String text;
                    formatString(text,
                                 "Message '%s' of class id %u has parameter type %d, but its handler was "
                                 "registered with type %d; the class does not take the message",
                                 componentMessagesName(message.name), i, message.parameterType, registered);
                    componentMessagesReport(text, __LINE__);
                    takes = false;
                }
            }
            bits.set(i + c * classes, takes);
        }
    }
}

bool MessageHandlerTable::canHandle(Object* component, int classId, int messageId) const {
    if (static_cast<uint32_t>(classId) >= rows.size() ||
        static_cast<uint32_t>(messageId) >= messages.size()) {
        return false;
    }
    return rows[static_cast<uint32_t>(classId)].canHandle(component,
                                                          messages[static_cast<uint32_t>(messageId)]);
}

const char* MessageHandlerTable::getMessageName(int messageId) const {
    return static_cast<uint32_t>(messageId) < messages.size()
               ? messages[static_cast<uint32_t>(messageId)].name
               : nullptr;
}

int32_t MessageHandlerTable::getParameterType(int messageId) const {
    return static_cast<uint32_t>(messageId) < messages.size()
               ? messages[static_cast<uint32_t>(messageId)].parameterType
               : -1;
}

MessageIdentifier MessageHandlerTable::getMessage(int messageId) const {
    return static_cast<uint32_t>(messageId) < messages.size() ? messages[static_cast<uint32_t>(messageId)]
                                                              : MessageIdentifier();
}

void initializeMessageSystem() {
    if (g_componentMessagesTable != nullptr) {
        componentMessagesReport(String("The message system is initialised already"), __LINE__);
        return;
    }
    g_componentMessagesTable = VIREO_NEW(MessageHandlerTable, kMemLabelComponentMessages);
    g_componentMessagesRegistrationRows =
        VIREO_NEW(MessageHandlerRows, kMemLabelComponentMessages, kMemLabelComponentMessages);
    if (g_componentMessagesTable == nullptr || g_componentMessagesRegistrationRows == nullptr) {
        destroyMessageHandlerTable();
        throw std::bad_alloc();
    }
    g_componentMessagesTable->assignMessageIds();
}

void registerMessageHandler(int classId, const MessageIdentifier& message, MessageHandler handler,
                            int32_t parameterType) {
    MessageHandlerRow* row = componentMessagesRegistrationRow(classId, "A message handler", __LINE__);
    if (row == nullptr) {
        return;
    }
    if (message.id < 0) {
        String text;
        formatString(text, "A handler of class id %d for message '%s' was ignored: the message has no id",
                     classId, componentMessagesName(message.name));
        componentMessagesReport(text, __LINE__);
        return;
    }
    row->setHandler(message.id, handler, parameterType);
}

void registerMessageFallback(int classId, MessageHandler fallbackHandler,
                             MessageFallbackQuery fallbackQuery) {
    MessageHandlerRow* row = componentMessagesRegistrationRow(classId, "A message fallback", __LINE__);
    if (row != nullptr) {
        row->setFallback(fallbackHandler, fallbackQuery);
    }
}

void inheritMessageHandlers() {
    if (g_componentMessagesRegistrationRows == nullptr) {
        return;
    }
    MessageHandlerRows& rows = *g_componentMessagesRegistrationRows;
    int32_t maxClassId = -1;
    for (int32_t classId = 0; classId < kClassIdCount; ++classId) {
        if (findClassRecord(classId) != nullptr) {
            maxClassId = classId;
        }
    }
    if (rows.size() < static_cast<size_t>(maxClassId + 1)) {
        rows.resize(static_cast<size_t>(maxClassId + 1));
    }
    for (int32_t classId = 0; classId <= maxClassId; ++classId) {
        if (findClassRecord(classId) == nullptr) {
            continue;
        }
        MessageHandlerRow& row = rows[static_cast<size_t>(classId)];
        // Nearest base first, so that a nearer base's handlers win over a farther one's. Class 0 is never
        // a base row. A chain holds each class at most once; the bound guards against a corrupt one.
        int32_t base = getBaseClassId(classId);
        for (int steps = 0; base > 0 && steps < kClassIdCount; ++steps) {
            if (base != classId) {
                row.inherit(rows[static_cast<size_t>(base)]);
            }
            base = getBaseClassId(base);
        }
    }
}

void finalizeMessageHandlers() {
    if (g_componentMessagesTable == nullptr || g_componentMessagesRegistrationRows == nullptr) {
        componentMessagesReport(
            String("Message handlers cannot be finalised: the message system is not initialised or was "
                   "finalised already"),
            __LINE__);
        return;
    }
    inheritMessageHandlers();
    g_componentMessagesTable->build(*g_componentMessagesRegistrationRows);
    VIREO_DELETE(g_componentMessagesRegistrationRows, kMemLabelComponentMessages);
    g_componentMessagesRegistrationRows = nullptr;
}

void destroyMessageHandlerTable() {
    VIREO_DELETE(g_componentMessagesTable, kMemLabelComponentMessages);
    g_componentMessagesTable = nullptr;
    VIREO_DELETE(g_componentMessagesRegistrationRows, kMemLabelComponentMessages);
    g_componentMessagesRegistrationRows = nullptr;
    resetMaxComponentClassId();
}

MessageHandlerTable* getMessageHandlerTable() {
    return g_componentMessagesTable;
}

void sendMessageToComponent(Object* component, const MessageIdentifier& message, MessageData* data) {
    const MessageHandlerTable* table = g_componentMessagesTable;
    if (table == nullptr || component == nullptr) {
        return;
    }
    const int classId = component->getClassIdBits();
    if (table->classTakesMessage(classId, message.id)) {
        table->rows[static_cast<size_t>(classId)].invoke(component, message.id, data);
    }
}

int getMaxComponentClassId() {
    if (g_componentMessagesMaxComponentClassId >= 0) {
        return g_componentMessagesMaxComponentClassId;
    }
    // Before the registry exists there is nothing to count, and nothing is kept.
    if (!isClassRegistryCreated()) {
        return 0;
    }
    DynamicArray<int32_t> classIds;
    findDerivedClassIds(kComponentMessagesComponentClassId, classIds, false);
    g_componentMessagesMaxComponentClassId = classIds.empty() ? 0 : classIds.back();
    return g_componentMessagesMaxComponentClassId;
}

void resetMaxComponentClassId() {
    g_componentMessagesMaxComponentClassId = -1;
}

} // namespace vireo
