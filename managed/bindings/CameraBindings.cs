using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // A camera: what it sees, how it projects and where it draws.
    public sealed partial class Camera : EnableableComponent
    {
        // The number of cameras in the registry, the camera being rendered (null outside a render) and
        // every camera: those drawing to the screen in depth order, then those drawing into textures.
        public static extern int AllCamerasCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Camera Current { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Camera[] AllCameras { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // Fills cameras with every camera and nulls the rest; a too short array raises ArgumentException.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetAllCameras(Camera[] cameras);
        public extern float FieldOfView { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float NearPlane { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float FarPlane { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int RenderPath { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int ActualRenderPath { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool HighDynamicRange { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float OrthographicHalfHeight { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool Orthographic { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int TransparencySortRule { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float Depth { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float Aspect { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int VisibleLayers { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int EventLayers { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern RenderTargetTexture TargetTexture { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float PixelWidth { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float PixelHeight { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int ClearMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool StereoEnabled { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float StereoEyeDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float StereoFocusDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool UsesOcclusionCulling { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float[] LayerCullDistances { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool LayerCullSpherical { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int DepthTextureRequest { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool ClearStencilAfterLighting { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public Color BackgroundColor { get { Color value; ReadBackgroundColorByRef(out value); return value; } set { WriteBackgroundColorByRef(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadBackgroundColorByRef(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteBackgroundColorByRef(ref Color value);

        public Rect Rect { get { Rect value; ReadRectByRef(out value); return value; } set { WriteRectByRef(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadRectByRef(out Rect value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteRectByRef(ref Rect value);

        public Rect PixelRect { get { Rect value; ReadPixelRectByRef(out value); return value; } set { WritePixelRectByRef(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadPixelRectByRef(out Rect value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WritePixelRectByRef(ref Rect value);

        public Matrix4x4 CameraToWorldMatrix { get { Matrix4x4 value; ReadCameraToWorldMatrixByRef(out value); return value; } }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadCameraToWorldMatrixByRef(out Matrix4x4 value);

        public Matrix4x4 WorldToCameraMatrix { get { Matrix4x4 value; ReadWorldToCameraMatrixByRef(out value); return value; } set { WriteWorldToCameraMatrixByRef(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadWorldToCameraMatrixByRef(out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteWorldToCameraMatrixByRef(ref Matrix4x4 value);

        public Matrix4x4 ProjectionMatrix { get { Matrix4x4 value; ReadProjectionMatrixByRef(out value); return value; } set { WriteProjectionMatrixByRef(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadProjectionMatrixByRef(out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteProjectionMatrixByRef(ref Matrix4x4 value);

        public Vector3 Velocity { get { Vector3 value; ReadVelocityByRef(out value); return value; } }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadVelocityByRef(out Vector3 value);

        public Vector3 WorldToScreenPoint(Vector3 point) { Vector3 value; WorldToScreenPointByRef(this, ref point, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void WorldToScreenPointByRef(Camera self, ref Vector3 point, out Vector3 value);

        public Vector3 WorldToViewportPoint(Vector3 point) { Vector3 value; WorldToViewportPointByRef(this, ref point, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void WorldToViewportPointByRef(Camera self, ref Vector3 point, out Vector3 value);

        public Vector3 ViewportToWorldPoint(Vector3 point) { Vector3 value; ViewportToWorldPointByRef(this, ref point, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ViewportToWorldPointByRef(Camera self, ref Vector3 point, out Vector3 value);

        public Vector3 ScreenToWorldPoint(Vector3 point) { Vector3 value; ScreenToWorldPointByRef(this, ref point, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ScreenToWorldPointByRef(Camera self, ref Vector3 point, out Vector3 value);

        public Vector3 ScreenToViewportPoint(Vector3 point) { Vector3 value; ScreenToViewportPointByRef(this, ref point, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ScreenToViewportPointByRef(Camera self, ref Vector3 point, out Vector3 value);

        public Vector3 ViewportToScreenPoint(Vector3 point) { Vector3 value; ViewportToScreenPointByRef(this, ref point, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ViewportToScreenPointByRef(Camera self, ref Vector3 point, out Vector3 value);

        public Ray ViewportPointToRay(Vector3 point) { Ray value; ViewportPointToRayByRef(this, ref point, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ViewportPointToRayByRef(Camera self, ref Vector3 point, out Ray value);

        public Ray ScreenPointToRay(Vector3 point) { Ray value; ScreenPointToRayByRef(this, ref point, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ScreenPointToRayByRef(Camera self, ref Vector3 point, out Ray value);

        public Matrix4x4 CalculateObliqueMatrix(Vector4 clipPlane) { Matrix4x4 value; CalculateObliqueMatrixByRef(this, ref clipPlane, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CalculateObliqueMatrixByRef(Camera self, ref Vector4 clipPlane, out Matrix4x4 value);

        // One colour buffer and a depth buffer of render textures, or of the screen when both are empty.
        public void SetTargetBuffers(RenderBufferRecord color, RenderBufferRecord depth) { SetTargetBuffersByRef(ref color, ref depth); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetTargetBuffersByRef(ref RenderBufferRecord color, ref RenderBufferRecord depth);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ResetWorldToCameraMatrix();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ResetProjectionMatrix();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ResetAspect();
        // Clears the target by the clear flags, drawing the sky for the sky clear.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ClearAndDrawSky();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Render();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RenderWithShader(Shader shader, string replacementTag);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetReplacementShader(Shader shader, string replacementTag);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ResetReplacementShader();
        // Renders without saving and restoring the device state around the render.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RenderDontRestore();
        // Renders the faces of faceMask into a cube render texture or cube texture; false when refused.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool RenderToCubemapTarget(RenderTargetTexture cubemap, int faceMask);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool RenderToCubemapTexture(CubeTexture cubemap, int faceMask);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void CopyFrom(Camera other);

        // The enabled camera of the first main-camera entity that has one, or null.
        public static extern Camera Primary { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}
