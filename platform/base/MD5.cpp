/*
 * Computes an MD5 digest through OpenSSL's EVP interface. Bytes go into the context until finalize
 * stores the hex text; a non-empty digest then marks the object as finished, and later update and
 * finalize calls do nothing.
 */
#include "platform/base/MD5.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace Ks {

struct MD5::State {
    EVP_MD_CTX* context = nullptr;
    std::string digest;
};

MD5::MD5() : state_(std::make_unique<State>())
{
    state_->context = EVP_MD_CTX_new();
    if (state_->context == nullptr || EVP_DigestInit_ex(state_->context, EVP_md5(), nullptr) != 1) {
        // The destructor does not run when this constructor throws, so the context is freed here;
        // EVP_MD_CTX_free accepts null.
        EVP_MD_CTX_free(state_->context);
        throw std::runtime_error("MD5: digest initialisation failed");
    }
}

MD5::MD5(const std::string& bytes) : MD5()
{
    update(bytes);
    finalize();
}

MD5::~MD5() { EVP_MD_CTX_free(state_->context); }

void MD5::update(const void* data, std::size_t size)
{
    if (state_->digest.empty() && size > 0) {
        EVP_DigestUpdate(state_->context, data, size);
    }
}

void MD5::finalize()
{
    if (!state_->digest.empty()) {
        return;
    }
    unsigned char raw[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(state_->context, raw, &length);
    static const char* const hex = "0123456789abcdef";
    for (unsigned int i = 0; i < length; ++i) {
        // High nibble first: the byte 0x3a becomes "3a".
        state_->digest += hex[raw[i] >> 4];
        state_->digest += hex[raw[i] & 0x0f];
    }
}

std::string MD5::hexdigest() const { return state_->digest; }

} // namespace Ks
