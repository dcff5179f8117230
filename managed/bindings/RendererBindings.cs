using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // A material: the shader a renderer draws with and its values.
    public partial class Material : Object
    {
    }

    // The renderer base: whether it draws, its materials, lightmap and light probes, its static batch,
    // its sorting layer and order, its world bounds and matrices.
    public partial class Renderer : Component
    {
        public extern bool Enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool CastsShadows
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool ReceivesShadows
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // -1: no lightmap.
        public extern int LightmapSlot
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // x and y scale, then x and y offset of the lightmap coordinates.
        public Vector4 LightmapScaleOffset
        {
            get { Vector4 value; ReadLightmapScaleOffsetByRef(out value); return value; }
            set { WriteLightmapScaleOffsetByRef(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadLightmapScaleOffsetByRef(out Vector4 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteLightmapScaleOffsetByRef(ref Vector4 value);

        // Kept as 16 bits.
        public extern int SortingOrder
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern string SortingLayerName
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int SortingLayerId
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool IsVisible
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The renderer's own instance of its first material.
        public extern Material Material
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The first material as shared; setting it makes a slot when there is none.
        public extern Material SharedMaterial
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // One per material slot; setting them sets the slot count.
        public extern Material[] SharedMaterials
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The renderer's own instances of its materials.
        public extern Material[] Materials
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Which sub-mesh a material slot draws (the slots grow to hold it).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetSubsetIndex(int slot, int subMesh);

        // The transform that places the renderer while it is statically batched.
        public extern Transform StaticBatchRoot
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The static batch the renderer belongs to (0: none).
        public extern int StaticBatchKey
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern bool IsStaticallyBatched
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern bool UsesLightProbes
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // When set, the light probes are sampled at its position.
        public extern Transform LightProbeAnchor
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public Bounds Bounds
        {
            get { Bounds value; ReadBoundsByRef(out value); return value; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadBoundsByRef(out Bounds value);

        public Matrix4x4 LocalToWorldMatrix
        {
            get { Matrix4x4 value; ReadLocalToWorldMatrixByRef(out value); return value; }
        }

        // The same through the transform's cached hierarchy walk.
        public Matrix4x4 LocalToWorldMatrixCached
        {
            get { Matrix4x4 value; ReadLocalToWorldMatrixCachedByRef(out value); return value; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadLocalToWorldMatrixByRef(out Matrix4x4 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadLocalToWorldMatrixCachedByRef(out Matrix4x4 value);
    }
}
