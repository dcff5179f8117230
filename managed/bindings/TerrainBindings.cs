using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VireoEngine
{
    // A terrain on an entity: draws its terrain data's height grid in patches whose detail follows each
    // camera. The native record is made with the component and registered with the terrain module while
    // the component is enabled; the terrain data's change messages reach it through terrainChanged.
    public sealed partial class Terrain : ScriptComponent
    {
        IntPtr record;
        bool registered;

        // The terrain that registered last and is still registered, or null.
        public static extern Terrain Current
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Every registered terrain, in the order of registration.
        public static extern Terrain[] RegisteredTerrains
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Loads the script component the object stands for when it is not loaded yet.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void LoadScriptComponent(Object component);

        IntPtr Record
        {
            get
            {
                if (record == IntPtr.Zero)
                {
                    record = CreateRecord(this);
                }
                return record;
            }
        }

        void OnCreated()
        {
            if (record == IntPtr.Zero)
            {
                record = CreateRecord(this);
            }
        }

        void OnActivated()
        {
            RegisterRecord(Record);
            registered = true;
        }

        void OnDeactivated()
        {
            if (registered)
            {
                UnregisterRecord(record);
                registered = false;
            }
        }

        void OnReleased()
        {
            if (registered)
            {
                UnregisterRecord(record);
                registered = false;
            }
            DestroyRecord(record);
            record = IntPtr.Zero;
        }

        // The terrain data's change message: the mask of what changed.
        void terrainChanged(int mask)
        {
            if (record != IntPtr.Zero)
            {
                DataChanged(record, mask);
            }
        }

        public TerrainData Data
        {
            get { return GetTerrainData(Record); }
            set
            {
                // A registered record is a user of the data it draws: it moves to the new data.
                if (registered)
                {
                    UnregisterRecord(record);
                }
                SetTerrainData(Record, value);
                if (registered)
                {
                    RegisterRecord(record);
                }
            }
        }

        public Material Material
        {
            get { return GetMaterial(Record); }
            set { SetMaterial(Record, value); }
        }

        // 1 height patches, 2 trees, 4 details.
        public int DrawFlags { get { return GetDrawFlags(Record); } set { SetDrawFlags(Record, value); } }
        public float TreeDistance { get { return GetTreeDistance(Record); } set { SetTreeDistance(Record, value); } }
        public float TreeBillboardStart
        {
            get { return GetTreeBillboardStart(Record); }
            set { SetTreeBillboardStart(Record, value); }
        }
        public float TreeFadeLength { get { return GetTreeFadeLength(Record); } set { SetTreeFadeLength(Record, value); } }
        public int TreeMeshLimit { get { return GetTreeMeshLimit(Record); } set { SetTreeMeshLimit(Record, value); } }
        public float DetailDistance { get { return GetDetailDistance(Record); } set { SetDetailDistance(Record, value); } }
        // Kept between 0 and 1.
        public float DetailDensity { get { return GetDetailDensity(Record); } set { SetDetailDensity(Record, value); } }
        // The screen-space error in pixels that a patch may show before it splits.
        public float PixelError { get { return GetPixelError(Record); } set { SetPixelError(Record, value); } }
        // The finest level drawn (0 the full grid).
        public int MaxLodLevel { get { return GetMaxLodLevel(Record); } set { SetMaxLodLevel(Record, value); } }
        // Beyond this distance patches draw with the base texture alone.
        public float BaseDistance { get { return GetBaseDistance(Record); } set { SetBaseDistance(Record, value); } }
        public int LightmapIndex { get { return GetLightmapIndex(Record); } set { SetLightmapIndex(Record, value); } }
        // Stored with the terrain; writing it changes nothing.
        public int LightmapSize { get { return GetLightmapSize(Record); } set { SetLightmapSize(Record, value); } }
        public bool CastShadows { get { return GetCastShadows(Record); } set { SetCastShadows(Record, value); } }
        public bool DrawVegetation { get { return GetDrawVegetation(Record); } set { SetDrawVegetation(Record, value); } }
        public bool PruneDetails { get { return GetPruneDetails(Record); } set { SetPruneDetails(Record, value); } }

        public Vector3 Position
        {
            get { Vector3 value; ReadPosition(Record, out value); return value; }
        }

        // The terrain's height under the world point, relative to the terrain's position.
        public float SampleHeight(Vector3 point)
        {
            return SampleHeightAt(Record, ref point);
        }

        // Brings the patches' detail up to date after delayed height writes.
        public void ApplyHeightChanges()
        {
            ApplyHeightChangesOf(Record);
        }

        // The terrains along -x, +z, +x and -z (null for none), whose seams match this one's.
        public void SetNeighbours(Terrain negativeX, Terrain positiveZ, Terrain positiveX, Terrain negativeZ)
        {
            SetNeighbourRecords(Record, RecordOf(negativeX), RecordOf(positiveZ), RecordOf(positiveX),
                                RecordOf(negativeZ));
        }

        // Drops every camera's patches; they are made again when next drawn.
        public void Flush()
        {
            FlushRecord(Record);
        }

        // Places a tree on the terrain's data (its height fitted to the ground); every camera's trees follow.
        public void AddInstance(TerrainInstance instance)
        {
            AddInstanceTo(Record, ref instance);
        }

        // Removes the trees of the prototype (-1: any) within radius of the point (x and z over the grid,
        // 0 to 1).
        public void RemoveInstances(Vector2 point, float radius, int prototypeIndex)
        {
            RemoveInstancesFrom(Record, ref point, radius, prototypeIndex);
        }

        static IntPtr RecordOf(Terrain terrain)
        {
            return terrain != null ? terrain.Record : IntPtr.Zero;
        }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern IntPtr CreateRecord(ScriptComponent component);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void DestroyRecord(IntPtr record);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void AddInstanceTo(IntPtr record, ref TerrainInstance instance);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void RemoveInstancesFrom(IntPtr record, ref Vector2 point, float radius, int prototypeIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void RegisterRecord(IntPtr record);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void UnregisterRecord(IntPtr record);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetDrawFlags(IntPtr record);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetDrawFlags(IntPtr record, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetTreeDistance(IntPtr record);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetTreeDistance(IntPtr record, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetTreeBillboardStart(IntPtr record);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetTreeBillboardStart(IntPtr record, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetTreeFadeLength(IntPtr record);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetTreeFadeLength(IntPtr record, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetTreeMeshLimit(IntPtr record);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetTreeMeshLimit(IntPtr record, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetDetailDistance(IntPtr record);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetDetailDistance(IntPtr record, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetDetailDensity(IntPtr record);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetDetailDensity(IntPtr record, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetPixelError(IntPtr record);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetPixelError(IntPtr record, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetMaxLodLevel(IntPtr record);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetMaxLodLevel(IntPtr record, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetBaseDistance(IntPtr record);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetBaseDistance(IntPtr record, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetLightmapIndex(IntPtr record);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetLightmapIndex(IntPtr record, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetLightmapSize(IntPtr record);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetLightmapSize(IntPtr record, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetCastShadows(IntPtr record);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetCastShadows(IntPtr record, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetDrawVegetation(IntPtr record);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetDrawVegetation(IntPtr record, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetPruneDetails(IntPtr record);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetPruneDetails(IntPtr record, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern TerrainData GetTerrainData(IntPtr record);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetTerrainData(IntPtr record, TerrainData value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Material GetMaterial(IntPtr record);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetMaterial(IntPtr record, Material value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float SampleHeightAt(IntPtr record, ref Vector3 point);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void ApplyHeightChangesOf(IntPtr record);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetNeighbourRecords(IntPtr record, IntPtr negativeX, IntPtr positiveZ, IntPtr positiveX,
                                               IntPtr negativeZ);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void ReadPosition(IntPtr record, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void FlushRecord(IntPtr record);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void DataChanged(IntPtr record, int mask);
    }

    // A terrain's height grid, its texture layers with their weights and its detail settings.
    public sealed partial class TerrainData : Object
    {
        // A new terrain data of 33 x 33 samples.
        public TerrainData()
        {
            CreateForScript(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CreateForScript(TerrainData self);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool HasUser(Entity user);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void AddUser(Entity user);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RemoveUser(Entity user);

        public extern Object PhysicsMaterial
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int GridWidth
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int GridHeight
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Resizes the grid to the rounded resolution, every sample 0.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetResolution(int resolution);

        // The nearest resolution a grid can have (2^n * 16 + 1, at most 4097).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int RoundedResolution(int resolution);

        // The world size of one cell, and of the whole grid.
        public Vector3 Scale
        {
            get { Vector3 value; ReadScale(out value); return value; }
        }

        // A size with a part that is 0, negative or not finite is refused with an error.
        public Vector3 Size
        {
            get { Vector3 value; ReadSize(out value); return value; }
            set { WriteSize(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetHeight(int x, int y);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetInterpolatedHeight(float u, float v);

        // countY rows of countX samples from (x, y), 0 to 1 of the grid's height; the region must lie
        // inside the grid.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float[,] GetHeights(int x, int y, int countX, int countY);

        // Writes countY rows of countX samples from (x, y); the part outside the grid is left out.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetHeights(int x, int y, int countX, int countY, float[,] heights);

        // As SetHeights, with the patches' detail brought up to date later (Terrain.ApplyHeightChanges).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetHeightsDelayLod(int x, int y, int countX, int countY, float[,] heights);

        // The slope in degrees at (u, v).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetSteepness(float u, float v);

        public Vector3 GetInterpolatedNormal(float u, float v)
        {
            Vector3 value;
            ReadInterpolatedNormal(u, v, out value);
            return value;
        }

        public extern float SwaySpeed
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern float SwayAmount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern float SwayStrength
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public Color Tint
        {
            get { Color value; ReadTint(out value); return value; }
            set { WriteTint(ref value); }
        }

        public extern int LayerCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int WeightTextureCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The layers in order; setting them replaces every layer (null: none), matching the weight textures.
        public extern TerrainTextureLayer[] TextureLayers
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool HasInstances
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // A copy of the placed instances.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern TerrainInstance[] GetInstances();

        // Replaces the placed instances (validated: positions kept over the grid, instances of missing
        // prototypes removed).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetInstances(TerrainInstance[] instances);

        // Fits every instance's height to the ground.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ResampleInstanceHeights();

        // False when the instance's prototype does not exist.
        public bool AddInstance(TerrainInstance instance)
        {
            return AddInstanceBy(ref instance);
        }

        // The number of instances of the prototype (-1: any) removed within radius of the point.
        public int RemoveInstances(Vector2 point, float radius, int prototypeIndex)
        {
            return RemoveInstancesAt(ref point, radius, prototypeIndex);
        }

        // The tree prototypes; setting them (null: none) drops the instances of prototypes that no longer
        // exist.
        public extern TreePrototype[] TreePrototypes
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Operations the terrain does not offer: each reports an error.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ReportUnsupportedInstanceOperation(int value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ReportUnsupportedDetailOperation(int value);

        // Detail cells per side, and per side of one patch.
        public extern int DetailResolution
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int DetailResolutionPerPatch
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Discards every density.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetDetailResolution(int resolution, int resolutionPerPatch);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ClearDetailDirtyFlags();

        // Rebuilds the detail prototypes' geometry and atlas and the tree prototypes' records.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RefreshPrototypes();

        public extern DetailPrototype[] DetailPrototypes
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The detail layers used by the patches the region touches, in ascending order.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int[] GetSupportedLayers(int x, int y, int width, int height);

        // height rows of width densities of the layer.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int[,] GetDetailLayer(int x, int y, int width, int height, int layer);

        public void SetDetailLayer(int x, int y, int layer, int[,] densities)
        {
            if (densities == null)
            {
                throw new ArgumentNullException("densities");
            }
            WriteDetailLayer(x, y, densities.GetLength(1), densities.GetLength(0), layer, densities);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool AddInstanceBy(ref TerrainInstance instance);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern int RemoveInstancesAt(ref Vector2 point, float radius, int prototypeIndex);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteDetailLayer(int x, int y, int width, int height, int layer, int[,] densities);

        // Texture k holds the weights of layers 4k to 4k + 3.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Texture2D GetWeightTexture(int index);

        // height rows of width cells from (x, y), a weight per layer in each.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float[,,] GetWeights(int x, int y, int width, int height);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetWeights(int x, int y, int width, int height, float[,,] weights);

        // Kept between 16 and 2048.
        public extern int WeightTextureResolution
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int BaseTextureResolution
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Rebuilds the base texture when it was marked; true when it did.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool RebuildBaseTexture();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void MarkBaseTexture(bool dirty);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadScale(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadSize(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteSize(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadInterpolatedNormal(float u, float v, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadTint(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteTint(ref Color value);
    }

    // The terrain's wind helper on a renderer's entity: writes the force zones' wind into the renderer.
    public sealed partial class Wind : Component
    {
        // Kept for stored scenes; it has no effect and always reads null.
        public extern Object Source
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }

    // A force zone: directional (mode 0, along the entity's +z) or spherical (fading out at the radius),
    // its strength pulsing.
    public sealed partial class TunableComponent : EnableableComponent
    {
        public extern int Mode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float Radius
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float Strength
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The strength the wind's fourth component carries.
        public extern float ScalarStrength
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float PulseMagnitude
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float PulseFrequency
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }

    // One texture layer of a terrain: its texture and second texture, and the world size and shift of the
    // texture's repetition.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class TerrainTextureLayer
    {
        public Texture2D Texture;
        public Texture2D SecondTexture;
        public Vector2 TileSize;
        public Vector2 TileOffset;
    }

    // A tree prototype: the entity whose mesh and renderer the trees draw with, and how far they bend.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class TreePrototype
    {
        public Entity Prefab;
        public float BendFactor;
    }

    // A detail prototype: a small mesh of a prefab (UsesObject non-zero) or a textured quad, its size ranges,
    // the noise that picks size and colour between the two colours, and how it is drawn (0 camera-facing
    // quads, 1 meshes with their own normals, 2 meshes lit by the ground).
    [StructLayout(LayoutKind.Sequential)]
    public sealed class DetailPrototype
    {
        public Entity Prefab;
        public Texture2D Texture;
        public Color FirstColor;
        public Color SecondColor;
        public float WidthMin;
        public float WidthMax;
        public float HeightMin;
        public float HeightMax;
        public float NoiseScale;
        public float Factor;
        public int DrawMode;
        public int UsesObject;
    }

    // A placed object of a terrain: its position over the grid (0 to 1 across, height over the grid's),
    // scales, colours, prototype, and the squared camera distance of the last sort.
    [StructLayout(LayoutKind.Sequential)]
    public struct TerrainInstance
    {
        public Vector3 Position;
        public float HorizontalScale;
        public float VerticalScale;
        public Color32 PrimaryColor;
        public Color32 SecondaryColor;
        public int PrototypeIndex;
        public float CameraDistanceSq;
    }
}
