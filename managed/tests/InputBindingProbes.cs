using System;
using VireoEngine;

namespace VireoEngineTests
{
    // Reads the player's input from a script.
    public static class InputBindingProbe
    {
        static string Flag(bool value)
        {
            return value ? "1" : "0";
        }

        static string Number(float value)
        {
            return value.ToString("0.###", System.Globalization.CultureInfo.InvariantCulture);
        }

        // "held up down" of a key by code, or the exception's message.
        public static string KeyByCode(int code)
        {
            try
            {
                return Flag(PlayerInput.KeyHeldByCode(code)) + Flag(PlayerInput.KeyUpByCode(code)) +
                       Flag(PlayerInput.KeyDownByCode(code));
            }
            catch (EngineException exception)
            {
                return exception.Message;
            }
        }

        public static string KeyByName(string name)
        {
            try
            {
                return Flag(PlayerInput.KeyHeldByName(name)) + Flag(PlayerInput.KeyUpByName(name)) +
                       Flag(PlayerInput.KeyDownByName(name));
            }
            catch (EngineException exception)
            {
                return exception.Message;
            }
        }

        public static string Mouse(int button)
        {
            return Flag(PlayerInput.MouseButtonHeld(button)) + Flag(PlayerInput.MouseButtonUp(button)) +
                   Flag(PlayerInput.MouseButtonDown(button));
        }

        // "value raw button down up" of a named axis.
        public static string Axis(string name)
        {
            return Number(PlayerInput.Axis(name)) + " " + Number(PlayerInput.AxisRaw(name)) + " " +
                   Flag(PlayerInput.Button(name)) + Flag(PlayerInput.ButtonDown(name)) + Flag(PlayerInput.ButtonUp(name));
        }

        // The pointer, wheel, texts, any-key tests and composition state, after writing the script
        // switch, the composition flag, mode and position.
        public static string State()
        {
            PlayerInput.ScriptSwitch = false;
            PlayerInput.TextEntryFocused = true;
            PlayerInput.CompositionMode = 2;
            PlayerInput.CompositionPosition = new Vector2 { X = 7, Y = 9 };
            Vector3 p = PlayerInput.PointerPosition;
            Vector3 w = PlayerInput.WheelDelta;
            Vector2 c = PlayerInput.CompositionPosition;
            string controllers = PlayerInput.ControllerNames == null ? "null" : PlayerInput.ControllerNames.Length.ToString();
            return Number(p.X) + "," + Number(p.Y) + "," + Number(p.Z) + " " + Number(w.X) + "," + Number(w.Y) + "," +
                   Number(w.Z) + " " + PlayerInput.TypedText + "|" + PlayerInput.CompositionText + " " +
                   Flag(PlayerInput.AnyKeyHeld) + Flag(PlayerInput.AnyKeyDown) + " " + Flag(PlayerInput.ScriptSwitch) +
                   " " + Flag(PlayerInput.CompositionActive) + PlayerInput.CompositionMode +
                   Flag(PlayerInput.NativeComposition) + " " + Number(c.X) + "," + Number(c.Y) + " " + controllers;
        }

        // The sensors this platform lacks, and the motion event that never exists.
        public static string Sensors()
        {
            PlayerInput.GyroscopeEnabled = true;
            PlayerInput.GyroscopeInterval = 0.5f;
            PlayerInput.CompassEnabled = true;
            PlayerInput.TouchSimulation = true;
            PlayerInput.DeviceOrientationHint = 3;
            PlayerInput.SetLocationService(1, 2, 3);
            Vector3 a = PlayerInput.Acceleration;
            Quaternion q = PlayerInput.Attitude;
            TouchPoint t = PlayerInput.GetTouch(0);
            Vector3 r = PlayerInput.CompassRawVector;
            Vector3 g = PlayerInput.Gravity;
            string motion;
            try
            {
                PlayerInput.GetMotionEvent(0);
                motion = "none";
            }
            catch (EngineException)
            {
                motion = "raised";
            }
            return Number(a.X + a.Y + a.Z) + " " + Number(q.X) + Number(q.Y) + Number(q.Z) + Number(q.W) + " " +
                   Flag(PlayerInput.GyroscopeEnabled) + Number(PlayerInput.GyroscopeInterval) +
                   Flag(PlayerInput.MultiTouchEnabled) + " " + (t.TouchId + t.TapCount + t.Phase) +
                   Number(t.Position.X + t.Delta.Y + t.DeltaTime) + " " +
                   Number(PlayerInput.CompassMagneticHeading + PlayerInput.CompassTrueHeading +
                          PlayerInput.CompassAccuracy + PlayerInput.CompassTimestamp + r.X + r.Y + r.Z) +
                   " " + PlayerInput.TouchCount + " " + Number(g.X + g.Y + g.Z) + " " + motion;
        }

        public static void Reset()
        {
            PlayerInput.ResetAxes();
        }

        public static int CountEntities(bool sceneOnly)
        {
            VireoEngine.Object[] found = sceneOnly ? PlayerInput.FindSceneObjectsOfType(typeof(Entity)) :
                                         PlayerInput.FindObjectsOfType(typeof(Entity));
            return found == null ? -1 : found.Length;
        }
    }
}
