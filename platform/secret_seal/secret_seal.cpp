#include "platform/secret_seal/secret_seal.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

namespace fs = std::filesystem;

namespace vantorque::platform {

namespace {

constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;

// Wiped when it goes out of scope.
struct Key {
    std::array<uint8_t, kKeySize> bytes{};
    ~Key() { wipe_secret(bytes.data(), bytes.size()); }
};

// The folder is ours, a real folder and closed to others.
bool folder_is_private(const fs::path& folder) {
    struct stat info;
    if (lstat(folder.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

bool make_folder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder.parent_path(), error);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return folder_is_private(folder);
}

bool read_key(const fs::path& path, Key& key) {
    const int handle = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0) return false;
    struct stat info;
    bool good = fstat(handle, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
                (info.st_mode & 077) == 0 && info.st_size == off_t(kKeySize) &&
                read(handle, key.bytes.data(), kKeySize) == ssize_t(kKeySize);
    close(handle);
    return good;
}

// A new key goes to a name of this process first and is linked in, so that two programs
// making it at once agree on the first one in place.
bool make_key(const fs::path& path) {
    Key key;
    if (RAND_bytes(key.bytes.data(), int(kKeySize)) != 1) return false;
    fs::path temp = path;
    temp += "." + std::to_string(getpid());
    unlink(temp.c_str());
    const int handle = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (handle < 0) return false;
    bool good = write(handle, key.bytes.data(), kKeySize) == ssize_t(kKeySize) && fsync(handle) == 0;
    good = close(handle) == 0 && good;
    good = good && (link(temp.c_str(), path.c_str()) == 0 || errno == EEXIST);
    unlink(temp.c_str());
    return good;
}

bool load_key(Key& key) {
    const fs::path path = seal_key_path();
    if (path.empty() || !make_folder(path.parent_path())) return false;
    if (read_key(path, key)) return true;
    struct stat info;
    if (lstat(path.c_str(), &info) == 0) return false;  // there but refused
    return make_key(path) && read_key(path, key);
}

// One AES-256-GCM pass; `tag` is written when sealing and checked when opening.
bool gcm(bool sealing, const Key& key, const uint8_t* nonce, std::string_view purpose, const uint8_t* in,
         size_t size, uint8_t* out, uint8_t* tag) {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    if (!context) return false;
    int length = 0;
    bool good = EVP_CipherInit_ex(context, EVP_aes_256_gcm(), nullptr, key.bytes.data(), nonce, sealing ? 1 : 0) == 1 &&
                EVP_CipherUpdate(context, nullptr, &length, reinterpret_cast<const uint8_t*>(purpose.data()),
                                 int(purpose.size())) == 1 &&
                (size == 0 || EVP_CipherUpdate(context, out, &length, in, int(size)) == 1);
    if (good && !sealing) good = EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, int(kTagSize), tag) == 1;
    good = good && EVP_CipherFinal_ex(context, out + (size ? length : 0), &length) == 1;
    if (good && sealing) good = EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, int(kTagSize), tag) == 1;
    EVP_CIPHER_CTX_free(context);
    return good;
}

}  // namespace

fs::path seal_key_path() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    fs::path base;
    if (config && config[0] == '/') {
        base = config;
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        base = fs::path(home) / ".config";
    } else {
        return {};
    }
    return base / "vantorque" / "seal.key";
}

std::optional<std::vector<uint8_t>> seal_secret(std::span<const uint8_t> plain, std::string_view purpose) {
    Key key;
    if (plain.size() > (1u << 20) || !load_key(key)) return std::nullopt;
    std::vector<uint8_t> sealed(kNonceSize + plain.size() + kTagSize);
    if (RAND_bytes(sealed.data(), int(kNonceSize)) != 1) return std::nullopt;
    uint8_t* body = sealed.data() + kNonceSize;
    if (!gcm(true, key, sealed.data(), purpose, plain.data(), plain.size(), body, body + plain.size()))
        return std::nullopt;
    return sealed;
}

std::optional<std::vector<uint8_t>> unseal_secret(std::span<const uint8_t> sealed, std::string_view purpose) {
    Key key;
    if (sealed.size() < kNonceSize + kTagSize || sealed.size() > (1u << 21) || !load_key(key)) return std::nullopt;
    const size_t size = sealed.size() - kNonceSize - kTagSize;
    std::vector<uint8_t> plain(size);
    std::array<uint8_t, kTagSize> tag;
    std::copy(sealed.end() - kTagSize, sealed.end(), tag.begin());
    if (!gcm(false, key, sealed.data(), purpose, sealed.data() + kNonceSize, size, plain.data(), tag.data())) {
        wipe_secret(plain);
        return std::nullopt;
    }
    return plain;
}

void wipe_secret(void* data, size_t size) {
    if (size) OPENSSL_cleanse(data, size);
}
void wipe_secret(std::string& text) {
    wipe_secret(text.data(), text.size());
    text.clear();
}
void wipe_secret(std::vector<uint8_t>& bytes) {
    wipe_secret(bytes.data(), bytes.size());
    bytes.clear();
}

}  // namespace vantorque::platform
