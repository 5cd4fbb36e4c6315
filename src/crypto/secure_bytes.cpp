/*
 * Keeps secrets in libsodium's guarded heap and overwrites them when they are let go. The
 * constructor from bytes delegates to the one that allocates, and both moves take the pointer and
 * leave the source empty, so each buffer has one owner and is freed once.
 */
#include "crypto/secure_bytes.h"

#include <sodium.h>

#include <cassert>
#include <cstring>
#include <new>
#include <utility>

#include "crypto/sodium_box.h"

namespace vev::crypto {

SecureBytes::SecureBytes(std::size_t size) : size_(size) {
  EnsureSodium();
  // sodium_malloc gives guard pages and locked memory; it refuses size 0, so keep one byte.
  data_ = static_cast<unsigned char*>(sodium_malloc(size == 0 ? 1 : size));
  if (data_ == nullptr) throw std::bad_alloc();
}

SecureBytes::SecureBytes(std::string_view bytes) : SecureBytes(bytes.size()) {
  if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
}

SecureBytes::SecureBytes(SecureBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

SecureBytes& SecureBytes::operator=(SecureBytes&& other) noexcept {
  // Without this test a self-move would free the buffer and lose its bytes.
  if (this != &other) {
    Free();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

SecureBytes::~SecureBytes() {
  Free();
}

void SecureBytes::Free() {
  if (data_ != nullptr) sodium_free(data_);  // wipes before unmapping
  // Both fields are reset so that a second Free does nothing.
  data_ = nullptr;
  size_ = 0;
}

void WipeBytes(void* data, std::size_t size) {
  if (size > 0) sodium_memzero(data, size);
}

void Wipe(std::string& s) {
  if (s.capacity() > 0) sodium_memzero(s.data(), s.capacity());
  s.clear();
}

}  // namespace vev::crypto
