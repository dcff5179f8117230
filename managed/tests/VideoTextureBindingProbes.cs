using System;
using System.Text;
using VireoEngine;

namespace VireoEngineTests
{
    // Drives a movie texture and a camera texture from a script and reads their pictures back.
    public static class VideoTextureBindingProbes
    {
        // "playing loop duration clip-is-null ready" after Loop and Play.
        public static string StartMovie(MovieTexture movie)
        {
            movie.Loop = true;
            movie.Play();
            return movie.IsPlaying + " " + movie.Loop + " " + movie.Duration + " " + (movie.AudioClip == null) +
                " " + movie.IsReadyToPlay;
        }

        public static string PauseMovie(MovieTexture movie)
        {
            movie.Pause();
            return movie.IsPlaying.ToString();
        }

        public static string StopMovie(MovieTexture movie)
        {
            movie.Stop();
            return movie.IsPlaying.ToString();
        }

        static string Bytes(Color color)
        {
            return (int)Math.Round(color.R * 255.0) + "," + (int)Math.Round(color.G * 255.0) + "," +
                (int)Math.Round(color.B * 255.0);
        }

        // The centre pixel three ways: "pixel|block's first|32-bit", then the block and picture lengths.
        public static string Centre(MovieTexture movie, int width, int height)
        {
            Color pixel = movie.GetPixel(width / 2, height / 2);
            Color[] block = movie.GetPixels(width / 2, height / 2, 2, 3);
            Color32[] picture = movie.GetPixels32();
            Color32 centre = picture[(height / 2) * width + width / 2];
            return Bytes(pixel) + "|" + Bytes(block[0]) + "|" + centre.R + "," + centre.G + "," + centre.B + " " +
                block.Length + " " + picture.Length;
        }

        // An empty block, a block whose size overflows, a 32-bit array of the wrong length and the given array
        // of the right one: "0 null null same".
        public static string PixelEdges(MovieTexture movie, int width, int height)
        {
            Color[] empty = movie.GetPixels(0, 0, 0, 5);
            Color[] huge = movie.GetPixels(0, 0, 65536, 65536);
            Color32[] wrong = movie.GetPixels32(new Color32[3]);
            Color32[] given = new Color32[width * height];
            Color32[] filled = movie.GetPixels32(given);
            return empty.Length + " " + (huge == null ? "null" : "array") + " " +
                (wrong == null ? "null" : "array") + " " + (object.ReferenceEquals(given, filled) ? "same" : "other");
        }

        public static string DeadMovie(MovieTexture movie)
        {
            try
            {
                movie.Play();
                return "no error";
            }
            catch (NullReferenceException)
            {
                return "null reference";
            }
        }

        // Every listed device as "name:flags;".
        public static string Devices()
        {
            StringBuilder text = new StringBuilder();
            foreach (CaptureDeviceInfo device in CameraTexture.Devices)
                text.Append(device.Name).Append(":").Append(device.Flags).Append(";");
            return text.ToString();
        }

        // A camera texture made without a name: "name width height rate".
        public static string DefaultCamera()
        {
            CameraTexture camera = new CameraTexture("", 320, 240, 15);
            return camera.DeviceName + " " + camera.RequestedWidth + " " + camera.RequestedHeight + " " +
                camera.RequestedFrameRate;
        }

        // A camera that plays the named device: "playing delivered-width x height centre-pixel updated", or
        // the reads of a texture that shows nothing.
        public static CameraTexture Camera(string name)
        {
            return new CameraTexture(name, 6, 5, 30);
        }

        public static string PlayCamera(CameraTexture camera)
        {
            camera.Play();
            return camera.IsPlaying + " " + camera.DeliveredWidth + "x" + camera.DeliveredHeight;
        }

        public static string ReadCamera(CameraTexture camera)
        {
            Color32[] picture = camera.GetPixels32();
            return camera.DidUpdateThisFrame + " " + Bytes(camera.GetPixel(1, 1)) + " " +
                (picture == null ? -1 : picture.Length);
        }
    }
}
