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
            PlayerInput.scriptSwitch = false;
            PlayerInput.textEntryFocused = true;
            PlayerInput.compositionMode = 2;
            PlayerInput.compositionPosition = new Vector2 { x = 7, y = 9 };
            Vector3 p = PlayerInput.pointerPosition;
            Vector3 w = PlayerInput.wheelDelta;
            Vector2 c = PlayerInput.compositionPosition;
            string controllers = PlayerInput.controllerNames == null ? "null" : PlayerInput.controllerNames.Length.ToString();
            return Number(p.x) + "," + Number(p.y) + "," + Number(p.z) + " " + Number(w.x) + "," + Number(w.y) + "," +
                   Number(w.z) + " " + PlayerInput.typedText + "|" + PlayerInput.compositionText + " " +
                   Flag(PlayerInput.anyKeyHeld) + Flag(PlayerInput.anyKeyDown) + " " + Flag(PlayerInput.scriptSwitch) +
                   " " + Flag(PlayerInput.compositionActive) + PlayerInput.compositionMode +
                   Flag(PlayerInput.nativeComposition) + " " + Number(c.x) + "," + Number(c.y) + " " + controllers;
        }

        // The sensors this platform lacks, and the motion event that never exists.
        public static string Sensors()
        {
            PlayerInput.gyroscopeEnabled = true;
            PlayerInput.gyroscopeInterval = 0.5f;
            PlayerInput.compassEnabled = true;
            PlayerInput.touchSimulation = true;
            PlayerInput.deviceOrientationHint = 3;
            PlayerInput.SetLocationService(1, 2, 3);
            Vector3 a = PlayerInput.acceleration;
            Quaternion q = PlayerInput.attitude;
            TouchPoint t = PlayerInput.GetTouch(0);
            Vector3 r = PlayerInput.compassRawVector;
            Vector3 g = PlayerInput.gravity;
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
            return Number(a.x + a.y + a.z) + " " + Number(q.x) + Number(q.y) + Number(q.z) + Number(q.w) + " " +
                   Flag(PlayerInput.gyroscopeEnabled) + Number(PlayerInput.gyroscopeInterval) +
                   Flag(PlayerInput.multiTouchEnabled) + " " + (t.fingerId + t.tapCount + t.phase) +
                   Number(t.position.x + t.delta.y + t.deltaTime) + " " +
                   Number(PlayerInput.compassMagneticHeading + PlayerInput.compassTrueHeading +
                          PlayerInput.compassAccuracy + PlayerInput.compassTimestamp + r.x + r.y + r.z) +
                   " " + PlayerInput.touchCount + " " + Number(g.x + g.y + g.z) + " " + motion;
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
