using VireoEngine;

// The sample game's HUD panel: the builder stores a screen-overlay canvas with a panel, a label and a sprite,
// each a rectangle with a geometry renderer and no geometry; this gives them their quads from their
// rectangles. The panel is one quad of PanelColor; the label is a quad per character of LabelText in the
// sign's font (its glyphs from the font's atlas, through the UI's font material); the sprite is a quad of
// a sprite cut from a white 16 x 16 texture, tinted SpriteColor. The atlas can move glyphs when other texts ask for new
// characters, so the label's quads are made again on every frame and handed over when they changed.
public static class SamplePanel
{
    public const string LabelText = "Vireo UI";
    public static readonly Color32 PanelColor = new Color32 { R = 20, G = 30, B = 70, A = 255 };
    public static readonly Color32 LabelColor = new Color32 { R = 255, G = 255, B = 255, A = 255 };
    public static readonly Color32 SpriteColor = new Color32 { R = 40, G = 210, B = 90, A = 255 };

    static UiGeometryRenderer label;
    static UiAnchoredRect labelRect;
    static Font font;
    static UiVertex[] labelVertices = new UiVertex[0];

    public static void Build()
    {
        // The fixed-function passes of the UI shaders take their texture from the material (not from the
        // batch's property block), so each textured element draws with a copy of the UI's material that
        // holds its texture; the panel's is a white one.
        UiGeometryRenderer panel = Renderer("HUD Panel");
        if (panel != null)
        {
            Rect r = RectOf("HUD Panel");
            Texture2D white = WhiteTexture(1);
            panel.SetMaterial(MaterialWith(UiCanvas.GetDefaultMaterial(), white), white);
            panel.SetVertices(Quad(r, new Vector4 { X = 0, Y = 0, Z = 1, W = 1 }, PanelColor), 4);
        }
        UiGeometryRenderer sprite = Renderer("HUD Sprite");
        if (sprite != null)
        {
            Texture2D texture = WhiteTexture(16);
            Sprite cut = Sprite.Create(texture, new Rect { X = 0, Y = 0, Width = 16, Height = 16 },
                                       new Vector2 { X = 0.5f, Y = 0.5f });
            sprite.SetMaterial(MaterialWith(UiCanvas.GetDefaultMaterial(), cut.Texture), cut.Texture);
            sprite.SetVertices(Quad(RectOf("HUD Sprite"), cut.OuterUV, SpriteColor), 4);
        }
        label = Renderer("HUD Label");
        Entity sign = Entity.Find("Sign");
        WorldTextComponent signText = sign != null ? sign.GetComponent<WorldTextComponent>() : null;
        font = signText != null ? signText.Font : null;
        if (label == null || font == null)
        {
            ScriptLog.Error("SamplePanel: the label or its font is missing");
            label = null;
            return;
        }
        labelRect = Entity.Find("HUD Label").GetComponent<UiAnchoredRect>();
        Texture atlas = font.Material.GetTexture(Shader.NameIdOf("_MainTex"));
        label.SetMaterial(MaterialWith(UiCanvas.GetAlternateMaterial(), atlas), atlas);
        Update();
    }

    // The label's quads from the glyphs the font has now; handed over only when they changed.
    public static void Update()
    {
        if (label == null)
        {
            return;
        }
        font.RequestCharacters(LabelText);
        Rect r = labelRect.Rect;
        UiVertex[] vertices = new UiVertex[4 * LabelText.Length];
        // The glyphs' quads are placed from the line's top (the font's ascent line), a little below the
        // label's top edge.
        float penX = r.X;
        float penY = r.Y + r.Height - 6.0f;
        int count = 0;
        foreach (char c in LabelText)
        {
            CharacterInfo info;
            if (!font.GetCharacterInfo(c, out info))
            {
                continue;
            }
            Rect glyph = new Rect { X = penX + info.Vert.X, Y = penY + info.Vert.Y + info.Vert.Height,
                                    Width = info.Vert.Width, Height = -info.Vert.Height };
            Vector4 uv = new Vector4 { X = info.Uv.X, Y = info.Uv.Y, Z = info.Uv.X + info.Uv.Width,
                                       W = info.Uv.Y + info.Uv.Height };
            UiVertex[] quad = Quad(glyph, uv, LabelColor);
            if (info.Flipped)
            {
                // The glyph's pixels lie turned in the atlas: its top left corner holds the texture's
                // bottom right, and its bottom right the top left.
                quad[1].Uv0 = new Vector2 { X = uv.Z, Y = uv.Y };
                quad[3].Uv0 = new Vector2 { X = uv.X, Y = uv.W };
            }
            System.Array.Copy(quad, 0, vertices, count, 4);
            count += 4;
            penX += info.Width;
        }
        if (!Same(vertices, count))
        {
            labelVertices = vertices;
            label.SetVertices(vertices, count);
        }
    }

    static bool Same(UiVertex[] vertices, int count)
    {
        if (labelVertices.Length != vertices.Length)
        {
            return false;
        }
        for (int i = 0; i < count; ++i)
        {
            if (!labelVertices[i].Position.Equals(vertices[i].Position) || !labelVertices[i].Uv0.Equals(vertices[i].Uv0))
            {
                return false;
            }
        }
        return true;
    }

    static Texture2D WhiteTexture(int side)
    {
        Texture2D texture = new Texture2D(side, side, TextureFormat.ARGB32, false);
        Color32[] pixels = new Color32[side * side];
        for (int i = 0; i < pixels.Length; ++i)
        {
            pixels[i] = new Color32 { R = 255, G = 255, B = 255, A = 255 };
        }
        texture.SetPixels32(pixels, 0);
        texture.FilterMode = FilterMode.Point;
        texture.Apply(false, false);
        return texture;
    }

    static Material MaterialWith(Material shared, Texture texture)
    {
        Material material = new Material(shared);
        material.SetTexture(Shader.NameIdOf("_MainTex"), texture);
        return material;
    }

    static UiGeometryRenderer Renderer(string name)
    {
        Entity entity = Entity.Find(name);
        UiGeometryRenderer renderer = entity != null ? entity.GetComponent<UiGeometryRenderer>() : null;
        if (renderer == null)
        {
            ScriptLog.Error("SamplePanel: no UI renderer named " + name);
        }
        return renderer;
    }

    static Rect RectOf(string name)
    {
        return Entity.Find(name).GetComponent<UiAnchoredRect>().Rect;
    }

    // A quad over the rectangle (bottom left, top left, top right, bottom right) with the texture
    // coordinates uv (left, bottom, right, top) and one colour.
    static UiVertex[] Quad(Rect r, Vector4 uv, Color32 color)
    {
        UiVertex[] quad = new UiVertex[4];
        float[] xs = { r.X, r.X, r.X + r.Width, r.X + r.Width };
        float[] ys = { r.Y, r.Y + r.Height, r.Y + r.Height, r.Y };
        float[] us = { uv.X, uv.X, uv.Z, uv.Z };
        float[] vs = { uv.Y, uv.W, uv.W, uv.Y };
        for (int i = 0; i < 4; ++i)
        {
            quad[i].Position = new Vector3 { X = xs[i], Y = ys[i], Z = 0.0f };
            quad[i].Normal = new Vector3 { X = 0.0f, Y = 0.0f, Z = -1.0f };
            quad[i].Color = color;
            quad[i].Uv0 = new Vector2 { X = us[i], Y = vs[i] };
            quad[i].Tangent = new Vector4 { X = 1.0f, Y = 0.0f, Z = 0.0f, W = -1.0f };
        }
        return quad;
    }
}
