#pragma once
// The script bindings of web requests and cached content-bundle downloads (VireoEngine.WebRequest), with
// the disk cache's folder list; the cached download and the disk cache are the shell's, reached through
// ShellBindingServices.h.

namespace vireo {

// The null-reference message of a request object whose native request is gone.
inline constexpr char kWebRequestBindingsDisposedText[] = "The web request has been disposed";
// The report when an audio clip or movie is asked of a cached content-bundle download (it keeps no body).
inline constexpr char kWebRequestBindingsCachedAssetText[] =
    "A cached content-bundle download has no body to make an audio clip or a movie from";
// The report when the audio module cannot make movie textures.
inline constexpr char kWebRequestBindingsNoMoviesText[] =
    "Movie textures are not supported by the audio module";
// The operation error of a finished request whose response is not an ordinary one.
inline constexpr char kWebRequestBindingsNotOrdinaryText[] =
    "The response of this web request is not an ordinary one";
// The log line of a finished ordinary response; the URL fills it.
inline constexpr char kWebRequestBindingsResponseLogFormat[] =
    "The web request for %s has an ordinary response";
// The managed record of one cache folder, in the engine namespace.
inline constexpr char kWebRequestBindingsFolderRecordClassName[] = "CacheFolderRecord";

void registerWebRequestBindings();
// Gives back, on the main thread, the requests whose managed objects were finalized.
void drainQueuedWebRequestReleases();

} // namespace vireo
