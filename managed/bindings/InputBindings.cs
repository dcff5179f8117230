using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // One touch of a touch screen (this platform has none: every field reads 0).
    public struct TouchPoint
    {
        public int TouchId;
        public Vector2 Position;
        public Vector2 Delta;
        public float DeltaTime;
        public int TapCount;
        public int Phase;
    }

    // The player's input: keys by code and by name, mouse buttons, the pointer and the wheel, named axes
    // and buttons, typed text and the composition state, controllers; the sensors this platform lacks
    // answer fixed values. Unknown key codes and names raise EngineException.
    public static class PlayerInput
    {
        public static Vector3 Acceleration { get { Vector3 v; ReadAcceleration(out v); return v; } }
        public static Quaternion Attitude { get { Quaternion q; ReadAttitude(out q); return q; } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ReadAcceleration(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ReadAttitude(out Quaternion value);

        public static extern bool GyroscopeEnabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern float GyroscopeInterval
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool MultiTouchEnabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static TouchPoint GetTouch(int index) { TouchPoint t; ReadTouch(index, out t); return t; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ReadTouch(int index, out TouchPoint touch);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetLocationService(int accuracy, int distance, int mode);

        public static extern bool CompassEnabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern float CompassMagneticHeading
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern float CompassTrueHeading
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern float CompassAccuracy
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static Vector3 CompassRawVector { get { Vector3 v; ReadCompassRawVector(out v); return v; } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ReadCompassRawVector(out Vector3 value);

        public static extern float CompassTimestamp
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool TouchSimulation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern int TouchCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int DeviceOrientationHint
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Every key, button and axis back to rest.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ResetAxes();

        public static Vector3 PointerPosition { get { Vector3 v; ReadPointerPosition(out v); return v; } }
        public static Vector3 WheelDelta { get { Vector3 v; ReadWheelDelta(out v); return v; } }
        public static Vector3 Gravity { get { Vector3 v; ReadGravity(out v); return v; } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ReadPointerPosition(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ReadWheelDelta(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ReadGravity(out Vector3 value);

        // A switch that only scripts read and write.
        public static extern bool ScriptSwitch
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool AnyKeyHeld
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool AnyKeyDown
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool CompositionActive
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // While set (and the composition mode is 0), typed text goes through composition.
        public static extern bool TextEntryFocused
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // 0 follows textEntryFocused, 1 composition on, 2 off.
        public static extern int CompositionMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool NativeComposition
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static Vector2 CompositionPosition
        {
            get { Vector2 v; ReadCompositionPosition(out v); return v; }
            set { WriteCompositionPosition(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ReadCompositionPosition(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void WriteCompositionPosition(ref Vector2 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool KeyHeldByCode(int code);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool KeyUpByCode(int code);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool KeyDownByCode(int code);

        public static Vector3 GetMotionEvent(int index) { Vector3 v; ReadMotionEvent(index, out v); return v; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ReadMotionEvent(int index, out Vector3 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool MouseButtonHeld(int button);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool MouseButtonDown(int button);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool MouseButtonUp(int button);

        public static extern string TypedText
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string CompositionText
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool KeyHeldByName(string name);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool KeyUpByName(string name);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool KeyDownByName(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float Axis(string name);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float AxisRaw(string name);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool Button(string name);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool ButtonDown(string name);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool ButtonUp(string name);

        public static extern string[] ControllerNames
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The live objects of the type in the running scene, and all of them (hidden ones left out).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object[] FindSceneObjectsOfType(Type type);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object[] FindObjectsOfType(Type type);
    }
}
