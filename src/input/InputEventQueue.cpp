// The queue of the frame's input events.

#include "input/InputEventQueue.h"

#include "core/memory/MemoryManager.h"

namespace vireo {

namespace {

InputEventQueue* g_inputEventQueue = nullptr;

} // namespace

void InputEventQueue::push(const InputEvent& event) {
    // The queue stores a copy with a text block of its own, so the caller may change or destroy
    // its event afterwards.
    events.push_back(event);
}

void InputEventQueue::pushUnlessIgnored(const InputEvent& event) {
    if (event.kind != kInputEventIgnore) {
        events.push_back(event);
    }
}

// On an empty queue it returns false and leaves out untouched.
bool InputEventQueue::pop(InputEvent& out) {
    if (events.empty()) {
        return false;
    }
    out = events.front();
    events.pop_front();
    return true;
}

void InputEventQueue::eraseAt(size_t index) {
    // An index past the end is ignored.
    if (index < events.size()) {
        events.erase(events.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

void InputEventQueue::clear() {
    events.clear();
    // Gives back spare storage too, as far as the container honours the request.
    events.shrink_to_fit();
}

InputEventQueue& getInputEventQueue() {
    // Created on first use. References obtained earlier dangle after destroyInputEventQueue, and a
    // later call makes a new, empty queue.
    if (g_inputEventQueue == nullptr) {
        g_inputEventQueue = VIREO_NEW(InputEventQueue, kMemLabelNewDelete);
    }
    return *g_inputEventQueue;
}

void destroyInputEventQueue() {
    if (g_inputEventQueue != nullptr) {
        g_inputEventQueue->clear();
        VIREO_DELETE(g_inputEventQueue, kMemLabelNewDelete);
        g_inputEventQueue = nullptr;
    }
}

} // namespace vireo
