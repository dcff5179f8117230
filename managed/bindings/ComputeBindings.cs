using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VireoEngine
{
    // A device buffer of fixed-size elements that compute programs read and write. Types 2 and 4 carry a
    // counter the device keeps, which CopyCount copies into another buffer. Release gives the device buffer
    // back; after it every call but Release raises the null-reference error.
    public sealed class GpuElementBuffer
    {
        // The native buffer; only native code reads it.
        internal IntPtr nativeBuffer;

        public GpuElementBuffer(int count, int stride) : this(count, stride, 0)
        {
        }

        public GpuElementBuffer(int count, int stride, int type)
        {
            InitBuffer(count, stride, type);
        }

        public void Release()
        {
            DestroyBuffer();
            nativeBuffer = IntPtr.Zero;
        }

        public extern int Stride
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Uploads whole elements from the array, at most the whole buffer.
        public void SetData(Array data)
        {
            SetDataNative(data, ElementSizeOf(data));
        }

        // Reads whole elements back into the array, at most the whole buffer.
        public void GetData(Array data)
        {
            GetDataNative(data, ElementSizeOf(data));
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CopyCount(GpuElementBuffer source, GpuElementBuffer destination, int destinationOffset);

        static int ElementSizeOf(Array data)
        {
            return data != null ? Marshal.SizeOf(data.GetType().GetElementType()) : 0;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void InitBuffer(int count, int stride, int type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void DestroyBuffer();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetDataNative(Array data, int elementSize);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetDataNative(Array data, int elementSize);
    }

    // An asset of compute kernels: look a kernel up by name, set its constants, textures and buffers by
    // name and dispatch it with three group counts. Unknown names and kernel -1 change nothing.
    public sealed class ComputeProgram : Object
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int FindKernel(string name);

        public void SetFloat(string name, float value)
        {
            SetFourBytes(name, BitConverter.ToInt32(BitConverter.GetBytes(value), 0));
        }

        public void SetInt(string name, int value)
        {
            SetFourBytes(name, value);
        }

        public void SetVector(string name, Vector4 value)
        {
            SetVectorByRef(name, ref value);
        }

        public void SetFloats(string name, params float[] values)
        {
            SetFourByteArray(name, values);
        }

        public void SetInts(string name, params int[] values)
        {
            SetFourByteArray(name, values);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetTexture(int kernel, string name, Object texture);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetBuffer(int kernel, string name, GpuElementBuffer buffer);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Dispatch(int kernel, int groupsX, int groupsY, int groupsZ);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetFourBytes(string name, int bits);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetVectorByRef(string name, ref Vector4 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetFourByteArray(string name, Array values);
    }

    // The runtime options the build wrote into the start-up data.
    public static class RuntimeOptions
    {
        // The third stored switch.
        public static extern bool Switch3 { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    public static partial class Application
    {
        // Shows the log file in the desktop's viewer.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void OpenLogFile();
    }
}
