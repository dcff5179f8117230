#pragma once
// Content requests: the game asks for a set of content groups (a bit mask) to be made available and gets
// an asynchronous operation that is done once the request has been completed. One request is in flight at
// a time; a second one while it is pending is reported and answered with an operation that is finished
// already, as is a request for groups that are all loaded.

#include "network/WebRequest.h"

#include <cstdint>

namespace vireo {

// The kind a content request's operation reports.
inline constexpr int32_t kAsyncOperationContentRequest = 3;

class ContentRequestOperation;
class LoadRequest;
class ScriptComponent;

struct ContentLoadState {
    // The caller receives a reference of its own (release it when done).
    AsyncOperation* request(uint32_t mask);
    // Adds the requested groups to the loaded ones on success; either way the request ends and its
    // operation is done.
    void completeRequest(bool success);
    // True when every group of the mask is loaded.
    bool isLoaded(uint32_t mask) const { return (loadedMask & mask) == mask; }
    // The request as scripts hold it, a background operation (the caller receives one reference): done at
    // once when the request was answered as finished, else when the request completes.
    LoadRequest* requestForScripts(uint32_t mask);
    // While a request is pending: the script behaviour of the hidden progress entity (a nameless active
    // entity made on first use) that the GUI pass draws the progress through. Otherwise the progress
    // entity, when there is one, is destroyed at once, and the answer is null.
    ScriptComponent* getProgressBehaviour();

    uint32_t loadedMask = 0;
    uint32_t requestedMask = 0;
    ContentRequestOperation* pending = nullptr;
    // The scripts' operation of the pending request (one reference held here), or null.
    LoadRequest* scriptOperation = nullptr;
    // The instance id of the hidden progress entity; 0 when none.
    int32_t progressEntity = 0;
};

ContentLoadState& getContentLoadState();

} // namespace vireo
