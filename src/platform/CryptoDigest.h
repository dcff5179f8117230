#pragma once
// Raw MD5 and SHA-1 digests of a memory block through the system's crypto library (OpenSSL's libcrypto):
// each call acquires a crypto context of its own with the default provider, hashes, and releases it, so
// the digest keeps no state between calls.

#include <cstddef>
#include <cstdint>

namespace vireo {

inline constexpr size_t kMd5DigestBytes = 16;
inline constexpr size_t kSha1DigestBytes = 20;

// MD5 (16 bytes) when useMd5, else SHA-1 (20 bytes), written raw into digest after that many bytes were
// zeroed. False, the digest zeroed, when the context, the hash or its value cannot be had, or when data is
// null with a size (reported).
bool hashWithCryptoApi(bool useMd5, uint8_t* digest, const void* data, size_t size);
// hashWithCryptoApi(true, ...).
bool computeMd5(const void* data, size_t size, uint8_t digest[kMd5DigestBytes]);

} // namespace vireo
