using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // A camera: what it sees, how it projects and where it draws.
    public sealed partial class Camera : EnableableComponent
    {
        // The number of cameras in the registry, the camera being rendered (null outside a render) and
        // every camera: those drawing to the screen in depth order, then those drawing into textures.
        public static extern int allCamerasCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Camera current { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Camera[] allCameras { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // Fills cameras with every camera and nulls the rest; a too short array raises ArgumentException.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetAllCameras(Camera[] cameras);
        public extern float fieldOfView { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float nearClipPlane { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float farClipPlane { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int renderingPath { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int actualRenderingPath { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool hdr { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float orthographicSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool orthographic { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int transparencySortMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float depth { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float aspect { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int cullingMask { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int eventMask { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern RenderTexture targetTexture { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float pixelWidth { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float pixelHeight { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int clearFlags { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool stereoEnabled { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float stereoSeparation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float stereoConvergence { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool useOcclusionCulling { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float[] layerCullDistances { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool layerCullSpherical { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int depthTextureMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool clearStencilAfterLighting { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public Color backgroundColor { get { Color value; INTERNAL_get_backgroundColor(out value); return value; } set { INTERNAL_set_backgroundColor(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_backgroundColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_set_backgroundColor(ref Color value);

        public Rect rect { get { Rect value; INTERNAL_get_rect(out value); return value; } set { INTERNAL_set_rect(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_rect(out Rect value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_set_rect(ref Rect value);

        public Rect pixelRect { get { Rect value; INTERNAL_get_pixelRect(out value); return value; } set { INTERNAL_set_pixelRect(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_pixelRect(out Rect value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_set_pixelRect(ref Rect value);

        public Matrix4x4 cameraToWorldMatrix { get { Matrix4x4 value; INTERNAL_get_cameraToWorldMatrix(out value); return value; } }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_cameraToWorldMatrix(out Matrix4x4 value);

        public Matrix4x4 worldToCameraMatrix { get { Matrix4x4 value; INTERNAL_get_worldToCameraMatrix(out value); return value; } set { INTERNAL_set_worldToCameraMatrix(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_worldToCameraMatrix(out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_set_worldToCameraMatrix(ref Matrix4x4 value);

        public Matrix4x4 projectionMatrix { get { Matrix4x4 value; INTERNAL_get_projectionMatrix(out value); return value; } set { INTERNAL_set_projectionMatrix(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_projectionMatrix(out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_set_projectionMatrix(ref Matrix4x4 value);

        public Vector3 velocity { get { Vector3 value; INTERNAL_get_velocity(out value); return value; } }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_velocity(out Vector3 value);

        public Vector3 WorldToScreenPoint(Vector3 point) { Vector3 value; INTERNAL_CALL_WorldToScreenPoint(this, ref point, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_WorldToScreenPoint(Camera self, ref Vector3 point, out Vector3 value);

        public Vector3 WorldToViewportPoint(Vector3 point) { Vector3 value; INTERNAL_CALL_WorldToViewportPoint(this, ref point, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_WorldToViewportPoint(Camera self, ref Vector3 point, out Vector3 value);

        public Vector3 ViewportToWorldPoint(Vector3 point) { Vector3 value; INTERNAL_CALL_ViewportToWorldPoint(this, ref point, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_ViewportToWorldPoint(Camera self, ref Vector3 point, out Vector3 value);

        public Vector3 ScreenToWorldPoint(Vector3 point) { Vector3 value; INTERNAL_CALL_ScreenToWorldPoint(this, ref point, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_ScreenToWorldPoint(Camera self, ref Vector3 point, out Vector3 value);

        public Vector3 ScreenToViewportPoint(Vector3 point) { Vector3 value; INTERNAL_CALL_ScreenToViewportPoint(this, ref point, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_ScreenToViewportPoint(Camera self, ref Vector3 point, out Vector3 value);

        public Vector3 ViewportToScreenPoint(Vector3 point) { Vector3 value; INTERNAL_CALL_ViewportToScreenPoint(this, ref point, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_ViewportToScreenPoint(Camera self, ref Vector3 point, out Vector3 value);

        public Ray ViewportPointToRay(Vector3 point) { Ray value; INTERNAL_CALL_ViewportPointToRay(this, ref point, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_ViewportPointToRay(Camera self, ref Vector3 point, out Ray value);

        public Ray ScreenPointToRay(Vector3 point) { Ray value; INTERNAL_CALL_ScreenPointToRay(this, ref point, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_ScreenPointToRay(Camera self, ref Vector3 point, out Ray value);

        public Matrix4x4 CalculateObliqueMatrix(Vector4 clipPlane) { Matrix4x4 value; INTERNAL_CALL_CalculateObliqueMatrix(this, ref clipPlane, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_CalculateObliqueMatrix(Camera self, ref Vector4 clipPlane, out Matrix4x4 value);

        // One colour buffer and a depth buffer of render textures, or of the screen when both are empty.
        public void SetTargetBuffers(RenderBufferRecord color, RenderBufferRecord depth) { INTERNAL_SetTargetBuffers(ref color, ref depth); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_SetTargetBuffers(ref RenderBufferRecord color, ref RenderBufferRecord depth);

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
        public extern bool RenderToCubemapTarget(RenderTexture cubemap, int faceMask);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool RenderToCubemapTexture(CubeTexture cubemap, int faceMask);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void CopyFrom(Camera other);

        // The enabled camera of the first main-camera entity that has one, or null.
        public static extern Camera main { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}
