using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // The base of the cloth components. Its settings keep the names the engine gives them; the vertices
    // and normals are the simulated ones, in the cloth's space.
    public partial class ClothComponent : EnableableComponent
    {
        public extern float CoefficientA { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float CoefficientB { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float CoefficientC { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float ValueD { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // An acceleration every particle takes, and the amplitude of a random one drawn each step.
        public Vector3 ConstantAcceleration
        {
            get { Vector3 value; ReadConstantAcceleration(out value); return value; }
            set { WriteConstantAcceleration(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadConstantAcceleration(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteConstantAcceleration(ref Vector3 value);
        public Vector3 JitterAcceleration
        {
            get { Vector3 value; ReadJitterAcceleration(out value); return value; }
            set { WriteJitterAcceleration(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadJitterAcceleration(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteJitterAcceleration(ref Vector3 value);
        public extern bool SwitchA { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool SwitchB { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Vector3[] Vertices { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Vector3[] Normals { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    // A cloth that simulates a mesh of its own in world space; it can tear and be pinned to colliders.
    public sealed partial class FreeCloth : ClothComponent
    {
        public extern Mesh Mesh { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float CoefficientE { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float CreationValue { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float AmountF { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float AmountG { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float TearAmount { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float AmountH { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float CoefficientI { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool IsTorn { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public void ApplyForceAction(Vector3 first, Vector3 second, float value, int mode)
        {
            ApplyForceActionByRef(ref first, ref second, value, mode);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ApplyForceActionByRef(ref Vector3 first, ref Vector3 second, float value, int mode);
        // A live pin of the cloth to the collider's shape, with the attachment's two switches.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void PinToCollider(Collider collider, bool second, bool first);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void UnpinFromCollider(Collider collider);
    }

    // One simulated vertex's coefficients of a skin-attached cloth; the first is blended in and out with
    // the cloth's activation.
    public struct ClothSkinCoefficient
    {
        public float First, Second, Third, Fourth;
    }

    // A cloth driven by the skinned vertices of the skinning renderer on its entity.
    public sealed partial class SkinAttachedCloth : ClothComponent
    {
        // One record per simulated vertex; an array of another length is refused with a report.
        public extern ClothSkinCoefficient[] VertexCoefficients { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float WorldMotionVelocityFactor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float WorldMotionAccelerationFactor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // Blends the cloth in (or out, after which it disables itself) over the duration in seconds.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetActive(bool on, float duration);
    }

    // Draws the free cloth on its entity; while hidden it can pause the cloth.
    public sealed partial class ClothMeshRenderer : Renderer
    {
        public extern bool PauseWhileHidden { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
