using VireoEngine;

// The sample game's terrain: a small field of low hills on the ground to the player's left, made and shaped
// by script when the game starts: a 33 x 33 height grid over 5 x 6 units, 0.7 units high at most (low
// enough to stay below the ground's far edge in the camera's view), drawn with the ground's material.
public static class SampleTerrain
{
    public static void Build()
    {
        TerrainData data = new TerrainData();
        data.SetResolution(33);
        data.Size = new Vector3 { X = 5.0f, Y = 0.7f, Z = 6.0f };
        float[,] heights = new float[33, 33];
        for (int j = 0; j < 33; ++j)
        {
            for (int i = 0; i < 33; ++i)
            {
                heights[j, i] = 0.5f + 0.5f * (float)System.Math.Sin(i * 0.4f) * (float)System.Math.Cos(j * 0.35f);
            }
        }
        data.SetHeights(0, 0, 33, 33, heights);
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
        terrain.Data = data;
    }
}
