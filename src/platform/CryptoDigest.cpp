/*
 * Hashes a memory block with OpenSSL and hands back either the whole digest or zeros.
 * hashWithCryptoApi checks its arguments, builds a CryptoContext on its stack and passes it to
 * cryptoHash, which fetches the algorithm from that context and runs init, update and final. Every
 * failure comes back as false; only bad arguments are also reported.
 */
#include "platform/CryptoDigest.h"

#include "core/log/Log.h"

#include <cstring>
#include <openssl/evp.h>
#include <openssl/provider.h>

namespace vireo {

namespace {

constexpr char kCryptoProviderName[] = "default";
constexpr char kMd5AlgorithmName[] = "MD5";
constexpr char kSha1AlgorithmName[] = "SHA1";

// One acquired context: a library context of its own with the default provider loaded.
class CryptoContext {
public:
    CryptoContext() {
        m_library = OSSL_LIB_CTX_new();
        if (m_library != nullptr) {
            m_provider = OSSL_PROVIDER_load(m_library, kCryptoProviderName);
        }
    }
    ~CryptoContext() {
        // The provider was loaded into the library context, so it is unloaded while that context
        // still exists.
        if (m_provider != nullptr) {
            OSSL_PROVIDER_unload(m_provider);
        }
        if (m_library != nullptr) {
            OSSL_LIB_CTX_free(m_library);
        }
    }
    CryptoContext(const CryptoContext&) = delete;
    CryptoContext& operator=(const CryptoContext&) = delete;

    bool acquired() const { return m_provider != nullptr; }
    OSSL_LIB_CTX* library() const { return m_library; }

private:
    OSSL_LIB_CTX* m_library = nullptr;
    OSSL_PROVIDER* m_provider = nullptr;
};

bool cryptoHash(const CryptoContext& context, const char* algorithm, const void* data, size_t size,
                uint8_t* value, size_t valueBytes) {
    EVP_MD* digest = EVP_MD_fetch(context.library(), algorithm, nullptr);
    if (digest == nullptr) {
        return false;
    }
    EVP_MD_CTX* hash = EVP_MD_CTX_new();
    unsigned int written = 0;
    // Final writes before the length is compared, so value must already have room for the
    // algorithm's whole output.
    const bool hashed = hash != nullptr && EVP_DigestInit_ex(hash, digest, nullptr) == 1 &&
                        EVP_DigestUpdate(hash, data, size) == 1 &&
                        EVP_DigestFinal_ex(hash, value, &written) == 1 && written == valueBytes;
    // Also reached after a failure above: OpenSSL's free functions accept null, which hash may be.
    EVP_MD_CTX_free(hash);
    EVP_MD_free(digest);
    return hashed;
}

} // namespace

bool hashWithCryptoApi(bool useMd5, uint8_t* digest, const void* data, size_t size) {
    const size_t digestBytes = useMd5 ? kMd5DigestBytes : kSha1DigestBytes;
    if (digest == nullptr) {
        VIREO_REPORT_ERROR("A digest was asked for without a place to write it");
        return false;
    }
    std::memset(digest, 0, digestBytes);
    if (data == nullptr && size != 0) {
        VIREO_REPORT_ERROR("A digest was asked for of bytes that are not there");
        return false;
    }
    const CryptoContext context;
    if (!context.acquired()) {
        return false;
    }
    // Sized for the longer digest: SHA-1 fills all 20 bytes, MD5 the first 16. The caller's buffer
    // is written only after success.
    uint8_t value[kSha1DigestBytes];
    // Null data with size 0 is a valid empty message; it is given a real address, from which no
    // byte is read.
    static const uint8_t kNoBytes = 0;
    if (!cryptoHash(context, useMd5 ? kMd5AlgorithmName : kSha1AlgorithmName,
                    data != nullptr ? data : &kNoBytes, size, value, digestBytes)) {
        return false;
    }
    std::memcpy(digest, value, digestBytes);
    return true;
}

bool computeMd5(const void* data, size_t size, uint8_t digest[kMd5DigestBytes]) {
    return hashWithCryptoApi(true, digest, data, size);
}

} // namespace vireo
