using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VireoEngine
{
    // One character of a font: its code, its rectangle in the font's texture and its quad from the pen,
    // the pen's advance, the size and style it was made for, and whether its pixels lie rotated.
    [StructLayout(LayoutKind.Sequential)]
    public struct CharacterInfo
    {
        public int Index;
        public Rect Uv;
        public Rect Vert;
        public float Width;
        public int Size;
        public int Style;
        public bool Flipped;
    }

    // A font asset: a stored font with its character records, or a dynamic font whose glyphs are
    // rasterised from its faces when a text asks for them.
    public sealed partial class Font : Object
    {
        // A new empty font named name.
        public Font() : this("") {}
        public Font(string name)
        {
            CreateFont(this, name);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CreateFont(Font self, string name);

        public extern Material Material { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool HasCharacter(char character);
        // The face names of a dynamic font; setting them on another font reports an error.
        public extern string[] FontNames { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern CharacterInfo[] CharacterInfo { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // Rasterises the characters of the text that a dynamic font lacks at the size and style.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RequestCharacters(string characters, int size, int style);
        public void RequestCharacters(string characters) { RequestCharacters(characters, 0, 0); }
        // False, with info untouched, when the font lacks the character.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool GetCharacterInfo(char character, out CharacterInfo info, int size, int style);
        public bool GetCharacterInfo(char character, out CharacterInfo info) { return GetCharacterInfo(character, out info, 0, 0); }
        public extern bool Dynamic { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int FontSize { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    // An element drawn in screen pixels over a camera's frame by the camera's screen GUI layer.
    public partial class ScreenGuiElement : EnableableComponent
    {
        // Whether the point (screen pixels) lies in the element's rectangle (its right and top edges
        // outside); without a camera the screen's rectangle is used.
        public bool HitTest(Vector2 screenPosition, Camera camera) { return HitTestByRef(ref screenPosition, camera); }
        public bool HitTest(Vector2 screenPosition) { return HitTestByRef(ref screenPosition, null); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool HitTestByRef(ref Vector2 screenPosition, Camera camera);
        public Rect GetScreenRect(Camera camera) { Rect value; GetScreenRectByRef(camera, out value); return value; }
        public Rect GetScreenRect() { return GetScreenRect(null); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetScreenRectByRef(Camera camera, out Rect value);
    }

    // A texture drawn in screen pixels, nine-sliced by its border.
    public sealed partial class ScreenTextureElement : ScreenGuiElement
    {
        public Rect PixelInset
        {
            get { Rect value; ReadPixelInsetByRef(out value); return value; }
            set { WritePixelInsetByRef(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadPixelInsetByRef(out Rect value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WritePixelInsetByRef(ref Rect value);
        public extern Texture Texture { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Color Color
        {
            get { Color value; ReadColorByRef(out value); return value; }
            set { WriteColorByRef(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadColorByRef(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteColorByRef(ref Color value);
        // A copy of the border; setting a null border raises NullReferenceException.
        public extern SideOffsets Border { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    // A text drawn in screen pixels; its settings take effect when it is next drawn.
    public sealed partial class ScreenTextElement : ScreenGuiElement
    {
        public extern string Text { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // Reading gives a copy of the effective material that the element owns from then on.
        public extern Material Material { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector2 PixelOffset
        {
            get { Vector2 value; ReadPixelOffsetByRef(out value); return value; }
            set { WritePixelOffsetByRef(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadPixelOffsetByRef(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WritePixelOffsetByRef(ref Vector2 value);
        // The font set, or the built-in default font.
        public extern Font Font { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // Kept as 16 bits.
        public extern int Alignment { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int Anchor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float LineSpacing { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float TabSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int FontSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int FontStyle { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool RichText { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // Kept as bytes: each channel clamped to 0..1.
        public Color Color
        {
            get { Color value; ReadColorByRef(out value); return value; }
            set { WriteColorByRef(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadColorByRef(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteColorByRef(ref Color value);
    }

    // The camera-side layer that draws the screen GUI elements.
    public sealed partial class ScreenGuiLayer : EnableableComponent
    {
        // The element with the greatest depth under the point (screen pixels), elements on layer 2
        // ignored; null when there is none or the point is outside the camera.
        public ScreenGuiElement HitTest(Vector2 screenPosition) { return HitTestByRef(ref screenPosition); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern ScreenGuiElement HitTestByRef(ref Vector2 screenPosition);
    }

    // One vertex of a laid-out text: y up, its colour as bytes.
    [StructLayout(LayoutKind.Sequential)]
    public struct TextVertex
    {
        public Vector3 Position;
        public Vector3 Normal;
        public Color32 Color;
        public Vector2 Uv0;
        public Vector2 Uv1;
        public Vector4 Tangent;
    }

    // The caret before one character of a laid-out text and the character's advance.
    [StructLayout(LayoutKind.Sequential)]
    public struct TextCharacter
    {
        public Vector2 CaretPosition;
        public float Advance;
    }

    // One line of a laid-out text: its first character and its height in pixels.
    [StructLayout(LayoutKind.Sequential)]
    public struct TextLine
    {
        public int FirstCharacter;
        public int Height;
    }

    // Lays a text out once in a box and keeps the result: four vertices a character, a caret a character
    // and one after the last, and the lines. The counts and arrays are empty until a populate succeeds.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class TextGenerator
    {
        // The layout record's address, written by the engine.
#pragma warning disable 0649
        internal IntPtr nativeState;
#pragma warning restore 0649

        public TextGenerator()
        {
            Init();
        }

        ~TextGenerator()
        {
            Destroy();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Init();
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Destroy();

        // Lays text out in a box of extents (scaled by scaleFactor, 0 or less counting as 1) placed by its
        // pivot, the text at the anchor (0 upper left .. 8 lower right); with fitSize, at the largest size
        // from minSize to maxSize that fits. An overflow mode of 1 lets that side run on; fitExtents then
        // gives that side the text's size. False without a font.
        public bool Populate(string text, Font font, Color color, int fontSize, float scaleFactor,
                             float lineSpacing, int fontStyle, bool richText, bool fitSize, int minSize,
                             int maxSize, int verticalOverflow, int horizontalOverflow, bool fitExtents,
                             int anchor, Vector2 extents, Vector2 pivot, bool allowOverflow)
        {
            return PopulateByRef(text, font, ref color, fontSize, scaleFactor, lineSpacing, fontStyle, richText,
                                 fitSize, minSize, maxSize, verticalOverflow, horizontalOverflow, fitExtents,
                                 anchor, ref extents, ref pivot, allowOverflow);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool PopulateByRef(string text, Font font, ref Color color, int fontSize, float scaleFactor,
                                  float lineSpacing, int fontStyle, bool richText, bool fitSize, int minSize,
                                  int maxSize, int verticalOverflow, int horizontalOverflow, bool fitExtents,
                                  int anchor, ref Vector2 extents, ref Vector2 pivot, bool allowOverflow);

        // (0, 0, width, height) of the box the last layout used.
        public Rect Rect { get { Rect value; ReadRectByRef(out value); return value; } }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadRectByRef(out Rect value);

        public extern int VertexCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int CharacterCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int LineCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // The size of the last layout's final pass, whether it succeeded or not.
        public extern int FontSizeUsedForBestFit { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // The records as they stand, whether the last layout succeeded or not; items past them are kept.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void FillVertices(List<TextVertex> vertices);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void FillCharacters(List<TextCharacter> characters);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void FillLines(List<TextLine> lines);

        // New arrays of the last layout's records (empty unless it succeeded).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern TextVertex[] GetVerticesArray();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern TextCharacter[] GetCharactersArray();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern TextLine[] GetLinesArray();
    }
}
