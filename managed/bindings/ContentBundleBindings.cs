using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // A set of packages mounted together, loaded from bytes or from a file; it hands out its assets by name
    // and type.
    public sealed partial class BundleAsset : Object
    {
        BundleAsset()
        {
        }

        // The bundle held in the bytes, loaded and validated now; null when the bytes hold none.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern BundleAsset FromBytesNow(byte[] binary);

        // Starts loading the bundle held in the bytes in the background.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern ContentBundleLoad FromBytes(byte[] binary);

        // The bundle stored in the file at offset bytes from its start; null when it cannot be loaded.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern BundleAsset FromFile(string path, uint offset);

        public static BundleAsset FromFile(string path)
        {
            return FromFile(path, 0);
        }

        public extern Object MainAsset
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

        // Starts loading the assets named so in the background; once the request is done, its asset is
        // the first of them of the type.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AssetLoadRequest LoadAsync(string name, Type type);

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

    // A background load of a bundle's assets; yielding it from a coroutine waits until it has finished.
    public sealed class AssetLoadRequest : BackgroundOperation
    {
        internal BundleAsset bundle;
        internal string assetName;
        internal Type assetType;

        AssetLoadRequest()
        {
        }

        // The first asset of the name and type (loaded now when the request has not finished yet).
        public Object Asset
        {
            get { return bundle.Load(assetName, assetType); }
        }
    }

    // A bundle load running in the background; yielding it from a coroutine waits until it has finished.
    public sealed class ContentBundleLoad : BackgroundOperation
    {
        ContentBundleLoad()
        {
        }

        // The bundle once the load has finished; null before and when it failed.
        public extern BundleAsset Bundle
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
    }
}
