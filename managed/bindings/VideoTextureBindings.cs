using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // A texture that plays an Ogg Theora movie (with its Vorbis sound through AudioClip) frame by frame.
    public sealed class MovieTexture : Texture
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Play();

        // Back to the start: the next Play begins the movie anew.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Stop();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Pause();

        // The clip that carries the movie's sound (an audio source plays it); null for none.
        public extern AudioClip AudioClip
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern bool Loop
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool IsPlaying
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Whether enough of a downloading movie has arrived to play it through.
        public extern bool IsReadyToPlay
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Seconds; 0 or less when the movie does not say.
        public extern float Duration
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The current picture's pixels (row 0 at the bottom), as a camera texture's.
        public Color GetPixel(int x, int y)
        {
            Color color;
            GetPixelByRef(x, y, out color);
            return color;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void GetPixelByRef(int x, int y, out Color color);

        public Color[] GetPixels()
        {
            return GetPixels(0, 0, Width, Height);
        }

        // Null when width x height does not fit 32 bits.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color[] GetPixels(int x, int y, int blockWidth, int blockHeight);

        // Into colors when given (it must hold exactly the picture), else into a new array.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color32[] GetPixels32(Color32[] colors);

        public Color32[] GetPixels32()
        {
            return GetPixels32(null);
        }
    }

    // One capture device: its name and its flags.
    public struct CaptureDeviceInfo
    {
        public string Name;
        public int Flags;
    }

    // A texture fed by a capture device (a camera) once it plays. Pixel reads of a texture that shows no
    // image report an error and give zero colours or null.
    public sealed class CameraTexture : Texture
    {
        public CameraTexture() : this("", 0, 0, 0) { }

        public CameraTexture(string deviceName) : this(deviceName, 0, 0, 0) { }

        public CameraTexture(string deviceName, int requestedWidth, int requestedHeight, int requestedFrameRate)
        {
            CreateNative(this, deviceName, requestedWidth, requestedHeight, requestedFrameRate);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CreateNative(CameraTexture self, string deviceName, int width, int height, int frameRate);

        // The system's devices, then the program's own whose names they lack.
        public static extern CaptureDeviceInfo[] Devices
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Play();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Pause();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Stop();

        public extern bool IsPlaying
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The device's name; without one, the first device's.
        public extern string DeviceName
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float RequestedFrameRate
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int RequestedWidth
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int RequestedHeight
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The frame size the open device delivers; 0 while it is closed.
        public extern int DeliveredWidth
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int DeliveredHeight
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Whether a new image arrived in this frame.
        public extern bool DidUpdateThisFrame
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public Color GetPixel(int x, int y)
        {
            Color color;
            GetPixelByRef(x, y, out color);
            return color;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void GetPixelByRef(int x, int y, out Color color);

        public Color[] GetPixels()
        {
            return GetPixels(0, 0, Width, Height);
        }

        // Null when width x height does not fit 32 bits.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color[] GetPixels(int x, int y, int blockWidth, int blockHeight);

        // Into colors when given (it must hold exactly the picture), else into a new array.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color32[] GetPixels32(Color32[] colors);

        public Color32[] GetPixels32()
        {
            return GetPixels32(null);
        }
    }
}
