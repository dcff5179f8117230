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
        [SerializeField] private int hidden;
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
        [VireoEngine.SerializeField] private int c;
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
