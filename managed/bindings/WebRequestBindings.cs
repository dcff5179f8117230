using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VireoEngine
{
    // One folder of the disk cache: its name, the bytes its entries use and when it expires (seconds since
    // 1970), each cut to 32 bits.
    [StructLayout(LayoutKind.Sequential)]
    public struct CacheFolderRecord
    {
        public string Name;
        public int UsedBytes;
        public int ExpiryTime;
    }

    // A web request: a URL fetched in the background (with upload data and headers when given), or a
    // content bundle served from the disk cache by URL and version, downloaded into it when it is not
    // there. Yielding it from a coroutine waits until it is done. The first field is the native request.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class WebRequest : IDisposable
    {
        internal IntPtr nativeRequest;

        WebRequest()
        {
        }

        public WebRequest(string url)
        {
            InitRequest(url, null, null);
        }

        public WebRequest(string url, byte[] postData)
        {
            InitRequest(url, postData, null);
        }

        // headers: names and values in turn.
        public WebRequest(string url, byte[] postData, string[] headers)
        {
            InitRequest(url, postData, headers);
        }

        // The content bundle of that URL and version from the disk cache, downloaded into it when missing;
        // a crc other than 0 must match the bundle's.
        public static WebRequest LoadFromCacheOrDownload(string url, int version, uint crc)
        {
            WebRequest request = new WebRequest();
            request.InitCachedRequest(url, version, crc);
            return request;
        }

        public static WebRequest LoadFromCacheOrDownload(string url, int version)
        {
            return LoadFromCacheOrDownload(url, version, 0);
        }

        // The engine gives the native request back on its main thread.
        ~WebRequest()
        {
            QueueRelease(nativeRequest);
        }

        // Ends the request now (a transfer still running is aborted).
        public void Dispose()
        {
            DestroyRequest(true);
            GC.SuppressFinalize(this);
        }

        public extern string Text
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The size of the body once the request has finished; 0 before.
        public extern int Size
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern bool IsDone
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern float Progress
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern float UploadProgress
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The bytes received so far.
        public extern int BytesDownloaded
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern string Url
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The audio clip made of the received body; null without an audio module and for a cached
        // content-bundle download (which reports an error).
        public extern AudioClipAsset AudioClip
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The audio clip made of the received body with these settings; audioType is the audio module's
        // file-type code. Null as for audioClip.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AudioClipAsset GetAudioClipWithSettings(bool threeD, bool stream, bool compressed,
                                                              int audioType);

        // The movie texture made of the received body once the request is done; null without an audio module
        // or one that plays no movies, for a cached content-bundle download and while the request runs.
        public extern MovieTexture Movie
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Once the request is done: raises InvalidOperationException when its response is not an ordinary
        // one, and notes an ordinary one in the log.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void CheckResponse();

        // The content bundle the request delivered; null while it runs and when there is none.
        public extern BundleAsset Bundle
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // 0 (lowest) to 4 (highest); 2 unless set.
        public int ThreadPriority
        {
            get { return GetThreadPriority(); }
            set { SetThreadPriority(value); }
        }

        // The error text; null when there is none.
        public extern string Error
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The folders of the disk cache.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern CacheFolderRecord[] GetCacheFolders();

        // Deletes a folder of the disk cache; false when it could not (a file in it is in use).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool DeleteCacheFolder(string folderName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsVersionCached(string url, int version);

        // Marks the cached bundle as used now, so that the cache's clean-up keeps it longer.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool MarkAsUsed(string url, int version);

        // Writes the text to the engine's log.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void LogText(string text);

        // Fetches the URL and gives its body as text when it is already there (a local file), else the
        // empty string.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string GetTextAtOnce(string url);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void DestroyRequest(bool abort);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern int GetThreadPriority();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern int SetThreadPriority(int priority);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void InitCachedRequest(string url, int version, uint crc);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void InitRequest(string url, byte[] postData, string[] headers);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void QueueRelease(IntPtr request);
    }

    // The audio module's clip asset that a web request's body can become (the movie texture lives with the
    // video textures).
    public sealed class AudioClipAsset : Object
    {
    }
}
