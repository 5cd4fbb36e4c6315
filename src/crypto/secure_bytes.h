#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vev::crypto {

// Bytes that hold a key or a password: kept in memory the system is asked not to swap out,
// fenced by guard pages, and wiped when freed. Move-only.
class SecureBytes {
 public:
  SecureBytes() = default;
  explicit SecureBytes(std::size_t size);
  explicit SecureBytes(std::string_view bytes);
  SecureBytes(SecureBytes&& other) noexcept;
  SecureBytes& operator=(SecureBytes&& other) noexcept;
  SecureBytes(const SecureBytes&) = delete;
  SecureBytes& operator=(const SecureBytes&) = delete;
  ~SecureBytes();

  unsigned char* data() { return data_; }
  const unsigned char* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {reinterpret_cast<const char*>(data_), size_}; }

 private:
  void Free();

  unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
};

// Overwrites the bytes of s (also the spare capacity) before clearing it.
void Wipe(std::string& s);
// Overwrites size bytes at data.
void WipeBytes(void* data, std::size_t size);

}  // namespace vev::crypto
