/*
 * Tracks one content request at a time in a process-wide state and ends it for native and script
 * holders together. A request that cannot or need not start is answered with an operation finished
 * from birth; otherwise the state keeps its own reference to the pending operation until
 * completeRequest drops it. Scripts hold a separate LoadRequest, which completeRequest finishes
 * alongside. The progress entity is made and destroyed only inside getProgressBehaviour, so that
 * must be called again after completion for the entity to go.
 */
#include "scripting/bindings/ContentRequests.h"

#include "core/jobs/LoadRequest.h"
#include "core/log/Log.h"
#include "core/objects/ObjectReference.h"
#include "scripting/ScriptComponent.h"
#include "world/components/ComponentAddition.h"
#include "world/components/ObjectDestruction.h"
#include "world/entities/Entity.h"

namespace vireo {

class ContentRequestOperation : public AsyncOperation {
public:
    explicit ContentRequestOperation(bool done) : finished(done) {}
    int32_t kind() const override { return kAsyncOperationContentRequest; }
    bool isTransferFinished() override { return finished; }
    bool isDone() override { return finished; }
    void markFinished() { finished = true; }

private:
    bool finished;
};

namespace {

ContentLoadState g_contentLoadState;

} // namespace

ContentLoadState& getContentLoadState() {
    return g_contentLoadState;
}

AsyncOperation* ContentLoadState::request(uint32_t mask) {
    if (pending != nullptr) {
        VIREO_REPORT_ERROR("A content request is pending already; the new request is answered as finished");
        return new ContentRequestOperation(true);
    }
    // With loadedMask 5, a request for 4 is finished at once, while 6 goes pending because bit 1
    // is missing.
    if (isLoaded(mask)) {
        return new ContentRequestOperation(true);
    }
    requestedMask = mask;
    pending = new ContentRequestOperation(false);
    // Creation covers the caller's reference; this second one is the state's, so the caller may
    // release early without ending the pending request.
    pending->addReference();
    return pending;
}

void ContentLoadState::completeRequest(bool success) {
    // On failure loadedMask stays as it was, so the same groups can be requested again.
    if (success) {
        loadedMask |= requestedMask;
    }
    requestedMask = 0;
    if (pending != nullptr) {
        pending->markFinished();
        pending->release();
        pending = nullptr;
    }
    if (scriptOperation != nullptr) {
        scriptOperation->setProgress(1.0f);
        scriptOperation->markDone();
        scriptOperation->release();
        scriptOperation = nullptr;
    }
}

LoadRequest* ContentLoadState::requestForScripts(uint32_t mask) {
    AsyncOperation* operation = request(mask);
    auto* view = new LoadRequest();
    if (operation->isDone()) {
        view->setProgress(1.0f);
        view->markDone();
    } else {
        // The first reference goes to the caller; this one belongs to scriptOperation until
        // completeRequest releases it.
        view->retain();
        scriptOperation = view;
    }
    // The state keeps its own reference of a pending request; the scripts see it through the view only.
    operation->release();
    return view;
}

ScriptComponent* ContentLoadState::getProgressBehaviour() {
    Object* found =
        progressEntity != 0 ? ObjectReference::resolveChecked(progressEntity, Entity::kClassId) : nullptr;
    auto* entity = static_cast<Entity*>(found);
    if (pending == nullptr) {
        if (entity != nullptr) {
            destroyObjectImmediately(entity, true);
        }
        progressEntity = 0;
        return nullptr;
    }
    if (entity == nullptr) {
        // The progress behaviour: a transform and a script component the GUI pass draws through.
        entity = createEntityWithComponents("", "Transform", ScriptComponent::kClassName, nullptr);
        if (entity == nullptr) {
            return nullptr;
        }
        progressEntity = entity->getInstanceId();
    }
    return static_cast<ScriptComponent*>(entity->findComponentByClassId(ScriptComponent::kClassId));
}

} // namespace vireo
