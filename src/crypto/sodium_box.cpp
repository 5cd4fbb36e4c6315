/*
 * Derives keys from passwords, seals and opens byte strings with them, and computes digests, all
 * through libsodium. Sealing writes nonce, ciphertext and tag in one run, and opening splits the
 * same layout again. The library must be initialised first: random bytes, Digest and the making of
 * a sized SecureBytes see to that, while sealing and opening rely on the key they receive having
 * been made that way. A refused derivation gives nullopt and a failed opening gives false.
 */
#include "crypto/sodium_box.h"

#include <sodium.h>

#include <cassert>
#include <cstdlib>

namespace vev::crypto {
namespace {

const unsigned char* Bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Digest keeps the libsodium state in a raw array of 384 bytes, and a larger state would overrun
// it.
static_assert(sizeof(crypto_generichash_state) <= 384);
// The extra byte holds the terminating zero, which the derivation does not read. Another context
// would give other subkeys for the same master and id.
constexpr char kSubKeyContext[crypto_kdf_CONTEXTBYTES + 1] = "VEVBOOK1";
constexpr std::uint64_t kMaxOps = 32;
constexpr std::uint64_t kMaxMem = std::uint64_t{1} << 30;

}  // namespace

void EnsureSodium() {
  // The static runs sodium_init once even when threads race here. It returns 1 when the library is
  // already initialised, so only negative values are failures.
  static const bool ready = sodium_init() >= 0;
  if (!ready) std::abort();
}

std::string RandomBytes(std::size_t size) {
  EnsureSodium();
  std::string out(size, '\0');
  randombytes_buf(out.data(), size);
  return out;
}

bool IsSaneKdfLimits(KdfLimits limits) {
  // The bounds are inclusive. The upper one for memory, 1 GiB, fits a 32-bit size_t, so the cast
  // in DeriveKeyArgon2id loses nothing.
  return limits.ops >= crypto_pwhash_argon2id_OPSLIMIT_MIN && limits.ops <= kMaxOps &&
         limits.mem >= crypto_pwhash_argon2id_MEMLIMIT_MIN && limits.mem <= kMaxMem;
}

std::optional<SecureBytes> DeriveKeyArgon2id(std::string_view password, std::string_view salt,
                                             KdfLimits limits) {
  assert(salt.size() == crypto_pwhash_SALTBYTES);
  if (!IsSaneKdfLimits(limits)) return std::nullopt;
  SecureBytes key(kKeySize);
  if (crypto_pwhash(key.data(), key.size(), password.data(), password.size(), Bytes(salt),
                    limits.ops, static_cast<std::size_t>(limits.mem),
                    crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return std::nullopt;
  }
  return key;
}

SecureBytes SubKey(const SecureBytes& master, std::uint64_t id) {
  assert(master.size() == crypto_kdf_KEYBYTES);
  SecureBytes key(kKeySize);
  crypto_kdf_derive_from_key(key.data(), key.size(), id, kSubKeyContext, master.data());
  return key;
}

void SealXChaCha(std::string_view plain, std::string_view associated, const SecureBytes& key,
                 char* out) {
  assert(key.size() == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
  constexpr std::size_t kNonce = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
  auto* nonce = reinterpret_cast<unsigned char*>(out);
  // A fresh nonce for each call: repeating one under the same key would repeat the keystream.
  randombytes_buf(nonce, kNonce);
  unsigned long long written = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + kNonce, &written, Bytes(plain), plain.size(),
                                             Bytes(associated), associated.size(), nullptr, nonce,
                                             key.data());
  // The count covers ciphertext and tag but not the nonce: 5 plain bytes give 21 here and 45 in
  // out.
  assert(written == plain.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES);
}

void SealXChaCha(std::string_view plain, std::string_view associated, const SecureBytes& key,
                 std::string& out) {
  out.resize(kSealOverhead + plain.size());
  SealXChaCha(plain, associated, key, out.data());
}

bool OpenXChaCha(std::string_view sealed, std::string_view associated, const SecureBytes& key,
                 std::string& out) {
  assert(key.size() == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
  constexpr std::size_t kNonce = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
  out.clear();
  // Exactly 40 bytes is still valid and opens to an empty text; anything shorter would make the
  // subtraction below wrap around.
  if (sealed.size() < kSealOverhead) return false;
  out.resize(sealed.size() - kSealOverhead);
  unsigned long long written = 0;
  const unsigned char* nonce = Bytes(sealed);
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(
          reinterpret_cast<unsigned char*>(out.data()), &written, nullptr, nonce + kNonce,
          sealed.size() - kNonce, Bytes(associated), associated.size(), nonce, key.data()) != 0) {
    out.clear();
    return false;
  }
  out.resize(written);
  return true;
}

bool OpenXChaChaInPlace(const unsigned char* nonce, char* text, std::size_t size,
                        const unsigned char* tag, std::string_view associated,
                        const SecureBytes& key) {
  static_assert(kNonceSize == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES &&
                kTagSize == crypto_aead_xchacha20poly1305_ietf_ABYTES);
  assert(key.size() == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
  auto* bytes = reinterpret_cast<unsigned char*>(text);
  // Input and output are the same buffer, which libsodium allows; it checks the tag before it
  // deciphers.
  return crypto_aead_xchacha20poly1305_ietf_decrypt_detached(bytes, nullptr, bytes, size, tag,
                                                             Bytes(associated), associated.size(),
                                                             nonce, key.data()) == 0;
}

std::string Blake2b(std::string_view data, std::size_t size, std::string_view key) {
  std::string out(size, '\0');
  crypto_generichash(reinterpret_cast<unsigned char*>(out.data()), size, Bytes(data), data.size(),
                     key.empty() ? nullptr : Bytes(key), key.size());
  return out;
}

bool EqualInConstantTime(std::string_view a, std::string_view b) {
  // Different lengths are answered at once, so only the contents are compared in constant time.
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

Digest::Digest() {
  EnsureSodium();
  // No key, and a digest length of 32 that must match the size Final asks for.
  crypto_generichash_init(reinterpret_cast<crypto_generichash_state*>(state_), nullptr, 0, 32);
}

void Digest::Update(std::string_view data) {
  crypto_generichash_update(reinterpret_cast<crypto_generichash_state*>(state_), Bytes(data),
                            data.size());
}

std::string Digest::Final() {
  std::string out(32, '\0');
  // This closes the state, so a further digest needs a new Digest.
  crypto_generichash_final(reinterpret_cast<crypto_generichash_state*>(state_),
                           reinterpret_cast<unsigned char*>(out.data()), out.size());
  return out;
}

}  // namespace vev::crypto
