using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // A renderer that draws a mesh deformed by bones and blend shapes.
    public sealed partial class SkinningRenderer : Renderer
    {
        // One bone per bind pose of the mesh; destroyed bones read as null.
        public extern Transform[] Bones
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Transform RootBone
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Bone influences per vertex: 1, 2 or 4; 0 takes the quality level's setting.
        public extern int Quality
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Mesh SharedMesh
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool UpdatesWhenOffscreen
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public Bounds LocalBounds
        {
            get { Bounds value; ReadLocalBoundsByRef(out value); return value; }
            set { WriteLocalBoundsByRef(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadLocalBoundsByRef(out Bounds value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteLocalBoundsByRef(ref Bounds value);

        // The current skinned pose into mesh, as a plain mesh.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void BakeMesh(Mesh mesh);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetBlendShapeWeight(int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetBlendShapeWeight(int index, float value);
    }

    // One level of a detail level group: the screen height above which it is drawn and its renderers.
    public struct DetailLevel
    {
        public float ScreenRelativeHeight;
        public Renderer[] Renderers;

        public DetailLevel(float height, Renderer[] levelRenderers)
        {
            ScreenRelativeHeight = height;
            Renderers = levelRenderers;
        }
    }

    // Switches between renderers of one object by its height on screen.
    public sealed partial class DetailLevelGroup : Component
    {
        public Vector3 LocalReferencePoint
        {
            get { Vector3 value; ReadLocalReferencePointByRef(out value); return value; }
            set { WriteLocalReferencePointByRef(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadLocalReferencePointByRef(out Vector3 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteLocalReferencePointByRef(ref Vector3 value);

        public extern float Size
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int LevelCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern bool Enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ComputeBounds();

        // At most eight levels with strictly decreasing heights in [0, 1].
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetLevels(DetailLevel[] levels);

        // A negative level ends the forcing.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ForceLevel(int level);
    }

    // Sprites cut from one texture, drawn along the line from a source through the middle of the view.
    public sealed partial class SpriteSetAsset : Object
    {
    }

    // Draws a sprite set for its entity's position (or forward direction) on every camera that sees
    // projected sprites, fading it in while the position is on screen and not hidden.
    public sealed partial class ProjectedSpriteSet : EnableableComponent
    {
        public extern SpriteSetAsset SpriteSet
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Multiplies the colours, and the sizes of the sprites that zoom.
        public extern float Brightness
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Fade-in per second; fading out runs at half of it.
        public extern float FadeSpeed
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public Color Color
        {
            get
            {
                Vector4 value;
                ReadColor(out value);
                Color color;
                color.R = value.X;
                color.G = value.Y;
                color.B = value.Z;
                color.A = value.W;
                return color;
            }
            set
            {
                Vector4 channels;
                channels.X = value.R;
                channels.Y = value.G;
                channels.Z = value.B;
                channels.W = value.A;
                WriteColor(ref channels);
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadColor(out Vector4 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteColor(ref Vector4 value);
    }
}
