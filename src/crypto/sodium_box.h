#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "crypto/secure_bytes.h"

// A thin wrapper of the vetted primitives of libsodium that strong books are built from.
namespace vev::crypto {

// Initialises libsodium once; aborts when it cannot (no source of randomness).
void EnsureSodium();

std::string RandomBytes(std::size_t size);

// Argon2id cost limits: passes over memory, and memory in bytes.
struct KdfLimits {
  std::uint64_t ops = 0;
  std::uint64_t mem = 0;
};
inline constexpr std::size_t kSaltSize = 16;
inline constexpr std::size_t kKeySize = 32;

// Limits that are accepted from a book: beyond them opening would take minutes or all memory.
bool IsSaneKdfLimits(KdfLimits limits);

// A 32-byte key from the password by Argon2id; nothing when the limits cannot be met (memory).
[[nodiscard]] std::optional<SecureBytes> DeriveKeyArgon2id(std::string_view password,
                                                           std::string_view salt, KdfLimits limits);

// Subkey number id of master, for one purpose each.
SecureBytes SubKey(const SecureBytes& master, std::uint64_t id);

// XChaCha20-Poly1305 (IETF): nonce (24 random bytes) followed by ciphertext and 16-byte tag.
inline constexpr std::size_t kNonceSize = 24;
inline constexpr std::size_t kTagSize = 16;
inline constexpr std::size_t kSealOverhead = kNonceSize + kTagSize;
void SealXChaCha(std::string_view plain, std::string_view associated, const SecureBytes& key,
                 std::string& out);
// The same written to out (kSealOverhead + plain.size() bytes, not overlapping plain).
void SealXChaCha(std::string_view plain, std::string_view associated, const SecureBytes& key,
                 char* out);
// False when the tag does not verify (wrong key, changed bytes or associated data).
[[nodiscard]] bool OpenXChaCha(std::string_view sealed, std::string_view associated,
                               const SecureBytes& key, std::string& out);

// The same, in place: text holds size bytes of ciphertext and receives the plain text; nonce
// and tag are the sealed value's first 24 and last 16 bytes. On failure text is zeroed.
[[nodiscard]] bool OpenXChaChaInPlace(const unsigned char* nonce, char* text, std::size_t size,
                                      const unsigned char* tag, std::string_view associated,
                                      const SecureBytes& key);

// BLAKE2b digest of size bytes (16..64), keyed when key is not empty.
std::string Blake2b(std::string_view data, std::size_t size, std::string_view key = {});

// Comparison in time independent of where the two differ.
bool EqualInConstantTime(std::string_view a, std::string_view b);

// Incremental BLAKE2b-256.
class Digest {
 public:
  Digest();
  void Update(std::string_view data);
  std::string Final();

 private:
  alignas(64) unsigned char state_[384];
};

}  // namespace vev::crypto
