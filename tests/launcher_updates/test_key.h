// An Ed25519 key made for one test through OpenSSL: its public half as the release
// manifest names it, and signatures of feeds.
#pragma once
#include <openssl/evp.h>

#include <string>

#include "launcher/update/release_feed.h"

using vantorque::launcher::ReleaseKey;

// Owns one OpenSSL key pair. Copying is deleted because two copies would free the same key in
// their destructors.
struct TestKey {
    TestKey(const TestKey&) = delete;
    TestKey& operator=(const TestKey&) = delete;
    EVP_PKEY* pkey = nullptr;
    TestKey() {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(context);
        // Allocates the key into pkey, which is null until then. The context is needed only for
        // this step and is freed next.
        EVP_PKEY_keygen(context, &pkey);
        EVP_PKEY_CTX_free(context);
    }
    ~TestKey() { EVP_PKEY_free(pkey); }
    ReleaseKey public_key() const {
        ReleaseKey key{};
        // Passes the room available in and receives the number of bytes written.
        size_t length = key.size();
        EVP_PKEY_get_raw_public_key(pkey, key.data(), &length);
        return key;
    }
    // Writes two lowercase digits for each byte, high half first: 0xAF gives 10 and 15, hence
    // "af". The 32 bytes become 64 characters.
    std::string manifest_hex() const {
        static const char* digits = "0123456789abcdef";
        std::string hex;
        for (uint8_t byte : public_key()) {
            hex += digits[byte >> 4];
            hex += digits[byte & 15];
        }
        return hex;
    }
    std::string sign(const std::string& text) const {
        // An Ed25519 signature is always 64 bytes long.
        std::string signature(64, '\0');
        size_t length = signature.size();
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        // The digest stays null because Ed25519 hashes internally; it also needs the one-shot call
        // below instead of separate update and final calls.
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, pkey);
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(text.data()), text.size());
        EVP_MD_CTX_free(context);
        return signature;
    }
};

