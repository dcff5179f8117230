using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // A set of packages mounted together, loaded from bytes or from a file; it hands out its assets by name
    // and type.
    public sealed partial class AssetBundle : Object
    {
        AssetBundle()
        {
        }

        // The bundle held in the bytes, loaded and validated now; null when the bytes hold none.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern AssetBundle CreateFromMemoryImmediate(byte[] binary);

        // Starts loading the bundle held in the bytes in the background.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern ContentBundleLoad CreateFromMemory(byte[] binary);

        // The bundle stored in the file at offset bytes from its start; null when it cannot be loaded.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern AssetBundle CreateFromFile(string path, uint offset);

        public static AssetBundle CreateFromFile(string path)
        {
            return CreateFromFile(path, 0);
        }

        public extern Object mainAsset
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Whether the bundle names an asset so (letter case does not count).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool Contains(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Object Load(string name, Type type);

        public Object Load(string name)
        {
            return Load(name, typeof(Object));
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Object[] LoadAll(Type type);

        public Object[] LoadAll()
        {
            return LoadAll(typeof(Object));
        }

        // Unmounts the bundle; with unloadAllLoadedObjects its objects go too.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Unload(bool unloadAllLoadedObjects);
    }

    // A bundle load running in the background.
    public sealed class ContentBundleLoad
    {
        internal IntPtr nativeOperation;

        ContentBundleLoad()
        {
        }

        ~ContentBundleLoad()
        {
            ReleaseLoad(nativeOperation);
        }

        // The bundle once the load has finished; null before and when it failed.
        public extern AssetBundle assetBundle
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The bundle this load mounts is not validated.
        public void SkipValidation()
        {
            SkipValidation(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SkipValidation(ContentBundleLoad load);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ReleaseLoad(IntPtr operation);
    }
}
