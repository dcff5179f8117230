using System;

namespace VireoEngine
{
    // On a script's OnImageRendered method: the effect turns a high-dynamic-range image into an ordinary
    // one, so the effects after it on the camera write ordinary targets.
    [AttributeUsage(AttributeTargets.Method)]
    public sealed class ImageEffectToLowRange : Attribute
    {
    }

    // On a script's OnImageRendered method: the effect runs after the camera's opaque range instead of at
    // the end of its render.
    [AttributeUsage(AttributeTargets.Method)]
    public sealed class ImageEffectAfterOpaque : Attribute
    {
    }
}
