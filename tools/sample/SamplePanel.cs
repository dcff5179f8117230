using System.Collections.Generic;
using VireoEngine;

// The sample game's HUD: the builder stores a screen-overlay canvas with a panel (the score's text and a
// sprite inside it) and a button with its label, each a rectangle with a geometry renderer and no
// geometry; this gives them their quads from their rectangles. The panel is one quad of PanelColor; the
// sprite is a quad of a sprite cut from a white 16 x 16 texture, tinted SpriteColor. The score and the
// button's label are rich text laid out by a text generator in the sign's font (its glyphs from the font's
// atlas, through the UI's font material). The button takes its look from the pointer every frame and wins
// ButtonPoints on a click.
//
// The atlas can move glyphs when other texts ask for new characters, and the score changes, so the texts
// are laid out again on every frame and their quads handed over when they changed.
public static class SamplePanel
{
    public const string ButtonName = "HUD Button";
    public const int ButtonPoints = 5;
    public static readonly Color32 PanelColor = new Color32 { R = 20, G = 30, B = 70, A = 255 };
    public static readonly Color32 SpriteColor = new Color32 { R = 40, G = 210, B = 90, A = 255 };
    public static readonly Color TextColor = new Color { R = 1.0f, G = 1.0f, B = 1.0f, A = 1.0f };
    // The button's colour in its normal, hovered and pressed looks (HudButton's order).
    public static readonly Color32[] ButtonColors = {
        new Color32 { R = 200, G = 90, B = 30, A = 255 },
        new Color32 { R = 245, G = 150, B = 70, A = 255 },
        new Color32 { R = 120, G = 45, B = 10, A = 255 },
    };
    public static readonly string ButtonText = "<b>+" + ButtonPoints + "</b>";
    // Text anchors: the middle of the box's left side, and its centre.
    const int MiddleLeft = 3, MiddleCentre = 4;

    // The score's markup for a number of points.
    public static string ScoreText(int points)
    {
        return "<b>Score</b> <color=#ffcc33>" + points + "</color>";
    }

    static Font font;
    static Texture2D white;
    static HudText score;
    static HudText buttonLabel;
    static HudButton button;
    static UiGeometryRenderer buttonRenderer;
    static int buttonLook = -1;

    public static void Build()
    {
        // The fixed-function passes of the UI shaders take their texture from the material (not from the
        // batch's property block), so each textured element draws with a copy of the UI's material that
        // holds its texture; the panel's and the button's is a white one.
        white = WhiteTexture(1);
        UiGeometryRenderer panel = Renderer("HUD Panel");
        if (panel != null)
        {
            panel.SetMaterial(MaterialWith(UiCanvas.GetDefaultMaterial(), white), white);
            panel.SetVertices(Quad(RectOf("HUD Panel"), FullUv(), PanelColor), 4);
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
        buttonRenderer = Renderer(ButtonName);
        if (buttonRenderer != null)
        {
            buttonRenderer.SetMaterial(MaterialWith(UiCanvas.GetDefaultMaterial(), white), white);
            button = new HudButton(Entity.Find(ButtonName).GetComponent<UiAnchoredRect>());
        }
        Entity sign = Entity.Find("Sign");
        WorldTextComponent signText = sign != null ? sign.GetComponent<WorldTextComponent>() : null;
        font = signText != null ? signText.Font : null;
        if (font == null)
        {
            ScriptLog.Error("SamplePanel: the sign's font is missing");
            return;
        }
        Texture atlas = font.Material.GetTexture(Shader.NameIdOf("_MainTex"));
        Material textMaterial = MaterialWith(UiCanvas.GetAlternateMaterial(), atlas);
        score = HudText.On("HUD Score", textMaterial, atlas, MiddleLeft);
        buttonLabel = HudText.On("HUD Button Label", textMaterial, atlas, MiddleCentre);
        Update();
    }

    // Whether the pointer lies over the HUD's panel or its button: a click there is the HUD's, not a click
    // into the world behind it.
    public static bool PointerOverHud()
    {
        Vector3 pointer = PlayerInput.PointerPosition;
        Vector2 point = new Vector2 { X = pointer.X, Y = pointer.Y };
        foreach (string name in new string[] { "HUD Panel", ButtonName })
        {
            Entity element = Entity.Find(name);
            UiAnchoredRect rect = element != null ? element.GetComponent<UiAnchoredRect>() : null;
            if (rect != null && UiUtility.ContainsScreenPoint(rect, point, null))
            {
                return true;
            }
        }
        return false;
    }

    // The button's look and clicks, then the texts as they stand.
    public static void Update()
    {
        UpdateButton();
        if (score != null)
        {
            score.Show(ScoreText(GameScore.Points), font);
        }
        if (buttonLabel != null)
        {
            buttonLabel.Show(ButtonText, font);
        }
    }

    static void UpdateButton()
    {
        if (button == null)
        {
            return;
        }
        if (button.Step())
        {
            GameScore.Add(ButtonPoints, "the HUD button");
        }
        if (button.Look != buttonLook)
        {
            buttonLook = button.Look;
            buttonRenderer.SetVertices(Quad(RectOf(ButtonName), FullUv(), ButtonColors[buttonLook]), 4);
        }
    }

    // A text of the HUD: an element's renderer given the quads of a text generator's layout in the
    // element's rectangle.
    sealed class HudText
    {
        readonly UiGeometryRenderer renderer;
        readonly UiAnchoredRect rect;
        readonly int anchor;
        readonly TextGenerator generator = new TextGenerator();
        UiVertex[] shown = new UiVertex[0];
        // The layout's records and their quads, kept from frame to frame: a text's vertex arrays are large
        // enough to live outside the collector's nursery, so fresh ones every frame would pile up garbage
        // that only a full collection returns.
        readonly List<TextVertex> laid = new List<TextVertex>();
        UiVertex[] laidQuads = new UiVertex[0];

        HudText(UiGeometryRenderer renderer, UiAnchoredRect rect, int anchor)
        {
            this.renderer = renderer;
            this.rect = rect;
            this.anchor = anchor;
        }

        // The text of the element named name, drawn in material; null (reported) without the element.
        public static HudText On(string name, Material material, Texture atlas, int anchor)
        {
            UiGeometryRenderer renderer = Renderer(name);
            if (renderer == null)
            {
                return null;
            }
            renderer.SetMaterial(material, atlas);
            return new HudText(renderer, Entity.Find(name).GetComponent<UiAnchoredRect>(), anchor);
        }

        // Lays markup out at the font's own size on one line at the anchor of the rectangle; the quads go
        // to the renderer when they differ from those it has.
        public void Show(string markup, Font font)
        {
            Rect r = rect.Rect;
            Vector2 extents = new Vector2 { X = r.Width, Y = r.Height };
            const int Unlimited = 1;
            if (!generator.Populate(markup, font, TextColor, 0, 1.0f, 1.0f, 0, true, false, 0, 0, Unlimited,
                                    Unlimited, false, anchor, extents, new Vector2 { X = 0, Y = 0 }, false))
            {
                return;
            }
            generator.FillVertices(laid);
            if (laidQuads.Length != laid.Count)
            {
                laidQuads = new UiVertex[laid.Count];
            }
            UiVertex[] vertices = laidQuads;
            for (int i = 0; i < laid.Count; ++i)
            {
                // The layout's box has its lower left corner at the origin.
                TextVertex v = laid[i];
                vertices[i].Position = new Vector3 { X = v.Position.X + r.X, Y = v.Position.Y + r.Y, Z = 0.0f };
                vertices[i].Normal = new Vector3 { X = 0.0f, Y = 0.0f, Z = -1.0f };
                vertices[i].Color = v.Color;
                vertices[i].Uv0 = v.Uv0;
                vertices[i].Tangent = new Vector4 { X = 1.0f, Y = 0.0f, Z = 0.0f, W = -1.0f };
            }
            if (!Same(vertices))
            {
                shown = (UiVertex[])vertices.Clone();
                renderer.SetVertices(vertices, vertices.Length);
            }
        }

        bool Same(UiVertex[] vertices)
        {
            if (shown.Length != vertices.Length)
            {
                return false;
            }
            for (int i = 0; i < vertices.Length; ++i)
            {
                if (!shown[i].Position.Equals(vertices[i].Position) || !shown[i].Uv0.Equals(vertices[i].Uv0) ||
                    !shown[i].Color.Equals(vertices[i].Color))
                {
                    return false;
                }
            }
            return true;
        }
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

    // The whole texture: left, bottom, right, top.
    static Vector4 FullUv()
    {
        return new Vector4 { X = 0, Y = 0, Z = 1, W = 1 };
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
