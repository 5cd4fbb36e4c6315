#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vev::crypto {

void EncodeRound(std::string& t, std::uint8_t k1, std::uint8_t k2, std::uint8_t k3,
                 std::uint8_t k4);
void DecodeRound(std::string& t, std::uint8_t k1, std::uint8_t k2, std::uint8_t k3,
                 std::uint8_t k4);
void EncodeWithKey(std::string& t, std::string_view key);
void DecodeWithKey(std::string& t, std::string_view key);
std::string ScrambleText(std::string_view text, std::string_view key, bool forward);

std::string EncryptToHex(std::string_view text, std::string_view key);
std::string DecryptFromHex(std::string_view hex, std::string_view key);

// The same, written into out (its storage is reused); out must not overlap the inputs.
void EncryptToHex(std::string_view text, std::string_view key, std::string& out);
void DecryptFromHex(std::string_view hex, std::string_view key, std::string& out);

// EncryptToHex(text, key) written to out (2 * text.size() bytes, not overlapping the inputs).
void EncryptToHex(std::string_view text, std::string_view key, char* out);

// DecryptFromHex(hex, key) handed to sink in order, in pieces of at most piece bytes (rounded
// to whole 4 KiB), so that a large text is never held whole; the pieces are wiped afterwards.
// Without a key, or with one of more than 32 bytes, the text comes in one piece.
void DecryptFromHexInPieces(std::string_view hex, std::string_view key, std::size_t piece,
                            const std::function<void(std::string_view)>& sink);

}  // namespace vev::crypto
