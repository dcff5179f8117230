using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VireoEngine
{
    // One vertex of a UI element as the canvas batches it: 60 bytes, in the engine's order.
    [StructLayout(LayoutKind.Sequential)]
    public struct UiVertex
    {
        public Vector3 Position;
        public Vector3 Normal;
        public Color32 Color;
        public Vector2 Uv0;
        public Vector2 Uv1;
        public Vector4 Tangent;
    }

    // A rectangle placed by anchors inside its parent's rectangle, with an offset, extra size and pivot.
    public sealed partial class UiAnchoredRect : Transform
    {
        public Rect Rect { get { Rect value; ReadRectByRef(out value); return value; } }
        public Vector2 AnchorLow { get { Vector2 value; ReadAnchorLowByRef(out value); return value; } set { WriteAnchorLowByRef(ref value); } }
        public Vector2 AnchorHigh { get { Vector2 value; ReadAnchorHighByRef(out value); return value; } set { WriteAnchorHighByRef(ref value); } }
        public Vector2 Offset { get { Vector2 value; ReadOffsetByRef(out value); return value; } set { WriteOffsetByRef(ref value); } }
        public Vector2 ExtraSize { get { Vector2 value; ReadExtraSizeByRef(out value); return value; } set { WriteExtraSizeByRef(ref value); } }
        public Vector2 Pivot { get { Vector2 value; ReadPivotByRef(out value); return value; } set { WritePivotByRef(ref value); } }
        // Kept for the managed layout side: reads null and 0, writes nothing.
        public extern Object DrivenBy { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int DrivenProperties { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadRectByRef(out Rect value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadAnchorLowByRef(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadAnchorHighByRef(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadOffsetByRef(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadExtraSizeByRef(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadPivotByRef(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteAnchorLowByRef(ref Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteAnchorHighByRef(ref Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteOffsetByRef(ref Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteExtraSizeByRef(ref Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WritePivotByRef(ref Vector2 value);
    }

    // The root of a UI tree (or a nested canvas): its space mode (0 screen overlay, 1 camera, 2 world),
    // fitting, snapping and ordering.
    public sealed partial class UiCanvas : EnableableComponent
    {
        public extern int SpaceMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool IsRoot { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Camera RenderCamera { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Rect PixelRect { get { Rect value; ReadPixelRectByRef(out value); return value; } }
        public extern float ScaleFactor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float ReferenceValue { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool OverrideSnap { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool SnapToPixels { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float CameraDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // The canvas's place in the manager's list, -1 when not listed.
        public extern int ListIndex { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool OverrideOrdering { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int DrawOrder { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int LayerId { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int LayerRank { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern string LayerName { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // The UI's two shared materials (null when their shader is not found).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Material GetDefaultMaterial();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Material GetAlternateMaterial();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadPixelRectByRef(out Rect value);
    }

    // Fades the UI branch below it by its alpha (times the groups above unless it ignores them).
    public sealed partial class UiGroup : EnableableComponent
    {
        public extern float Alpha { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool Interactable { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool BlocksRaycasts { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool IgnoreParentGroups { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    // The geometry of one UI element: quads of UiVertex in a material and texture, tinted by a colour.
    public sealed partial class UiGeometryRenderer : Component
    {
        public Color Color { get { Color value; ReadColorByRef(out value); return value; } set { WriteColorByRef(ref value); } }
        public extern float Alpha { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool IsMask { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // The entry and draw indices of the canvas's order, -1 when not in a canvas.
        public extern int EntryIndex { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int DrawIndex { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetMaterial(Material material, Texture texture);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Material GetMaterial();
        // The first count vertices (at most the array's length); only whole quads are drawn.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetVertices(UiVertex[] vertices, int count);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Clear();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadColorByRef(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteColorByRef(ref Color value);
    }

    // Hit tests and pixel snapping of UI rectangles.
    public static class UiUtility
    {
        public static bool ContainsScreenPoint(UiAnchoredRect rect, Vector2 point, Camera camera)
        {
            return ContainsScreenPointByRef(rect, ref point, camera);
        }

        public static Vector2 SnapPoint(Vector2 point, Transform element, UiCanvas canvas)
        {
            Vector2 value;
            SnapPointByRef(ref point, element, canvas, out value);
            return value;
        }

        public static Rect SnapRect(UiAnchoredRect rect, UiCanvas canvas)
        {
            Rect value;
            SnapRectByRef(rect, canvas, out value);
            return value;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool ContainsScreenPointByRef(UiAnchoredRect rect, ref Vector2 point, Camera camera);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SnapPointByRef(ref Vector2 point, Transform element, UiCanvas canvas, out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SnapRectByRef(UiAnchoredRect rect, UiCanvas canvas, out Rect value);
    }
}
