using System;
using System.Globalization;
using System.Reflection;
using System.Text;
using System.Threading;
using VireoEngine;

namespace VireoEngineTests
{
    // Drives an audio source from a script: play, pause, seek and stop, with its volume and pitch.
    public static class AudioBindingProbes
    {
        // "playing paused-playing time-after-seek stopped-playing volume pitch clip-samples".
        public static string Playback(AudioSource source, AudioClip clip)
        {
            StringBuilder text = new StringBuilder();
            source.Clip = clip;
            source.Looping = true;
            source.Volume = 0.5f;
            source.Pitch = 2.0f;
            source.Play();
            text.Append(source.IsPlaying);
            source.Pause();
            text.Append(" ").Append(source.IsPlaying);
            source.TimeSamples = 12000;
            text.Append(" ").Append(source.TimeSamples);
            source.Play();
            text.Append(" ").Append(source.IsPlaying);
            source.Volume = 7.0f;
            text.Append(" ").Append(source.Volume);
            text.Append(" ").Append(source.Pitch);
            text.Append(" ").Append(source.Clip.SampleCount);
            return text.ToString();
        }

        static int toneFrame;
        static string toneSeeks = "";

        // A clip of a 500 Hz sine the script makes, played looping by the source: "channels frequency
        // samples".
        public static string PlayScriptTone(AudioSource source, bool stream)
        {
            toneFrame = 0;
            toneSeeks = "";
            AudioClip clip = AudioClip.Create("script tone", 48000, 1, 48000, false, stream,
                samples =>
                {
                    for (int i = 0; i < samples.Length; ++i, ++toneFrame)
                        samples[i] = 0.5f * (float)System.Math.Sin(2.0 * System.Math.PI * 500.0 * toneFrame / 48000.0);
                },
                position =>
                {
                    toneSeeks += position + ";";
                    toneFrame = position;
                });
            source.Clip = clip;
            source.Looping = true;
            source.Play();
            return clip.Channels + " " + clip.Frequency + " " + clip.SampleCount;
        }

        public static string ScriptToneSeeks()
        {
            return toneSeeks;
        }

        public static void Stop(AudioSource source)
        {
            source.Stop();
        }

        public static string IsPlaying(AudioSource source)
        {
            return source.IsPlaying.ToString();
        }

        // A dead source raises the null-reference error.
        public static string DeadSource(AudioSource source)
        {
            try
            {
                source.Volume = 0.25f;
                return "no error";
            }
            catch (NullReferenceException)
            {
                return "null reference";
            }
        }

        // "block-length-low block-length-high zone-reflections-delay zone-reverb-delay room-level echo-delay
        // update-mode spread".
        public static string Settings(ReverbZone zone, EchoFilter echo, AudioSource source)
        {
            StringBuilder text = new StringBuilder();
            int length, count;
            AudioSettings.SetDspBufferSize(10, 4);
            AudioSettings.GetDspBufferSize(out length, out count);
            text.Append(length);
            AudioSettings.SetDspBufferSize(10000, 4);
            AudioSettings.GetDspBufferSize(out length, out count);
            text.Append(" ").Append(length);
            zone.ReflectionsDelay = 0.25f;
            text.Append(" ").Append(zone.ReflectionsDelay);
            zone.ReverbDelay = 0.05f;
            text.Append(" ").Append(zone.ReverbDelay);
            zone.RoomLevel = 500;
            text.Append(" ").Append(zone.RoomLevel);
            echo.Delay = 250.9f;
            text.Append(" ").Append(echo.Delay);
            source.UpdateMode = 7;
            text.Append(" ").Append(source.UpdateMode);
            source.SpeakerSpread = 90.0f;
            text.Append(" ").Append(Math.Round(source.SpeakerSpread, 3));
            return text.ToString();
        }

        // A clip the script makes: "frames channels" of what it holds afterwards.
        public static string CreateClip(int lengthSamples, int channels)
        {
            AudioClip clip = AudioClip.Create("made", lengthSamples, channels, 48000, false, true, samples => { });
            return clip.SampleCount + " " + clip.Channels;
        }

        // Writes the samples at offset 0 of the clip.
        public static void WriteSamples(AudioClip clip, float[] samples)
        {
            clip.SetData(samples, 0);
        }

        // A recording into a new clip: "null" when it was refused.
        public static string Record(int lengthSeconds, int frequency)
        {
            AudioClip clip = Recording.Start("", false, lengthSeconds, frequency);
            return clip == null ? "null" : clip.SampleCount.ToString();
        }

        // SetData's argument errors: "offset -1, offset at the end, empty array".
        public static string SetDataErrors(AudioClip clip)
        {
            StringBuilder text = new StringBuilder();
            int[] offsets = { -1, clip.SampleCount };
            foreach (int offset in offsets)
            {
                try
                {
                    clip.SetData(new float[4], offset);
                    text.Append("none ");
                }
                catch (ArgumentException)
                {
                    text.Append("argument ");
                }
            }
            try
            {
                clip.SetData(new float[0], 0);
                text.Append("none");
            }
            catch (ArgumentException)
            {
                text.Append("argument");
            }
            return text.ToString();
        }
    }

    // Writes one float property of any engine object by its name and reads it back (round-trip text).
    public static class FloatPropertyProbe
    {
        public static string Set(object target, string name, float value)
        {
            PropertyInfo property = target.GetType().GetProperty(name);
            if (property == null)
                return "no property " + name;
            property.SetValue(target, value, null);
            return ((float)property.GetValue(target, null)).ToString("R", CultureInfo.InvariantCulture);
        }
    }

    // An audio filter that takes its time over each block, so that the main thread can act while the mixing
    // thread is inside it.
    public class SlowFilter : ScriptComponent
    {
        static volatile int inside;

        void OnAudioSamples(float[] samples, int channels)
        {
            inside = 1;
            Thread.Sleep(20);
            inside = 0;
        }

        public static string Inside()
        {
            return inside.ToString();
        }
    }

    // An audio filter in a script: every block of samples that passes is scaled by a quarter.
    public class QuarterVolumeFilter : ScriptComponent
    {
        public static int Blocks;

        void OnAudioSamples(float[] samples, int channels)
        {
            for (int i = 0; i < samples.Length; ++i)
            {
                samples[i] *= 0.25f;
            }
            ++Blocks;
        }

        public static string BlockCount()
        {
            return Blocks.ToString();
        }
    }
}
