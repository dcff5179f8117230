// Keeps the serialization library non-empty until its first sources land.
namespace vireo {
int serializeLibraryAnchor() { return 0; }
} // namespace vireo
