using System;
using System.Text;
using VireoEngine;

namespace VireoEngineTests
{
    // Uses element buffers and compute programs from a script.
    public static class ComputeBindingProbes
    {
        static string Join(int[] values)
        {
            StringBuilder text = new StringBuilder();
            for (int i = 0; i < values.Length; ++i)
            {
                text.Append(i == 0 ? "" : ",").Append(values[i]);
            }
            return text.ToString();
        }

        static string Raises(Action action)
        {
            try
            {
                action();
                return "none";
            }
            catch (NullReferenceException)
            {
                return "null";
            }
        }

        // A buffer of four ints filled, read back, over-filled (only four go), a partial float read, then
        // released: its calls raise afterwards, a second release does nothing.
        public static string Buffers()
        {
            GpuElementBuffer buffer = new GpuElementBuffer(4, 4, 2);
            GpuElementBuffer target = new GpuElementBuffer(4, 4);
            buffer.SetData(new int[] { 1, 2, 3, 4 });
            int[] back = new int[4];
            buffer.GetData(back);
            string first = Join(back);
            buffer.SetData(new int[] { 5, 6, 7, 8, 9, 10 });
            buffer.GetData(back);
            string second = Join(back);
            GpuElementBuffer.CopyCount(buffer, target, 4);
            GpuElementBuffer.CopyCount(target, buffer, 4);
            GpuElementBuffer.CopyCount(null, target, 0);
            int stride = buffer.Stride;
            buffer.Release();
            string afterRelease = Raises(() => { int s = buffer.Stride; }) + " " +
                                  Raises(() => buffer.SetData(back)) + " " + Raises(() => buffer.Release());
            target.Release();
            return first + " " + second + " " + stride + " " + afterRelease;
        }

        // Kernel look-up, constants of every form, a buffer and a dispatch; then the refused calls.
        public static string Program(ComputeProgram program)
        {
            int kernel = program.FindKernel("Blur");
            string found = kernel + " " + program.FindKernel("Sharpen") + " " + program.FindKernel(null);
            program.SetFloat("scale", 2.5f);
            Vector4 tint;
            tint.X = 1; tint.Y = 2; tint.Z = 3; tint.W = 4;
            program.SetVector("tint", tint);
            program.SetInts("count", 7);
            program.SetFloats("absent", 1, 2);
            GpuElementBuffer weights = new GpuElementBuffer(8, 4);
            program.SetBuffer(kernel, "weights", weights);
            program.Dispatch(kernel, 2, 1, 1);
            program.Dispatch(-1, 1, 1, 1);
            GpuElementBuffer released = new GpuElementBuffer(1, 4);
            released.Release();
            string refused = Raises(() => program.SetBuffer(kernel, "weights", released)) + " " +
                             Raises(() => program.SetBuffer(kernel, "weights", null)) + " " +
                             Raises(() => program.SetTexture(kernel, "source", null));
            weights.Release();
            return found + " " + refused;
        }

        // Every program call on a destroyed program raises.
        public static string DeadProgram(ComputeProgram program)
        {
            return Raises(() => program.FindKernel("Blur")) + " " + Raises(() => program.SetFloat("scale", 1)) +
                   " " + Raises(() => program.Dispatch(0, 1, 1, 1));
        }
    }
}
