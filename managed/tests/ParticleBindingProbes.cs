using System;
using VireoEngine;

namespace VireoEngineTests
{
    // Drives particle systems from a script: playback, emission, the particle arrays, properties and the
    // collision events.
    public static class ParticleBindingProbes
    {
        // Reads every particle, moves it up by dy, writes them back: "count firstY".
        public static string ShiftParticles(ParticleSystemComponent system, float dy)
        {
            ParticleRecord[] particles = new ParticleRecord[system.ParticleCount + 2];
            int n = system.GetParticles(particles);
            for (int i = 0; i < n; ++i)
            {
                particles[i].Position.Y += dy;
            }
            system.SetParticles(particles, n);
            return n + " " + particles[0].Position.Y;
        }

        // Play, pause, stop and emit in turn, with the state after each.
        public static string Playback(ParticleSystemComponent system)
        {
            string text = "";
            system.Play();
            text += system.IsPlaying + " ";
            system.Pause();
            text += system.IsPaused + " ";
            system.Stop();
            text += system.IsStopped + " ";
            system.Emit(5);
            text += system.ParticleCount + " ";
            system.Emit(-1);
            text += system.ParticleCount + " ";
            ParticleRecord one = new ParticleRecord();
            one.Lifetime = 2.0f;
            one.StartLifetime = 1.0f;
            one.Size = 1.0f;
            one.Position.X = 7.0f;
            system.EmitParticle(ref one);
            text += system.ParticleCount + " " + system.IsEmittingOrHasParticles();
            system.Clear();
            return text + " " + system.ParticleCount;
        }

        // Sets the space and the start colour, reads them back: "space r g b a".
        public static string Properties(ParticleSystemComponent system)
        {
            system.SimulateInWorldSpace = true;
            Color c;
            c.R = 1.5f; c.G = -1.0f; c.B = 0.5f; c.A = 1.0f;
            system.StartColor = c;
            system.EmissionRate = 12.0f;
            system.MaxParticles = 77;
            Color back = system.StartColor;
            return system.SimulateInWorldSpace + " " + back.R + " " + back.G + " " + (int)(back.B * 255.0f + 0.5f) + " " +
                   back.A + " " + system.EmissionRate + " " + system.MaxParticles;
        }

        // Raises the maximum as far as an int goes, then lowers it below nothing, reading it back after
        // each: "raised lowered".
        public static string MaximumCeiling(ParticleSystemComponent system)
        {
            system.MaxParticles = int.MaxValue;
            int raised = system.MaxParticles;
            system.MaxParticles = -5;
            return raised + " " + system.MaxParticles;
        }

        // Sets three particles with the given count, then reads into an array of ten: "set read".
        public static string Counts(ParticleSystemComponent system, int count)
        {
            ParticleRecord[] three = new ParticleRecord[3];
            for (int i = 0; i < 3; ++i)
            {
                three[i].Lifetime = 1.0f;
                three[i].StartLifetime = 1.0f;
                three[i].Position.X = i;
            }
            system.SetParticles(three, count);
            int set = system.ParticleCount;
            ParticleRecord[] ten = new ParticleRecord[10];
            return set + " " + system.GetParticles(ten) + " " + ten[set - 1].Position.X;
        }

        // The last frame's collisions with entity: "copied total firstCollider", or "null".
        public static string Collisions(ParticleSystemComponent system, Entity entity)
        {
            ParticleCollisionRecord[] events = new ParticleCollisionRecord[2];
            try
            {
                int n = system.GetCollisionEvents(entity, events);
                return n + " " + system.CollisionEventCount + " " + events[0].Collider + " " + events[0].Point.Y;
            }
            catch (NullReferenceException)
            {
                return "null";
            }
        }

        // A call on a destroyed system: "null" when it raises.
        public static string UseDestroyed(ParticleSystemComponent system)
        {
            try
            {
                system.Play();
                return "played";
            }
            catch (NullReferenceException)
            {
                return "null";
            }
        }

        // The renderer's mode and length scale after setting them: "mode scale".
        public static string Renderer(ParticleRenderComponent renderer)
        {
            renderer.RenderMode = 1;
            renderer.LengthScale = 3.5f;
            return renderer.RenderMode + " " + renderer.LengthScale;
        }
    }
}
