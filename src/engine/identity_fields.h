#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/book_cipher.h"
#include "engine/record_identity.h"

// A record's identity and a book's remembered deletions as they stand in header lines: enciphered
// (classic) or sealed (strong) under the book's key, for no place, so that a moved record keeps
// its identity as it is.
namespace vev::engine {

std::string SealedIdentity(const BookCipher& cipher, const RecordIdentity& identity);
// The identity in a record's header line; nothing when it has none or it does not open (a line
// written before identities existed).
std::optional<RecordIdentity> IdentityInHeader(const BookCipher& cipher, std::string_view header);
void PutIdentity(std::string& header, const BookCipher& cipher, const RecordIdentity& identity);

// The deletions the book header remembers (none when it has no such field or it does not open).
std::vector<DeletedRecordEntry> DeletionsInHeader(const BookCipher& cipher,
                                                  std::string_view book_header);
// Writes deletions (pruned at now) into the book header; an empty list leaves no field behind
// when there was none.
void PutDeletions(std::string& book_header, const BookCipher& cipher,
                  std::vector<DeletedRecordEntry> deletions, std::int64_t now);

// The arrangement the book header names (none: never moved), and writing it.
OrderStamp OrderInHeader(const BookCipher& cipher, std::string_view book_header);
void PutOrder(std::string& book_header, const BookCipher& cipher, const OrderStamp& order);

// The identity, deletion and order fields of a header line opened with from and sealed with to.
void ResealIdentityFields(std::string& header, const BookCipher& from, const BookCipher& to);

}  // namespace vev::engine
