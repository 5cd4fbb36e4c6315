// Keys and deciphered texts are wiped before their memory goes back: every block freed while a
// test watches is searched for a secret it must no longer hold.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "book_fixture.h"
#include "crypto/fast_hash.h"
#include "engine/book_search.h"
#include "text/find_pattern.h"

namespace {

std::atomic<bool> watching{false};
char secret[64];
std::size_t secret_size = 0;
std::atomic<int> found{0};

[[maybe_unused]] void Inspect(void* p) {
  if (p == nullptr || !watching.load(std::memory_order_relaxed)) return;
  const std::size_t n = ::malloc_usable_size(p);
  if (::memmem(p, n, secret, secret_size) != nullptr) found.fetch_add(1);
}

}  // namespace

// AddressSanitizer owns the allocator itself and checks that what one new allocated the matching
// delete frees; there these tests are skipped and the plain build runs them.
#ifndef __SANITIZE_ADDRESS__
void* operator new(std::size_t size) {
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return ::operator new(size);
}
void operator delete(void* p) noexcept {
  Inspect(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  Inspect(p);
  std::free(p);
}
void operator delete[](void* p) noexcept {
  Inspect(p);
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  Inspect(p);
  std::free(p);
}
#endif

namespace vev::engine::testing {
namespace {

// Counts the freed blocks that still hold bytes while run runs.
int FreedHolding(std::string_view bytes, const std::function<void()>& run) {
  std::memcpy(secret, bytes.data(), bytes.size());
  secret_size = bytes.size();
  found = 0;
  watching = true;
  run();
  watching = false;
  return found.load();
}

class SecretMemory : public EngineTest {
 protected:
  void SetUp() override {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer replaces the allocator these tests watch";
#endif
  }
};

TEST_F(SecretMemory, TheClassicKeyIsWipedWhenReplaced) {
  const std::string key = crypto::DeriveBookKey("the first password");
  EXPECT_EQ(FreedHolding(key,
                         [this] {
                           session.books.SetPassword("the first password");
                           session.books.SetPassword("the second password");
                         }),
            0);
}

TEST_F(SecretMemory, ASearchOfTheWholeBookWipesItsCopiesOfTitlesAndTexts) {
  const std::string title = "a title long enough for the heap";
  const std::string body = "a record text long enough for the heap";
  OpenBook({{title, body}, {"B", "two"}});
  for (const std::string& text : {title, body}) {
    BookSnapshot snapshot = session.records.SearchSnapshot();
    EXPECT_EQ(
        FreedHolding(
            text, [&] { (void)SearchBook(std::move(snapshot), text::FindPattern("zzz", {}), {}); }),
        0)
        << text;
  }
}

}  // namespace
}  // namespace vev::engine::testing
