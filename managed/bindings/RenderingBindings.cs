using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VireoEngine
{
    // Projects a material onto the scene through its own frustum.
    public sealed partial class MaterialProjector : EnableableComponent
    {
        public extern float NearClipPlane { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float FarClipPlane { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float FieldOfView { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float AspectRatio { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool Orthographic { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float OrthographicSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // Layers the projector does not draw onto.
        public extern int IgnoreLayers { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // Stored by instance id as given; reads null when unset or destroyed.
        public extern Material Material { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    // A polyline drawn as a camera-facing ribbon with a width and a colour at each end.
    public sealed partial class LineComponent : Renderer
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetWidths(float start, float end);

        public void SetColors(Color start, Color end)
        {
            SetColorsByRef(ref start, ref end);
        }

        // A negative count is reported and taken as 0; the line is drawn with two points or more.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetVertexCount(int count);

        // An index outside the points is reported and changes nothing.
        public void SetPosition(int index, Vector3 position)
        {
            SetPositionByRef(index, ref position);
        }

        // True: the points are in world space; false: local to the entity.
        public extern bool UseWorldSpace { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetColorsByRef(ref Color start, ref Color end);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetPositionByRef(int index, ref Vector3 position);
    }

    // A fading ribbon behind a moving entity: points recorded as it moves, dropped after Time seconds,
    // drawn camera-facing from StartWidth at the newest point to EndWidth at the oldest.
    public sealed partial class TrailComponent : Renderer
    {
        // The lifetime of a recorded point in seconds.
        public extern float Time { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float StartWidth { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float EndWidth { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // True: the entity is destroyed once the trail has had points and has none left.
        public extern bool Autodestruct { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    // A text in the entity's space, drawn by the entity's renderer as a mesh that every change of a
    // setting rebuilds (setting an unchanged value rebuilds nothing).
    public sealed partial class WorldTextComponent : Component
    {
        public extern string Text { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // The font set, or the built-in default font.
        public extern Font Font { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // Size and style for dynamic fonts.
        public extern int FontSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int FontStyle { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // The z of the text plane in the entity's space.
        public extern float OffsetZ { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // 0 left, 1 centre, 2 right; kept as 16 bits.
        public extern int Alignment { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // 0 to 8; kept as 16 bits.
        public extern int Anchor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float CharacterSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float LineSpacing { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float TabSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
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

    // A camera's own sky material, used in place of the scene's while enabled.
    public sealed partial class SkyMaterialOverride : EnableableComponent
    {
        // Anything but a live material is stored as none.
        public extern Material Material { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    // Light probes with their tetrahedral cells.
    public sealed partial class LightProbeSet : Object
    {
        // The 27 spherical-harmonics floats at position into coefficients (which must hold 27); the
        // renderer, when given, keeps the cell found as the start of its next look-up.
        public void GetInterpolatedLightProbe(Vector3 position, Renderer renderer, float[] coefficients)
        {
            GetInterpolatedLightProbeByRef(this, ref position, renderer, coefficients);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetInterpolatedLightProbeByRef(LightProbeSet self, ref Vector3 position,
                                                                    Renderer renderer, float[] coefficients);
        public extern Vector3[] Positions { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // 27 floats per probe; setting another count raises ArgumentException.
        public extern float[] Coefficients { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int Count { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int CellCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    // A box of the visibility system.
    public sealed partial class VisibilityBoxVolume : Component
    {
        public Vector3 Center
        {
            get { Vector3 value; ReadCenterByRef(out value); return value; }
            set { WriteCenterByRef(ref value); }
        }
        public Vector3 Size
        {
            get { Vector3 value; ReadSizeByRef(out value); return value; }
            set { WriteSizeByRef(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadCenterByRef(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteCenterByRef(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadSizeByRef(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteSizeByRef(ref Vector3 value);
    }

    // A portal of the visibility system; a closed portal hides what lies behind it.
    public sealed partial class VisibilityPortal : Component
    {
        public extern bool Open { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public static partial class SceneRenderSettings
    {
        // The scene's sky material.
        public static extern Material SkyMaterial { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public partial class Object
    {
        // The object the instance id names, or null.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object FindById(int unused, int instanceId);
    }

    public static partial class LightmapTable
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetLightProbes(LightProbeSet probes);

        // The scene's lightmaps in table order; a null element raises ArgumentException when set.
        public static extern LightmapRecord[] Entries { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    // One lightmap: its two textures.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class LightmapRecord
    {
        public Texture2D PrimaryTexture;
        public Texture2D SecondaryTexture;
    }

    // A plane: points p with dot(normal, p) + distance below 0 lie behind it.
    public struct Plane
    {
        public Vector3 Normal;
        public float Distance;
    }

    public static class FrustumPlanes
    {
        // The six planes (left, right, bottom, top, near, far) of a view-projection matrix.
        public static Plane[] Extract(Matrix4x4 matrix)
        {
            Plane[] planes = new Plane[6];
            ExtractByRef(planes, ref matrix);
            return planes;
        }

        // False when the box lies wholly behind one of the planes.
        public static bool TestBox(Plane[] planes, Bounds box)
        {
            return TestBoxByRef(planes, ref box);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ExtractByRef(Plane[] planes, ref Matrix4x4 matrix);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool TestBoxByRef(Plane[] planes, ref Bounds box);
    }

    // The placement and switches of a mesh queued by position and rotation.
    [StructLayout(LayoutKind.Sequential)]
    public struct QueuedMeshArgs
    {
        public int Layer;
        public int SubMesh;
        public Quaternion Rotation;
        public Vector3 Position;
        public int CastShadows;
        public int ReceiveShadows;
    }

    // The placement and switches of a mesh queued by a matrix.
    [StructLayout(LayoutKind.Sequential)]
    public struct QueuedMeshMatrixArgs
    {
        public int Layer;
        public int SubMesh;
        public Matrix4x4 Matrix;
        public int CastShadows;
        public int ReceiveShadows;
    }

    // A texture drawn in screen pixels: where, which part of it (and of its borders, in texture pixels,
    // kept at their size while the centre stretches), tinted by the colour, with the material (null: the
    // GUI texture material).
    [StructLayout(LayoutKind.Sequential)]
    public struct DrawTextureArgs
    {
        public Rect ScreenRect;
        public Texture Texture;
        public Rect SourceRect;
        public int LeftBorder;
        public int RightBorder;
        public int TopBorder;
        public int BottomBorder;
        public Color32 Color;
        public Material Material;
    }

    // One mesh whose vertices go into a combined mesh: its instance id (0: none), the matrix that carries
    // it and the scale-offset of its second UVs.
    [StructLayout(LayoutKind.Sequential)]
    public struct CombineEntry
    {
        public int MeshInstanceId;
        public Matrix4x4 Transform;
        public Vector4 LightmapScaleOffset;
    }

    // One mesh to combine into an existing mesh: the mesh, a value carried into the native record (its base
    // vertex, which combining into an existing mesh works out itself), a word not read, the sub-mesh and
    // the matrix that moves it.
    public struct CombineInstanceRecord
    {
        public int MeshInstanceId;
        public int RecordValue;
        public int Unused;
        public int SubMeshIndex;
        public Matrix4x4 Transform;
    }

    public sealed partial class Mesh
    {
        // A new mesh named name holding the vertices of every entry's mesh carried by its matrix.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Mesh CombineVerticesIntoNew(CombineEntry[] entries, string name);

        // Every record's sub-mesh, moved by its matrix, combined into the target (one sub-mesh each); a
        // target that is not a live mesh does nothing.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CombineIntoExisting(CombineInstanceRecord[] entries, Mesh target);
    }

    public static partial class Screen
    {
        // The display modes.
        public static extern Resolution[] Resolutions { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    public static partial class Drawing
    {
        // Queues the mesh for the coming rendering of the camera (null: every camera) with the material,
        // drawn with a copy of the property block when one is given.
        public static void QueueMesh(Mesh mesh, Vector3 position, Quaternion rotation, Material material, int layer,
                                     Camera camera, int subMesh, MaterialPropertyBlock block, bool castShadows,
                                     bool receiveShadows)
        {
            QueuedMeshArgs args;
            args.Layer = layer;
            args.SubMesh = subMesh;
            args.Rotation = rotation;
            args.Position = position;
            args.CastShadows = castShadows ? 1 : 0;
            args.ReceiveShadows = receiveShadows ? 1 : 0;
            QueueMeshByRef(ref args, block, material, mesh, camera);
        }
        public static void QueueMesh(Mesh mesh, Matrix4x4 matrix, Material material, int layer, Camera camera,
                                     int subMesh, MaterialPropertyBlock block, bool castShadows, bool receiveShadows)
        {
            QueuedMeshMatrixArgs args;
            args.Layer = layer;
            args.SubMesh = subMesh;
            args.Matrix = matrix;
            args.CastShadows = castShadows ? 1 : 0;
            args.ReceiveShadows = receiveShadows ? 1 : 0;
            QueueMeshWithMatrixByRef(ref args, block, material, mesh, camera);
        }
        // Draws the texture's source rectangle into the screen rectangle in the current matrices.
        public static void DrawTexture(Rect screenRect, Texture texture, Rect sourceRect, int leftBorder,
                                       int rightBorder, int topBorder, int bottomBorder, Color32 color,
                                       Material material)
        {
            DrawTextureArgs args;
            args.ScreenRect = screenRect;
            args.Texture = texture;
            args.SourceRect = sourceRect;
            args.LeftBorder = leftBorder;
            args.RightBorder = rightBorder;
            args.TopBorder = topBorder;
            args.BottomBorder = bottomBorder;
            args.Color = color;
            args.Material = material;
            DrawTextureByRef(ref args);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void DrawTextureByRef(ref DrawTextureArgs args);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void QueueMeshByRef(ref QueuedMeshArgs args, MaterialPropertyBlock block, Material material,
                                          Mesh mesh, Camera camera);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void QueueMeshWithMatrixByRef(ref QueuedMeshMatrixArgs args, MaterialPropertyBlock block,
                                                    Material material, Mesh mesh, Camera camera);

        // The render texture (null: none) becomes random-write target index of the pixel programs.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetRandomWriteTarget(int index, RenderTargetTexture target);

        // Draws the camera's sky (nothing without a camera or a sky material), clearing depth when asked.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DrawCameraSky(bool clearDepth, Camera camera);
        // The lights of the array (other elements passed over) become the device's fixed-function lights.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetupLights(Light[] lights);
        // The device projection becomes an orthographic one over the rectangle and the view the identity.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void LoadRectangleProjection(float left, float right, float bottom, float top);
        // The device projection becomes an orthographic one over the current camera's pixel rectangle and
        // the view the identity; nothing while no camera renders.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void LoadCameraPixelProjection();

        // Draws the mesh now with the pass a material's SetPass prepared last (reported without one).
        public static void DrawMeshNow(Mesh mesh, Vector3 position, Quaternion rotation)
        {
            DrawMeshNowByRef(mesh, ref position, ref rotation);
        }
        // One sub-mesh, or every one for -1.
        public static void DrawMeshNow(Mesh mesh, Matrix4x4 matrix, int subMesh)
        {
            DrawMeshNowWithMatrixByRef(mesh, ref matrix, subMesh);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void DrawMeshNowByRef(Mesh mesh, ref Vector3 position, ref Quaternion rotation);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void DrawMeshNowWithMatrixByRef(Mesh mesh, ref Matrix4x4 matrix, int subMesh);

        // Copies source into destination (null: the screen) with the default blit material.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Blit(Texture source, RenderTargetTexture destination);
        // Through every pass of the material (pass -1) or one pass; a missing material is reported.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void BlitWithMaterial(Texture source, RenderTargetTexture destination, Material material,
                                                   int pass, bool setTarget);
        // Every pass samples the source at the texel offsets (at most 8).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void BlitMultiTap(Texture source, RenderTargetTexture destination, Material material,
                                               Vector2[] offsets);
    }

    public static partial class CurrentQualityLevel
    {
        public static extern string[] Names { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    public partial class Texture
    {
        // Mip levels dropped from every texture (textures reload when it changes).
        public static extern int GlobalMipLimit { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // 0 off, 1 per texture, 2 forced on.
        public static extern int AnisotropicMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetGlobalAnisotropyLimits(int forcedMinimum, int maximum);
    }

    public sealed partial class Texture2D
    {
        public static extern Texture2D White { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Texture2D Black { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    public sealed partial class RenderTargetTexture
    {
        // A pooled target of the size; depth bits 0, up to 16, or more.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern RenderTargetTexture BorrowFromPool(int width, int height, int depthBits,
                                                         RenderTargetFormat format, int antiAliasing, int flags);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern RenderTargetTexture GetActiveTarget();
        // Makes the target (null: the screen) the device's target at a mip level and cube face (-1: none).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetActiveTarget(RenderTargetTexture target, int mipLevel, int face);

        // Binds render-texture buffers: colour and depth of render textures together, or both empty for
        // the screen; one kind alone, or a colour count outside 1 to 4, is reported and changes nothing.
        public static void SetRenderBuffers(RenderBufferRecord color, RenderBufferRecord depth)
        {
            SetRenderBufferByRef(ref color, ref depth);
        }
        public static void SetRenderBuffers(RenderBufferRecord[] colors, RenderBufferRecord depth)
        {
            SetRenderBuffersByRef(colors, ref depth);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetRenderBufferByRef(ref RenderBufferRecord color, ref RenderBufferRecord depth);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetRenderBuffersByRef(RenderBufferRecord[] colors, ref RenderBufferRecord depth);
        // Switching render targets off makes the screen the target and releases every target's surfaces.
        public static extern bool TargetsAvailable { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
