using System;
using System.Collections.Generic;
using VireoEngine;

namespace VireoEngineTests
{
    public enum FieldProbeByteMode : byte { Off = 0, On = 7 }
    public enum FieldProbeIntMode { Low = -3, High = 90000 }

    [Serializable]
    public class FieldProbeInner
    {
        public int g;
        public string label;
        public FieldProbeInner skippedSelf;
    }

    [Serializable]
    public struct FieldProbePoint
    {
        public float px;
        public int py;
    }

    public class FieldProbeBase : ScriptComponent
    {
        public int baseValue;
    }

    public class FieldProbeAll : FieldProbeBase
    {
        public bool flag;
        public int number;
        public byte small;
        public sbyte signedSmall;
        public float single;
        public double wide;
        public FieldProbeByteMode byteMode;
        public FieldProbeIntMode intMode;
        public string text;
        public string nullText;
        public Vector2 v2;
        public Vector3 v3;
        public Vector4 v4;
        public Quaternion rotation;
        public Rect rect;
        public Color color;
        public Color32 color32;
        public Matrix4x4 matrix;
        public Bounds bounds;
        public LayerMask mask;
        public VireoEngine.Object target;
        public VireoEngine.Object nullTarget;
        public FieldProbeInner inner;
        public FieldProbeInner nullInner;
        public FieldProbePoint point;
        public int[] ints;
        public byte[] bytes;
        public string[] texts;
        public Vector3[] points;
        public VireoEngine.Object[] targets;
        public FieldProbeInner[] inners;
        public FieldProbePoint[] structs;
        public List<int> intList;
        public List<short> shortList;
        public List<string> nullList;
        [SavedField] private int hidden;
        private int skippedPrivate;
        public static int skippedStatic;
        public readonly int skippedReadOnly = 5;
        [NonSerialized] public int skippedNonSerialized;
        public long skippedLong;
        public short skippedShort;
        public short[] skippedShortArray;
        public uint skippedUnsigned;
        public char skippedChar;
        public Action skippedCallback;

        public int Hidden { get { return hidden; } set { hidden = value; } }
        public int SkippedPrivate { get { return skippedPrivate; } set { skippedPrivate = value; } }
    }

    public class FieldProbeEmpty : ScriptComponent
    {
        private int unused = 1;
        public int Unused { get { return unused; } }
    }
}

namespace VireoEngineTests
{
    // The walk example: base fields first, callbacks around the class's entries.
    public class FieldProbeWalkBase : VireoEngine.ScriptComponent
    {
        public int a;
    }

    [Serializable]
    public class FieldProbeWalkNested
    {
        public int g;
    }

    public class FieldProbeWalk : FieldProbeWalkBase, VireoEngine.ISerializationHooks
    {
        public float b;
        [VireoEngine.SavedField] private int c;
        private int p;
        public VireoEngine.Vector3 v;
        public int[] e;
        public FieldProbeWalkNested f;
        public int beforeCalls;
        public int afterCalls;

        public int C { get { return c; } set { c = value; } }
        public int P { get { return p; } set { p = value; } }

        public void BeforeStore()
        {
            beforeCalls += 1;
        }

        public void AfterLoad()
        {
            afterCalls += 100;
        }
    }

    public enum FieldProbeShortMode : short { A = 1 }

    public class FieldProbeUnsupportedEnum : VireoEngine.ScriptComponent
    {
        public FieldProbeShortMode mode;
        public int after;
    }

    public class FieldProbeLayout : VireoEngine.ScriptComponent
    {
        public bool flag;
        public int number;
        public byte[] bytes;
        public int[] empty;
        public List<short> shorts;
    }

    // Records that store nothing: their arrays are a count alone.
    [Serializable]
    public struct FieldProbeNothing
    {
    }

    [Serializable]
    public class FieldProbeNothingObject
    {
    }

    public class FieldProbeEmptyRecords : VireoEngine.ScriptComponent
    {
        public FieldProbeNothing[] nothings;
        public FieldProbeNothingObject[] nothingObjects;
        public int after;
    }

    // Fields of the wrapping classes, single and in arrays and lists.
    public class FieldProbeWrapped : VireoEngine.ScriptComponent
    {
        public AnimationCurve curve;
        public Gradient gradient;
        public Gradient nullGradient;
        public SideOffsets insets;
        public AnimationCurve[] curves;
        public List<Gradient> gradients;
        public SideOffsets[] insetsArray;
        public int after;
    }

    public class FieldProbeWrappedLayout : VireoEngine.ScriptComponent
    {
        public SideOffsets insets;
        public AnimationCurve curve;
        public AnimationCurve[] curves;
    }

    // Control styles, single and in an array and a list, between two plain values.
    public class FieldProbeStyles : VireoEngine.ScriptComponent
    {
        public int before;
        public ControlStyle style;
        public ControlStyle[] styles;
        public List<ControlStyle> styleList;
        public int after;
    }

    [Serializable]
    public class FieldProbeChain
    {
        public int level;
        public FieldProbeChain2 next;
    }

    [Serializable]
    public class FieldProbeChain2
    {
        public int level;
        public FieldProbeChain next;
    }

    public class FieldProbeDeep : VireoEngine.ScriptComponent
    {
        public FieldProbeChain chain;
    }

    public class FieldProbeSwapped : VireoEngine.ScriptComponent
    {
        public VireoEngine.Color32 color32;
        public VireoEngine.LayerMask mask;
        public double wide;
        public VireoEngine.Object unknown;
    }
}

namespace VireoEngineTests
{
    [Serializable]
    public class FieldProbeRefHolder
    {
        public int tag;
        public VireoEngine.Object held;
    }

    // One field of each category, for the type tree.
    public class FieldProbeTree : VireoEngine.ScriptComponent
    {
        public bool flag;
        public sbyte signedSmall;
        public int number;
        public FieldProbeByteMode byteMode;
        public float single;
        public double wide;
        public string text;
        public VireoEngine.Vector2 v2;
        public VireoEngine.Vector3 v3;
        public VireoEngine.Quaternion rotation;
        public VireoEngine.Rect rect;
        public VireoEngine.Color32 color32;
        public VireoEngine.LayerMask mask;
        public VireoEngine.Bounds bounds;
        public VireoEngine.Object target;
        public FieldProbePoint point;
        public byte[] bytes;
        public List<uint> unsignedList;
        public string[] texts;
        public VireoEngine.Object[] targets;
        public FieldProbeRefHolder[] holders;
    }

    // References in every place a remap must reach.
    public class FieldProbeRemap : VireoEngine.ScriptComponent
    {
        public int plain;
        public VireoEngine.Object single;
        public string text;
        public FieldProbeInner noReferences;
        public FieldProbeRefHolder holder;
        public VireoEngine.Object[] array;
        public List<VireoEngine.Object> list;
        public FieldProbeRefHolder[] holders;
        public FieldProbePoint[] points;
    }

    // The current layout, and an older one with fields reordered, renamed, retyped, dropped and added.
    public class FieldProbeConvert : VireoEngine.ScriptComponent
    {
        public int count;
        public float ratio;
        public string title;
        public VireoEngine.Vector3 position;
        public int[] values;
        public VireoEngine.Object target;
        public FieldProbeRefHolder holder;
        public int fresh;
    }

    public class FieldProbeConvertOld : VireoEngine.ScriptComponent
    {
        public VireoEngine.Vector3 position;
        public FieldProbeRefHolder holder;
        public string title;
        public int extra;
        public byte count;
        public int oldRatio;
        public List<byte> values;
        public VireoEngine.Object target;
    }
}
