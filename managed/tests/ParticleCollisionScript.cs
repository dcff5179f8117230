using System;
using VireoEngine;

namespace VireoEngineTests
{
    // Hears the particle collision message on either side: on the particle system's entity it reads the
    // collision events with the other entity through the system; on the struck entity it notes which
    // system's entity struck it.
    public class ParticleCollisionScript : ScriptComponent
    {
        static string log = "";

        void particleCollided(Entity other)
        {
            ParticleSystemComponent system = GetComponent<ParticleSystemComponent>();
            if (system == null)
            {
                ParticleSystemComponent striking = other.GetComponent<ParticleSystemComponent>();
                log += "struck by " + (striking != null ? "a system" : "nothing") + "; ";
                return;
            }
            ParticleCollisionRecord[] events = new ParticleCollisionRecord[4];
            int n = system.GetCollisionEvents(other, events);
            log += "hit " + n + " of " + system.CollisionEventCount;
            // Events of one collider come in no set order: listed by their x.
            for (int i = 0; i < n; ++i)
            {
                for (int j = i + 1; j < n; ++j)
                {
                    if (events[j].Point.X < events[i].Point.X)
                    {
                        ParticleCollisionRecord t = events[i];
                        events[i] = events[j];
                        events[j] = t;
                    }
                }
            }
            for (int i = 0; i < n; ++i)
            {
                log += " (" + Math.Round(events[i].Point.X, 3) + " " + Math.Round(events[i].Point.Y, 3) + " n " +
                       events[i].Normal.Y + " v " + events[i].Velocity.Y + ")";
            }
            log += "; ";
        }

        public static void Reset()
        {
            log = "";
        }

        public static string Log()
        {
            return log;
        }
    }
}
