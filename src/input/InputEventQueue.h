#pragma once
// The frame's input events on their way from the window-message handler to the GUI and to scripts: a
// queue of InputEvent copies in arrival order, indexed from the front. Every stored event owns its text
// (copies in and out). The frame function empties it at the end of every frame, so events live for one
// frame. One per process, made on first use; main thread only.

#include "core/memory/LabeledAllocator.h"
#include "input/InputEvent.h"

#include <cstddef>
#include <deque>

namespace vireo {

class InputEventQueue {
public:
    // Appends a copy.
    void push(const InputEvent& event);
    // Appends a copy unless the event's kind is the ignored one (11): what the window messages use.
    void pushUnlessIgnored(const InputEvent& event);
    // False when empty; otherwise copies the oldest event out and removes it.
    bool pop(InputEvent& out);
    // The event at an index from the front (index below count).
    const InputEvent& at(size_t index) const { return events[index]; }
    // Removes the event at an index (ignored past the end); the others keep their order.
    void eraseAt(size_t index);
    size_t count() const { return events.size(); }
    // Frees every stored event.
    void clear();

private:
    std::deque<InputEvent, LabeledAllocator<InputEvent, kMemLabelNewDelete>> events;
};

// The process-wide queue, made on first use.
InputEventQueue& getInputEventQueue();
// Frees the queue and its events (shutdown); a later getInputEventQueue makes a new empty one.
void destroyInputEventQueue();

} // namespace vireo
