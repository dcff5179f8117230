#pragma once
// The script bindings of web requests and cached content-bundle downloads (VireoEngine.WebRequest), with
// the disk cache's folder list. They live with the program shell, beside the cached download they start.

namespace vireo {

// The null-reference message of a request object whose native request is gone.
inline constexpr char kWebRequestBindingsDisposedText[] = "The web request has been disposed";
// The managed record of one cache folder, in the engine namespace.
inline constexpr char kWebRequestBindingsFolderRecordClassName[] = "CacheFolderRecord";

void registerWebRequestBindings();
// Adds the unit to the binding units and lets script coroutines wait for web requests.
void installWebRequestBindings();
// Gives back, on the main thread, the requests whose managed objects were finalized.
void drainQueuedWebRequestReleases();

} // namespace vireo
