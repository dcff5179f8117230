using System;
using VireoEngine;

namespace VireoEngineTests
{
    // Drives the older particle components from a script: the emitter's settings and particles, the
    // animator's colours and the renderer's tiles.
    public static class SimpleParticleBindingProbes
    {
        // Writes settings (two of them negative) and reads them back:
        // "minSize maxSize minEnergy maxEmission worldVelocity.y worldSpace enabled".
        public static string EmitterSettings(SimpleParticleEmitter emitter)
        {
            emitter.MinSize = -2.0f;
            emitter.MaxSize = 3.0f;
            emitter.MinEnergy = 1.5f;
            emitter.MaxEmission = -4.0f;
            Vector3 v = new Vector3();
            v.Y = 6.0f;
            emitter.WorldVelocity = v;
            emitter.UseWorldSpace = false;
            emitter.Enabled = false;
            return emitter.MinSize + " " + emitter.MaxSize + " " + emitter.MinEnergy + " " + emitter.MaxEmission + " " +
                   emitter.WorldVelocity.Y + " " + emitter.UseWorldSpace + " " + emitter.Enabled;
        }

        // Emits one given particle, reads the particles, moves each up by dy and turns it, writes them back:
        // "count firstY firstRotation firstGreen".
        public static string MoveParticles(SimpleParticleEmitter emitter, float dy)
        {
            SimpleParticleEmitParams one = new SimpleParticleEmitParams();
            one.Position.X = 4.0f;
            one.Size = 1.0f;
            one.Energy = 2.0f;
            one.Color.R = 1.0f; one.Color.G = 2.0f; one.Color.B = 0.0f; one.Color.A = 1.0f;
            one.Rotation = 90.0f;
            emitter.Emit(one);
            SimpleParticleRecord[] particles = emitter.Particles;
            for (int i = 0; i < particles.Length; ++i)
            {
                particles[i].Position.Y += dy;
                particles[i].Rotation += 45.0f;
            }
            emitter.Particles = particles;
            SimpleParticleRecord[] back = emitter.Particles;
            return emitter.ParticleCount + " " + back[0].Position.Y + " " + Math.Round(back[0].Rotation, 3) + " " +
                   back[0].Color.G;
        }

        // Emits a count, then clears: "afterEmit afterClear".
        public static string EmitAndClear(SimpleParticleEmitter emitter, int count)
        {
            emitter.Emit(count);
            int emitted = emitter.ParticleCount;
            emitter.ClearParticles();
            return emitted + " " + emitter.ParticleCount;
        }

        // The animator's five colours: reads them, refuses four, takes five, and its other settings:
        // "firstAlpha refused keptAlpha newRed autodestruct force.x damping".
        public static string AnimatorSettings(SimpleParticleAnimator animator)
        {
            Color[] colors = animator.ColorAnimation;
            string text = colors.Length + " " + Math.Round(colors[0].A * 255.0f) + " ";
            try
            {
                animator.ColorAnimation = new Color[4];
                text += "taken ";
            }
            catch (EngineException)
            {
                text += "refused ";
            }
            text += Math.Round(animator.ColorAnimation[0].A * 255.0f) + " ";
            colors[0].R = 0.0f;
            colors[4].A = 1.0f;
            animator.ColorAnimation = colors;
            animator.Autodestruct = true;
            Vector3 f = new Vector3();
            f.X = -3.0f;
            animator.Force = f;
            animator.Damping = 0.5f;
            return text + animator.ColorAnimation[0].R + " " + animator.ColorAnimation[4].A + " " + animator.Autodestruct + " " +
                   animator.Force.X + " " + animator.Damping;
        }

        // The renderer's tiles: "xTile rects, after 1 by 1, cycles, null".
        public static string RendererTiles(SimpleParticleRenderer renderer)
        {
            renderer.UvAnimationXTile = 0;
            string text = renderer.UvAnimationXTile + " ";
            renderer.UvAnimationXTile = 2;
            renderer.UvAnimationYTile = 3;
            Rect[] tiles = renderer.UvTiles;
            text += tiles.Length + " " + tiles[1].X + " " + Math.Round(tiles[1].Height, 4) + " ";
            renderer.UvAnimationXTile = 1;
            renderer.UvAnimationYTile = 1;
            text += renderer.UvTiles.Length + " ";
            renderer.UvAnimationCycles = -1.0f;
            renderer.ParticleRenderMode = 3;
            renderer.LengthScale = 2.5f;
            text += renderer.UvAnimationCycles + " " + renderer.ParticleRenderMode + " " + renderer.LengthScale + " ";
            try
            {
                renderer.UvTiles = null;
                return text + "taken";
            }
            catch (NullReferenceException)
            {
                return text + "null";
            }
        }
    }
}
