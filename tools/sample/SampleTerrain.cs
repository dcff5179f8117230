using VireoEngine;

// The sample game's terrain: a small field of low hills on the ground to the player's left, made and shaped
// by script when the game starts: a 33 x 33 height grid over 5 x 6 units, 0.7 units high at most (low
// enough to stay below the ground's far edge in the camera's view), its hollows a quarter of a unit above
// the ground, drawn with the ground's material. Firs (the builder's "Fir Prototype") stand on its near
// half, the nearest drawn as meshes and those past a few units as billboards from the terrain's picture of
// the fir, short enough that none reaches above the ground's far edge; tufts of grass grow in bands across
// it as camera-facing quads of a texture this script paints. A heightfield collider of the same data makes
// the hills solid: the balls the builder drops into its hollows come to rest there, clear of the ground's
// own collider. tools/builder/SamplePhysicsLayout.h holds the same placement, size, resolution and heights
// for the builder and the whole-run test.
public static class SampleTerrain
{
    const int Resolution = 33;
    static readonly Vector3 TerrainSize = new Vector3 { X = 5.0f, Y = 0.7f, Z = 6.0f };
    // The detail grid: cells per side, and per side of one patch.
    const int DetailResolution = 64;
    const int DetailPatchResolution = 16;

    public static void Build()
    {
        TerrainData data = new TerrainData();
        data.SetResolution(Resolution);
        data.Size = TerrainSize;
        data.SetHeights(0, 0, Resolution, Resolution, Heights());
        Entity entity = new Entity("Terrain");
        entity.Transform.Position = new Vector3 { X = -7.5f, Y = -0.05f, Z = -3.0f };
        Terrain terrain = entity.AddComponent<Terrain>();
        if (terrain == null)
        {
            ScriptLog.Error("SampleTerrain: the terrain component cannot be added");
            return;
        }
        Entity ground = Entity.Find("Ground");
        Renderer groundRenderer = ground != null ? ground.GetComponent<Renderer>() : null;
        if (groundRenderer != null)
        {
            terrain.Material = groundRenderer.SharedMaterial;
        }
        PlantFirs(data);
        SowGrass(data);
        terrain.Data = data;
        HeightfieldCollider collider = entity.AddComponent<HeightfieldCollider>();
        if (collider == null)
        {
            ScriptLog.Error("SampleTerrain: the heightfield collider cannot be added");
        }
        else
        {
            collider.TerrainData = data;
        }
        // The firs past 7.5 units turn into billboards of the terrain's picture of the fir, at once rather than
        // through a band of fading meshes (the picture matches the mesh closely at these distances); the grass
        // reaches across the whole terrain.
        terrain.TreeBillboardStart = 7.5f;
        terrain.TreeFadeLength = 0.0f;
        terrain.DetailDistance = 14.0f;
    }

    static float[,] Heights()
    {
        float[,] heights = new float[Resolution, Resolution];
        for (int j = 0; j < Resolution; ++j)
        {
            for (int i = 0; i < Resolution; ++i)
            {
                heights[j, i] = 0.7f + 0.3f * (float)System.Math.Sin(i * 0.4f) * (float)System.Math.Cos(j * 0.35f);
            }
        }
        return heights;
    }

    // Firs at fixed places over the near half of the terrain (x and z in 0..1 across it), each with its
    // own size and a slight shade of its own.
    static void PlantFirs(TerrainData data)
    {
        Entity fir = Entity.Find("Fir Prototype");
        if (fir == null)
        {
            ScriptLog.Error("SampleTerrain: no entity named Fir Prototype");
            return;
        }
        data.TreePrototypes = new TreePrototype[] { new TreePrototype { Prefab = fir, BendFactor = 1.0f } };
        float[,] places = {
            { 0.15f, 0.08f, 1.0f }, { 0.4f, 0.12f, 0.85f }, { 0.7f, 0.06f, 1.1f }, { 0.9f, 0.18f, 0.9f },
            { 0.25f, 0.3f, 0.8f }, { 0.55f, 0.35f, 1.0f }, { 0.8f, 0.4f, 0.75f }, { 0.1f, 0.5f, 0.7f },
            { 0.45f, 0.55f, 0.7f }, { 0.7f, 0.6f, 0.65f },
        };
        for (int k = 0; k < places.GetLength(0); ++k)
        {
            byte shade = (byte)(215 + 40 * (k % 2));
            TerrainInstance instance = new TerrainInstance
            {
                Position = new Vector3 { X = places[k, 0], Y = 0.0f, Z = places[k, 1] },
                HorizontalScale = places[k, 2],
                VerticalScale = places[k, 2],
                PrimaryColor = new Color32 { R = shade, G = 255, B = shade, A = 255 },
                SecondaryColor = new Color32 { R = 255, G = 255, B = 255, A = 255 },
                PrototypeIndex = 0,
            };
            if (!data.AddInstance(instance))
            {
                ScriptLog.Error("SampleTerrain: a fir cannot be planted");
            }
        }
    }

    // One layer of grass: tufts from a painted texture, light to dark green by the terrain's noise, in
    // bands that run diagonally across the terrain.
    static void SowGrass(TerrainData data)
    {
        data.SetDetailResolution(DetailResolution, DetailPatchResolution);
        data.DetailPrototypes = new DetailPrototype[] {
            new DetailPrototype
            {
                Texture = GrassTexture(),
                FirstColor = new Color { R = 0.55f, G = 0.85f, B = 0.35f, A = 1.0f },
                SecondColor = new Color { R = 0.3f, G = 0.6f, B = 0.2f, A = 1.0f },
                WidthMin = 0.14f,
                WidthMax = 0.22f,
                HeightMin = 0.14f,
                HeightMax = 0.24f,
                NoiseScale = 0.5f,
                Factor = 1.0f,
                DrawMode = 0,
                UsesObject = 0,
            },
        };
        int[,] densities = new int[DetailResolution, DetailResolution];
        for (int y = 0; y < DetailResolution; ++y)
        {
            for (int x = 0; x < DetailResolution; ++x)
            {
                densities[y, x] = ((x + y) / 8) % 3 == 0 ? 2 : (((x + y) / 8) % 3 == 1 ? 1 : 0);
            }
        }
        data.SetDetailLayer(0, 0, 0, densities);
    }

    // A tuft: five blades from the bottom edge, tapering as they rise, on a transparent ground.
    static Texture2D GrassTexture()
    {
        const int Width = 16;
        const int Height = 32;
        Texture2D texture = new Texture2D(Width, Height, TextureFormat.RGBA32, false);
        Color32[] pixels = new Color32[Width * Height];
        int[] roots = { 2, 5, 8, 11, 13 };
        int[] tops = { 22, 30, 26, 31, 20 };
        int[] leans = { -2, -1, 0, 2, 3 };
        for (int blade = 0; blade < roots.Length; ++blade)
        {
            for (int y = 0; y < tops[blade]; ++y)
            {
                float rise = (float)y / tops[blade];
                int x = roots[blade] + (int)(leans[blade] * rise * rise);
                int half = rise < 0.6f ? 1 : 0;
                byte light = (byte)(150 + 100 * rise);
                for (int dx = -half; dx <= half; ++dx)
                {
                    int column = x + dx;
                    if (column >= 0 && column < Width)
                    {
                        pixels[y * Width + column] = new Color32 { R = light, G = light, B = light, A = 255 };
                    }
                }
            }
        }
        texture.SetPixels32(pixels, 0);
        texture.FilterMode = FilterMode.Point;
        texture.WrapMode = TextureWrapMode.Clamp;
        texture.Apply();
        return texture;
    }
}
