using System;
using VireoEngine;

namespace VireoEngineTests
{
    // The math operations from a script.
    public static class MathBindingProbe
    {
        static string N(float value)
        {
            return value.ToString("0.####", System.Globalization.CultureInfo.InvariantCulture);
        }

        static string Q(Quaternion q)
        {
            return N(q.X) + "," + N(q.Y) + "," + N(q.Z) + "," + N(q.W);
        }

        static string V(Vector3 v)
        {
            return N(v.X) + "," + N(v.Y) + "," + N(v.Z);
        }

        static Vector3 Vec(float x, float y, float z)
        {
            return new Vector3 { X = x, Y = y, Z = z };
        }

        public static uint ClosestPowerOfTwo(uint value)
        {
            return VectorMath.ClosestPowerOfTwo(value);
        }

        public static bool IsPowerOfTwo(uint value)
        {
            return VectorMath.IsPowerOfTwo(value);
        }

        public static float Noise(float x, float y)
        {
            return VectorMath.Noise(x, y);
        }

        // Rotations: slerp clamped and not at t = 1.5, the inverse, from-to, angle and axis both ways,
        // degrees, a look rotation of a zero and of a plain forward vector, Euler angles, the lerp.
        public static string Rotations()
        {
            Quaternion a = new Quaternion { X = 0, Y = 0, Z = 0, W = 1 };
            Vector3 up = Vec(0, 1, 0);
            Quaternion b;
            VectorMath.AngleAxisRadians(ref up, 1.0f, out b);
            Quaternion clamped, unclamped, inverse, fromTo, degrees, lookZero, look, lerp, zeroAxis;
            VectorMath.SlerpRotation(ref a, ref b, 1.5f, out clamped);
            VectorMath.SlerpRotationUnclamped(ref a, ref b, 1.5f, out unclamped);
            VectorMath.InverseRotation(ref b, out inverse);
            Vector3 x = Vec(2, 0, 0), z = Vec(0, 0, 3), zero = Vec(0, 0, 0);
            VectorMath.FromToRotation(ref x, ref z, out fromTo);
            VectorMath.AngleAxis(90.0f, ref up, out degrees);
            VectorMath.LookRotation(ref zero, ref up, out lookZero);
            Vector3 right = Vec(1, 0, 0);
            VectorMath.LookRotation(ref right, ref up, out look);
            VectorMath.LerpRotation(ref a, ref b, 2.0f, out lerp);
            VectorMath.AxisAngleRadians(ref zero, 1.0f, out zeroAxis);
            Vector3 axis, noAxis;
            float angle, noAngle;
            VectorMath.ToAngleAxisRaw(ref b, out axis, out angle);
            VectorMath.ToAngleAxis(ref a, out noAxis, out noAngle);
            Quaternion scaled = new Quaternion { X = 0, Y = 0, Z = 0, W = 2 };
            Vector3 euler;
            VectorMath.ToEuler(ref scaled, out euler);
            return Q(clamped) + " " + Q(unclamped) + " " + Q(inverse) + " " + Q(fromTo) + " " + Q(degrees) + " " +
                   Q(lookZero) + " " + Q(look) + " " + Q(lerp) + " " + Q(zeroAxis) + " " + V(axis) + ":" + N(angle) +
                   " " + V(noAxis) + ":" + N(noAngle) + " " + V(euler);
        }

        // Matrices: a singular one inverted (zeros, false), an invertible one, a transpose, the identity
        // test, a translation and the two projections' telling elements.
        public static string Matrices()
        {
            Matrix4x4 singular = new Matrix4x4 { M00 = 1, M01 = 2, M10 = 2, M11 = 4, M22 = 1, M33 = 1 };
            Matrix4x4 inverted, tried;
            VectorMath.Inverse(ref singular, out inverted);
            bool ok = VectorMath.TryInvert(ref singular, out tried);
            Matrix4x4 scale = new Matrix4x4 { M00 = 2, M11 = 4, M22 = 8, M33 = 1, M03 = 6 };
            Matrix4x4 scaleInverse, transposed;
            bool scaleOk = VectorMath.TryInvert(ref scale, out scaleInverse);
            VectorMath.Transpose(ref scale, out transposed);
            Vector3 position = Vec(1, 2, 3), unit = Vec(1, 1, 1);
            Quaternion identity = new Quaternion { W = 1 };
            Matrix4x4 trs, ortho, perspective;
            VectorMath.TranslationRotationScale(ref position, ref identity, ref unit, out trs);
            VectorMath.Orthographic(-1, 1, -1, 1, 0, 2, out ortho);
            VectorMath.Perspective(90, 1, 1, 3, out perspective);
            return N(inverted.M00 + inverted.M11 + inverted.M22 + inverted.M33) + " " + ok + " " +
                   N(tried.M00 + tried.M33) + " " + scaleOk + " " + N(scaleInverse.M00) + "," + N(scaleInverse.M03) +
                   " " + N(transposed.M30) + " " + VectorMath.IsIdentity(trs) + " " + VectorMath.IsIdentity(identityMatrix) +
                   " " + N(trs.M03) + "," + N(trs.M13) + "," + N(trs.M23) + " " + N(ortho.M22) + " " +
                   N(perspective.M11) + "," + N(perspective.M32);
        }

        static Matrix4x4 identityMatrix
        {
            get { return new Matrix4x4 { M00 = 1, M11 = 1, M22 = 1, M33 = 1 }; }
        }

        // Vectors and boxes: slerp at t = 2 (clamped), the bases, a bounded turn, box tests, a ray hit
        // and a miss, the colour channels and the empty array.
        public static string VectorsAndBoxes()
        {
            Vector3 a = Vec(1, 0, 0), b = Vec(0, 2, 0);
            Vector3 slerp, turned;
            VectorMath.Slerp(ref a, ref b, 2.0f, out slerp);
            Vector3 n = Vec(0, 3, 0), t = Vec(1, 1, 0), bn = Vec(1, 1, 1);
            VectorMath.OrthoNormalize3(ref n, ref t, ref bn);
            VectorMath.RotateTowards(ref a, ref b, 0.0f, 0.5f, out turned);
            Bounds box = new Bounds { Center = Vec(0, 0, 0), Extents = Vec(1, 1, 1) };
            Vector3 corner = Vec(1, 1, 1), outside = Vec(3, 0, 0);
            Ray hit = new Ray { Origin = Vec(-5, 0, 0), Direction = Vec(1, 0, 0) };
            Ray miss = new Ray { Origin = Vec(-5, 3, 0), Direction = Vec(1, 0, 0) };
            float hitDistance, missDistance;
            bool hits = VectorMath.RayHitsBox(ref hit, ref box, out hitDistance);
            bool misses = VectorMath.RayHitsBox(ref miss, ref box, out missDistance);
            return V(slerp) + " " + V(n) + " " + V(t) + " " + V(bn) + " " + V(turned) + " " +
                   VectorMath.BoxContains(ref box, ref corner) + VectorMath.BoxContains(ref box, ref outside) + " " +
                   N(VectorMath.BoxSqrDistance(ref box, ref outside)) + " " + hits + ":" + N(hitDistance) + " " + misses +
                   " " + N(VectorMath.GammaToLinear(0.5f)) + "," + N(VectorMath.LinearToGamma(0.5f)) + " " +
                   VectorMath.NewVectorArray().Length;
        }
    }
}
