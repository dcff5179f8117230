using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // The audio settings of the whole program: the speaker mode, the mixer's clock and output, the master
    // volume and the pause, and the output taps.
    public static class AudioSettings
    {
        // The speaker mode the output device reports.
        public static extern int DriverSpeakerMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // 0 raw, 1 mono, 2 stereo, 3 quad, 4 surround, 5 5.1, 6 7.1; another mode is refused with a report.
        public static extern int SpeakerMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Seconds of mixed output, without the paused time; 0 while the engine does not run.
        public static extern double DspTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int OutputSampleRate
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern float Volume
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool Paused
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The last mixed samples of the output's channel; the engine's result code.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetOutputData(float[] samples, int channel);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetOutputSpectrum(float[] spectrum, int channel, int window);

        // The mixer's block length in frames and its block count.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void GetDspBufferSize(out int length, out int count);

        // The length is kept within 64..4096; the engine restarts with it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetDspBufferSize(int length, int count);

        // A setting this platform does not have: every use reports an error.
        public static extern int UnsupportedA
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern int UnsupportedB
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern int UnsupportedC
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }

    // Recording from an input device into a clip; a device is named as Devices lists it.
    public static class Recording
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern AudioClip Start(string device, bool loop, int lengthSeconds, int frequency);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Stop(string device);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsRecording(string device);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetPosition(string device);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void GetDeviceCaps(string device, out int minimumFrequency, out int maximumFrequency);

        public static extern string[] Devices
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }

    // A sound asset: its length, format and samples.
    public sealed class AudioClip : Object
    {
        // A new empty clip (a run-time object).
        public static AudioClip Create()
        {
            return CreateNative();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern AudioClip CreateNative();

        // Seconds.
        public extern float Length
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Frames.
        public extern int SampleCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int Channels
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int Frequency
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern bool IsReady
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Frames from the offset, interleaved; a read never leaves the sound.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void GetData(float[] samples, int offset);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool SetData(float[] samples, int offset);

        // Fills the array with the next samples of a clip the script makes, interleaved.
        public delegate void SampleReader(float[] samples);
        // Hears where the engine moves a clip the script makes to, in frames.
        public delegate void SamplePositionSetter(int position);

        // A clip whose samples the script makes as the engine plays it: lengthSamples frames of channels
        // interleaved channels at frequency; a stream asks for them block by block as it plays, another clip
        // once when it is made.
        public static AudioClip Create(string name, int lengthSamples, int channels, int frequency, bool threeD,
                                       bool stream, SampleReader reader, SamplePositionSetter positionSetter = null)
        {
            AudioClip clip = CreateNative();
            clip.sampleReader = reader;
            clip.positionSetter = positionSetter;
            clip.InitFromScript(name, lengthSamples, channels, frequency, threeD, stream);
            return clip;
        }

        SampleReader sampleReader;
        SamplePositionSetter positionSetter;

        // Called by the engine for a clip the script makes.
        void ReadScriptSamples(float[] samples)
        {
            if (sampleReader != null)
                sampleReader(samples);
        }

        void SetScriptSamplePosition(int position)
        {
            if (positionSetter != null)
                positionSetter(position);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void InitFromScript(string name, int lengthSamples, int channels, int frequency, bool threeD,
                                   bool stream);
    }

    // The ear of the scene.
    public sealed class AudioListener : EnableableComponent
    {
        public extern int UpdateMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

    }

    // A playing sound in the scene: its clip, settings and playback.
    public sealed class AudioSource : EnableableComponent
    {
        public extern float Volume
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float Pitch
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float Time
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int TimeSamples
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern AudioClip Clip
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool Looping
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool BypassManagerVolume
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool StartOnEnable
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool PlaysDuringPause
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int UpdateMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float PositionalLevel
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool SkipOwnFilters
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool SkipListenerFilters
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool SkipReverbZones
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float DopplerAmount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float SpeakerSpread
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int Priority
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool Muted
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float NearDistance
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float FarDistance
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float StereoPan
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int AttenuationMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // A negative delay starts at once, a positive one after that many seconds.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void PlayDelayed(float delay);

        public void Play()
        {
            PlayDelayed(0.0f);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void PlayAtDspTime(double time);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetScheduledStart(double time);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetScheduledEnd(double time);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Stop();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Pause();

        public extern bool IsPlaying
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // A one-shot of the clip beside the source's own sound; an unusable clip does nothing.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void PlayAdditional(AudioClip clip, float volumeScale);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetOutputData(float[] samples, int channel);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetSpectrum(float[] spectrum, int channel, int window);

    }

    // A sphere of reverb: the listener inside hears the preset.
    public sealed class ReverbZone : EnableableComponent
    {
        public extern float InnerDistance
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float OuterDistance
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int Preset
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int RoomLevel
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int RoomHighLevel
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int RoomLowLevel
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float DecayTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float DecayHighRatio
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int ReflectionsLevel
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float ReflectionsDelay
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int ReverbLevel
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float ReverbDelay
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float HighReference
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float LowReference
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float RoomRolloff
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float Diffusion
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float Density
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }

    // The filter components.
    public sealed class LowPassFilter : EnableableComponent
    {
        public extern float CutoffFrequency
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float Resonance
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

    }

    public sealed class HighPassFilter : EnableableComponent
    {
        public extern float CutoffFrequency
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float Resonance
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

    }

    public sealed class DistortionFilter : EnableableComponent
    {
        public extern float Level
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }

    public sealed class EchoFilter : EnableableComponent
    {
        // Milliseconds.
        public extern float Delay
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float Parameter1
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float Parameter3
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float Parameter4
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }

    public sealed class ChorusFilter : EnableableComponent
    {
        public extern float Parameter0
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float Parameter1
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float Parameter2
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float Parameter3
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float Parameter4
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float Parameter5
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float Parameter6
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }

    public sealed class ReverbFilter : EnableableComponent
    {
        public extern int Preset
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The engine parameters by index; a preset below 27 sets twelve of them again on every change.
        public extern float Parameter0
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float Parameter1
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float Parameter2
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Kept with the filter but never sent to the engine.
        public extern float UnsentLevel
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float Parameter3
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float Parameter4
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float Parameter5
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float Parameter6
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float Parameter7
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float Parameter8
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float Parameter9
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float Parameter10
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float Parameter11
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float Parameter12
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float Parameter13
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
