using System;
using System.Text;
using VireoEngine;

namespace VireoEngineTests
{
    // Makes and edits terrain data and drives terrain components from a script.
    public static class TerrainBindingProbes
    {
        // A new terrain data's grid: "width height".
        public static string NewGrid()
        {
            TerrainData data = new TerrainData();
            return data.GridWidth + " " + data.GridHeight;
        }

        public static TerrainData MakeData()
        {
            return new TerrainData();
        }

        // A 65 x 65 grid of 64 x 8 x 64 units; a 3 x 2 block written at (x, y) (rows of 0.25, 0.5, 0.75),
        // then the 2 x 2 block at (1, 1) read back: "a b c d".
        public static string WriteAndRead(TerrainData data, int x, int y)
        {
            data.SetResolution(65);
            Vector3 size;
            size.X = 64.0f;
            size.Y = 8.0f;
            size.Z = 64.0f;
            data.Size = size;
            float[,] block = new float[2, 3];
            for (int j = 0; j < 2; ++j)
            {
                for (int i = 0; i < 3; ++i)
                {
                    block[j, i] = 0.25f * (i + 1);
                }
            }
            data.SetHeights(x, y, 3, 2, block);
            float[,] read = data.GetHeights(1, 1, 2, 2);
            return Math.Round(read[0, 0], 3) + " " + Math.Round(read[0, 1], 3) + " " + Math.Round(read[1, 0], 3) +
                   " " + Math.Round(read[1, 1], 3);
        }

        // The rows and columns read from the region, or "argument" when it is refused.
        public static string ReadRegion(TerrainData data, int x, int y, int countX, int countY)
        {
            try
            {
                float[,] read = data.GetHeights(x, y, countX, countY);
                return read.GetLength(0) + "x" + read.GetLength(1);
            }
            catch (ArgumentException)
            {
                return "argument";
            }
        }

        // A write with too short an array: "argument" when refused.
        public static string WriteShort(TerrainData data)
        {
            try
            {
                data.SetHeights(0, 0, 4, 4, new float[2, 2]);
                return "written";
            }
            catch (ArgumentException)
            {
                return "argument";
            }
        }

        // "size.x scale.x" after setting a size of (sx, 10, 20); a refused size keeps the old one.
        public static string Resize(TerrainData data, float sx)
        {
            Vector3 size;
            size.X = sx;
            size.Y = 10.0f;
            size.Z = 20.0f;
            data.Size = size;
            return data.Size.X + " " + data.Scale.X;
        }

        // Calls on a destroyed terrain data raise the null-reference exception.
        public static string UseDestroyed(TerrainData data)
        {
            try
            {
                return data.GridWidth.ToString();
            }
            catch (NullReferenceException)
            {
                return "null";
            }
        }

        // Sets the terrain's data and settings, then: "same-data current pixelError maxLod castShadows density".
        public static string SetUp(Terrain terrain, TerrainData data)
        {
            terrain.Data = data;
            terrain.PixelError = 2.5f;
            terrain.MaxLodLevel = 1;
            terrain.CastShadows = false;
            terrain.DetailDensity = 3.0f;
            StringBuilder text = new StringBuilder();
            text.Append(terrain.Data == data).Append(" ").Append(Terrain.Current == terrain).Append(" ")
                .Append(terrain.PixelError).Append(" ").Append(terrain.MaxLodLevel).Append(" ")
                .Append(terrain.CastShadows).Append(" ").Append(terrain.DetailDensity).Append(" ")
                .Append(Terrain.RegisteredTerrains.Length);
            return text.ToString();
        }

        // Each tunable field set then read: "mode radius strength scalar magnitude frequency".
        public static string Tune(TunableComponent zone)
        {
            zone.Mode = 7;
            zone.Radius = -2.5f;
            zone.Strength = 3.0f;
            zone.ScalarStrength = 0.25f;
            zone.PulseMagnitude = 9.0f;
            zone.PulseFrequency = 0.5f;
            return zone.Mode + " " + zone.Radius + " " + zone.Strength + " " + zone.ScalarStrength + " " +
                   zone.PulseMagnitude + " " + zone.PulseFrequency;
        }

        // The helper's property reads null whatever was written: "null" or "set".
        public static string HelperSource(Wind wind, VireoEngine.Object value)
        {
            wind.Source = value;
            return wind.Source == null ? "null" : "set";
        }

        // The terrain's height under (x, z), rounded to 3 places.
        public static string Sample(Terrain terrain, float x, float z)
        {
            Vector3 point;
            point.X = x;
            point.Y = 0.0f;
            point.Z = z;
            return Math.Round(terrain.SampleHeight(point), 3).ToString();
        }

        // Two layers set from a script and read back: "count weightTextures | first's texture is t, second's
        // second texture is t, first's tile size and offset, second's tile size".
        public static string LayersRoundTrip(TerrainData data, Texture2D texture)
        {
            TerrainTextureLayer first = new TerrainTextureLayer();
            first.Texture = texture;
            first.TileSize.X = 8.0f;
            first.TileSize.Y = 9.0f;
            first.TileOffset.X = 1.0f;
            first.TileOffset.Y = 2.0f;
            TerrainTextureLayer second = new TerrainTextureLayer();
            second.SecondTexture = texture;
            second.TileSize.X = 16.0f;
            second.TileSize.Y = 16.0f;
            data.TextureLayers = new TerrainTextureLayer[] { first, second };
            TerrainTextureLayer[] read = data.TextureLayers;
            StringBuilder text = new StringBuilder();
            text.Append(read.Length).Append(" ").Append(data.WeightTextureCount).Append(" | ")
                .Append(read[0].Texture == texture).Append(" ").Append(read[0].SecondTexture == null).Append(" ")
                .Append(read[1].Texture == null).Append(" ").Append(read[1].SecondTexture == texture).Append(" ")
                .Append(read[0].TileSize.X).Append(" ").Append(read[0].TileSize.Y).Append(" ")
                .Append(read[0].TileOffset.X).Append(" ").Append(read[0].TileOffset.Y).Append(" ")
                .Append(read[1].TileSize.X);
            return text.ToString();
        }

        // Layers with a null element at index 1: "null <message names index 1> <layer count after>"; then a
        // null array: "<layer count after>".
        public static string LayersWithNulls(TerrainData data)
        {
            StringBuilder text = new StringBuilder();
            try
            {
                data.TextureLayers = new TerrainTextureLayer[] { new TerrainTextureLayer(), null };
                text.Append("set");
            }
            catch (NullReferenceException e)
            {
                text.Append("null ").Append(e.Message.Contains("index 1")).Append(" ").Append(data.LayerCount);
            }
            data.TextureLayers = null;
            text.Append(" | ").Append(data.LayerCount).Append(" ").Append(data.TextureLayers.Length);
            return text.ToString();
        }

        // "has count | position.z horizontal primary.g prototype" of the first instance, or "has count".
        public static string Instances(TerrainData data)
        {
            TerrainInstance[] instances = data.GetInstances();
            StringBuilder text = new StringBuilder();
            text.Append(data.HasInstances).Append(" ").Append(instances.Length);
            if (instances.Length > 0)
            {
                text.Append(" | ").Append(instances[0].Position.Z).Append(" ").Append(instances[0].HorizontalScale)
                    .Append(" ").Append(instances[0].PrimaryColor.G).Append(" ").Append(instances[0].PrototypeIndex);
            }
            return text.ToString();
        }

        // Two tree prototypes of the entity, then instances set (one of a missing prototype, one off the
        // grid), added and removed: "prototypes bend | count x | added refused | removed count | null".
        public static string TreesRoundTrip(TerrainData data, Entity prefab)
        {
            TreePrototype first = new TreePrototype();
            first.Prefab = prefab;
            first.BendFactor = 0.5f;
            TreePrototype second = new TreePrototype();
            second.BendFactor = 2.0f;
            data.TreePrototypes = new TreePrototype[] { first, second };
            StringBuilder text = new StringBuilder();
            TreePrototype[] read = data.TreePrototypes;
            text.Append(read.Length).Append(" ").Append(read[0].Prefab == prefab).Append(" ").Append(read[1].Prefab == null)
                .Append(" ").Append(read[1].BendFactor);
            TerrainInstance[] instances = new TerrainInstance[3];
            instances[0].Position.X = 1.5f;
            instances[0].PrototypeIndex = 1;
            instances[1].PrototypeIndex = 7;
            instances[2].Position.X = 0.25f;
            data.SetInstances(instances);
            TerrainInstance[] kept = data.GetInstances();
            text.Append(" | ").Append(kept.Length).Append(" ").Append(kept[0].Position.X);
            TerrainInstance added = new TerrainInstance();
            added.Position.X = 0.5f;
            added.Position.Z = 0.5f;
            TerrainInstance refused = added;
            refused.PrototypeIndex = 2;
            text.Append(" | ").Append(data.AddInstance(added)).Append(" ").Append(data.AddInstance(refused));
            Vector2 point;
            point.X = 0.5f;
            point.Y = 0.5f;
            text.Append(" | ").Append(data.RemoveInstances(point, 0.01f, -1)).Append(" ").Append(data.GetInstances().Length);
            try
            {
                data.TreePrototypes = new TreePrototype[] { first, null };
            }
            catch (NullReferenceException e)
            {
                text.Append(" | null ").Append(e.Message.Contains("index 1")).Append(" ").Append(data.TreePrototypes.Length);
            }
            return text.ToString();
        }

        // A detail grid of 16 cells in patches of 8, a texture prototype and densities written and read:
        // "resolution perPatch | prototypes mode | layers | d00 d01 d10 | clamp".
        public static string DetailsRoundTrip(TerrainData data, Texture2D texture)
        {
            data.SetDetailResolution(16, 8);
            DetailPrototype grass = new DetailPrototype();
            grass.Texture = texture;
            grass.DrawMode = 9;
            grass.WidthMax = 2.0f;
            data.DetailPrototypes = new DetailPrototype[] { grass };
            StringBuilder text = new StringBuilder();
            text.Append(data.DetailResolution).Append(" ").Append(data.DetailResolutionPerPatch);
            DetailPrototype[] read = data.DetailPrototypes;
            text.Append(" | ").Append(read.Length).Append(" ").Append(read[0].DrawMode).Append(" ")
                .Append(read[0].Texture == texture).Append(" ").Append(read[0].WidthMax);
            int[,] densities = new int[2, 3];
            densities[0, 0] = 4;
            densities[0, 1] = 300;
            densities[1, 0] = 7;
            data.SetDetailLayer(7, 0, 0, densities);
            int[] layers = data.GetSupportedLayers(0, 0, 16, 16);
            text.Append(" | ").Append(layers.Length).Append(" ").Append(layers[0]);
            int[,] back = data.GetDetailLayer(7, 0, 3, 2, 0);
            text.Append(" | ").Append(back[0, 0]).Append(" ").Append(back[0, 1]).Append(" ").Append(back[1, 0]);
            try
            {
                data.GetDetailLayer(0, 0, -1, 2, 0);
            }
            catch (ArgumentException)
            {
                text.Append(" | argument");
            }
            data.DetailPrototypes = null;
            text.Append(" ").Append(data.DetailPrototypes.Length);
            return text.ToString();
        }

        // Loads the object as a script component, then as nothing: "loaded".
        public static string LoadComponent(VireoEngine.Object component)
        {
            Terrain.LoadScriptComponent(component);
            Terrain.LoadScriptComponent(null);
            return "loaded";
        }
    }
}
