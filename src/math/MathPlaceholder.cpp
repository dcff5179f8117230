// Keeps the math library non-empty until its first sources land.
namespace vireo {
int mathLibraryAnchor() { return 0; }
} // namespace vireo
