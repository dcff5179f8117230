using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VireoEngine
{
    // One particle of an older emitter as scripts exchange it: angles in degrees, the colour as four
    // numbers from 0 to 1; Energy is the remaining life and StartEnergy the life it was given.
    [StructLayout(LayoutKind.Sequential)]
    public struct SimpleParticleRecord
    {
        public Vector3 Position;
        public Vector3 Velocity;
        public float Size;
        public float Rotation;
        public float AngularVelocity;
        public float Energy;
        public float StartEnergy;
        public Color Color;
    }

    // One particle a script hands to an older emitter.
    [StructLayout(LayoutKind.Sequential)]
    public struct SimpleParticleEmitParams
    {
        public Vector3 Position;
        public Vector3 Velocity;
        public float Size;
        public float Energy;
        public Color Color;
        public float Rotation;
        public float AngularVelocity;
    }

    // The older emitter: it owns its particles and, once a frame, emits and hands them to the entity's
    // animator, collider and renderer. Sizes, energies, emission rates and the random angular velocity are
    // never negative (a negative value is stored as 0). At most 16250 particles.
    public partial class SimpleParticleEmitter : Component
    {
        public extern bool Emitting { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool Enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float MinSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float MaxSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float MinEnergy { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float MaxEnergy { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // Particles per second.
        public extern float MinEmission { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float MaxEmission { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // The share of the emitter's own movement new particles inherit.
        public extern float EmitterVelocityScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector3 WorldVelocity
        {
            get { Vector3 value; ReadWorldVelocity(out value); return value; }
            set { WriteWorldVelocity(ref value); }
        }
        public Vector3 LocalVelocity
        {
            get { Vector3 value; ReadLocalVelocity(out value); return value; }
            set { WriteLocalVelocity(ref value); }
        }
        public Vector3 RandomVelocity
        {
            get { Vector3 value; ReadRandomVelocity(out value); return value; }
            set { WriteRandomVelocity(ref value); }
        }
        public extern bool UseWorldSpace { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool RandomRotation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // Degrees per second.
        public extern float AngularVelocity { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float RandomAngularVelocity { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // A copy of every particle; setting replaces them all (those without energy are dropped).
        public extern SimpleParticleRecord[] Particles { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int ParticleCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ClearParticles();
        // Emits count particles at the emitter as it stands now, without its velocity.
        public void Emit(int count) { EmitCount(count); }
        public void Emit(SimpleParticleEmitParams particle) { EmitOne(ref particle); }
        public void Emit(Vector3 position, Vector3 velocity, float size, float energy, Color color)
        {
            SimpleParticleEmitParams particle = new SimpleParticleEmitParams();
            particle.Position = position;
            particle.Velocity = velocity;
            particle.Size = size;
            particle.Energy = energy;
            particle.Color = color;
            EmitOne(ref particle);
        }
        // One step of the emitter's simulation, of the given length in seconds.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Simulate(float deltaTime);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadWorldVelocity(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteWorldVelocity(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadLocalVelocity(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteLocalVelocity(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadRandomVelocity(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteRandomVelocity(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void EmitCount(int count);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void EmitOne(ref SimpleParticleEmitParams particle);
    }

    // Emits on an ellipsoid shell around the entity.
    public sealed partial class SimpleEllipsoidEmitter : SimpleParticleEmitter
    {
    }

    // Emits from a mesh's vertices or triangles.
    public sealed partial class SimpleMeshEmitter : SimpleParticleEmitter
    {
    }

    // Moves, ages and colours the particles of the entity's older emitter.
    public sealed partial class SimpleParticleAnimator : Component
    {
        public extern bool DoesAnimateColor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // Axes about which velocities turn, their length the angular speed in radians per second.
        public Vector3 WorldRotationAxis
        {
            get { Vector3 value; ReadWorldRotationAxis(out value); return value; }
            set { WriteWorldRotationAxis(ref value); }
        }
        public Vector3 LocalRotationAxis
        {
            get { Vector3 value; ReadLocalRotationAxis(out value); return value; }
            set { WriteLocalRotationAxis(ref value); }
        }
        // Sizes are multiplied by 1 + SizeGrow a second.
        public extern float SizeGrow { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector3 RandomForce
        {
            get { Vector3 value; ReadRandomForce(out value); return value; }
            set { WriteRandomForce(ref value); }
        }
        public Vector3 Force
        {
            get { Vector3 value; ReadForce(out value); return value; }
            set { WriteForce(ref value); }
        }
        public extern float Damping { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // True: the entity is destroyed once its emitter has had particles and has none left.
        public extern bool Autodestruct { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // The five colours over a particle's life, birth first; setting takes exactly five.
        public extern Color[] ColorAnimation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadWorldRotationAxis(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteWorldRotationAxis(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadLocalRotationAxis(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteLocalRotationAxis(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadRandomForce(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteRandomForce(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadForce(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteForce(ref Vector3 value);
    }

    // Bounces the particles of the entity's older emitter off the world.
    public sealed partial class SimpleParticleCollider : Component
    {
    }

    // Draws the particles of the entity's older emitter.
    public sealed partial class SimpleParticleRenderer : Renderer
    {
        // 0 billboard, 1 stretched ahead, 2 sorted billboard, 3 stretched behind, 4 horizontal, 5 vertical.
        public extern int ParticleRenderMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float LengthScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float VelocityScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float CameraVelocityScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // The largest share of the screen a particle covers.
        public extern float MaxParticleSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // The texture sheet's tiles (at least 1 each) and how often a particle's life runs through them.
        public extern int UvAnimationXTile { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int UvAnimationYTile { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float UvAnimationCycles { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // The tile rectangles, in the order a particle's life runs through them.
        public extern Rect[] UvTiles { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
