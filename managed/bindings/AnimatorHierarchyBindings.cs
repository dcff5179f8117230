using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // Switches an animated character between its node transforms and a flat form that skins from the
    // animator's pose alone.
    public static class AnimatorHierarchy
    {
        // Rebuilds one transform per skeleton node in the avatar's reference pose and binds the skinned
        // renderers' bones again; false when the entity has no animator with an avatar.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool Restore(Entity entity);

        // Removes the node transforms nothing else needs; the named ones (by path or name) stay.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Flatten(Entity entity, string[] exposedPaths);
    }
}
