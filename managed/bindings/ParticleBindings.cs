using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VireoEngine
{
    // One particle as scripts exchange it with a particle system: 21 words in the system's own order.
    [StructLayout(LayoutKind.Sequential)]
    public struct ParticleRecord
    {
        public Vector3 Position;
        public Vector3 Velocity;
        public Vector3 AnimatedVelocity;
        public Vector3 RotationAxis;
        public float Rotation;
        public float AngularVelocity;
        public float Size;
        // Red in the lowest byte, alpha in the highest.
        public uint Color;
        public uint RandomSeed;
        public float Lifetime;
        public float StartLifetime;
        public float Auxiliary0;
        public float Auxiliary1;
    }

    // One particle collision of the last completed frame, in world space, and the first collider
    // identifier the physics world gave.
    [StructLayout(LayoutKind.Sequential)]
    public struct ParticleCollisionRecord
    {
        public Vector3 Point;
        public Vector3 Normal;
        public Vector3 Velocity;
        public int Collider;
    }

    // A particle system: plays, pauses and stops, emits by its settings or on request, and lets scripts
    // read and write its particles. Every call waits for the frame's particle update first.
    public sealed partial class ParticleSystemComponent : Component
    {
        public extern float StartDelay { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool IsPlaying { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool IsPaused { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool IsStopped { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool Loop { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool PlayOnAwake { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // The time within the current cycle.
        public extern float Time { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float Duration { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float PlaybackSpeed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int ParticleCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // The collision events of the last completed frame.
        public extern int CollisionEventCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool EnableEmission { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // Particles per second (or per unit moved) of the emission.
        public extern float EmissionRate { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float StartSpeed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float StartSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float StartRotation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float StartLifetime { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float GravityModifier { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int MaxParticles { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool SimulateInWorldSpace { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int RandomSeed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // Kept as bytes: each channel clamped to 0..1.
        public Color StartColor
        {
            get { Color value; ReadStartColor(out value); return value; }
            set { WriteStartColor(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadStartColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteStartColor(ref Color value);

        // Replaces the particles by the first count records (the whole array for a count below 0 or past
        // its end).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetParticles(ParticleRecord[] particles, int count);
        // Copies as many particles as the array holds (at most the particle count); returns how many.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetParticles(ParticleRecord[] particles);
        // The last completed frame's collisions with the colliders of entity; returns how many were copied.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetCollisionEvents(Entity entity, ParticleCollisionRecord[] events);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Simulate(float time, bool restart);
        // Emitting, or holding particles here or in a child system.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool IsAlive();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Play();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Pause();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Stop();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Clear();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool IsEmittingOrHasParticles();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Emit(int count);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void EmitParticle(ref ParticleRecord particle);
        // The object of an instance id, loaded when needed; null for 0.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object ObjectFromInstanceId(int instanceId);
    }

    // Draws the particle system of its entity (and the child systems without a renderer of their own).
    public sealed partial class ParticleRenderComponent : Renderer
    {
        // 0 billboards, 1 stretched, 2 horizontal, 3 vertical, 4 meshes.
        public extern int RenderMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float MaxParticleSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float CameraVelocityScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float VelocityScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float LengthScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // The mesh drawn for each particle in mesh mode.
        public extern Object Mesh { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
