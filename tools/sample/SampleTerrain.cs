using VireoEngine;

// The sample game's terrain: a small field of rolling hills behind the ground, made and shaped by script
// when the game starts: a 33 x 33 height grid over 24 x 10 units, 3 units high at most, drawn with the
// ground's material.
public static class SampleTerrain
{
    public static void Build()
    {
        TerrainData data = new TerrainData();
        data.SetResolution(33);
        data.Size = new Vector3 { X = 24.0f, Y = 3.0f, Z = 10.0f };
        float[,] heights = new float[33, 33];
        for (int j = 0; j < 33; ++j)
        {
            for (int i = 0; i < 33; ++i)
            {
                // Rising away from the camera, with hills across.
                float rise = j / 32.0f;
                heights[j, i] = rise * (0.55f + 0.45f * (float)System.Math.Sin(i * 0.45f) *
                                                  (float)System.Math.Cos(j * 0.3f));
            }
        }
        data.SetHeights(0, 0, 33, 33, heights);
        Entity entity = new Entity("Terrain");
        entity.Transform.Position = new Vector3 { X = -12.0f, Y = -0.05f, Z = 8.0f };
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
