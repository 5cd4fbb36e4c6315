#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/sodium_box.h"
#include "engine/book.h"
#include "engine/book_cipher.h"
#include "engine/result.h"

namespace vev::engine {

// The book folder: the books in it (their names as listed, GBK), the one chosen in the list, and
// making and deleting books there. It shows and asks nothing; every outcome is returned.
class BookShelf {
 public:
  // app_folder: the program's folder with a trailing '/'.
  explicit BookShelf(std::string app_folder = ProgramFolder());

  // Folder of the running program, ending in '/'.
  static std::string ProgramFolder();
  const std::string& AppFolder() const { return app_folder_; }

  // The folder becomes the shelf's (AppFolder when empty; a '/' is added when missing) and its
  // books are listed, the one whose file name is preferred_file (such as "notes.vev") chosen, or
  // else the first not named as a conflict copy. False when the folder holds no book.
  bool Use(std::string folder, std::string_view preferred_file = {});
  // The folder of the file at path becomes the shelf's, the file chosen when it is listed. False
  // (nothing changes) when path is no regular file.
  bool UseFolderOf(const std::string& path);
  // Lists the *.vev files of folder (sorted by name); nothing chosen.
  void Scan(const std::string& folder);

  const std::string& Folder() const { return folder_; }
  // The list's entries (GBK) and which is chosen (-1 for none).
  const std::vector<std::string>& Names() const { return names_; }
  int ChosenRow() const { return chosen_row_; }
  // The user's pick in the list (opens nothing); -1 or a row out of range chooses none.
  void Choose(int row);
  // Lists the folder again and chooses the file at path, found by its exact file name (books
  // whose names differ only in letter case are different files here) or else by its name
  // without letter case.
  void ChooseAfterScan(const std::string& path);
  // Lists the folder again for books other programs added, removed or renamed, and chooses the
  // book at keep_path when its file is listed under exactly that name, none otherwise (the
  // chosen book's file went, or keep_path lies in another folder). Whether the list or the
  // choice changed.
  bool Relist(std::string_view keep_path);
  // Folder + the chosen entry's file name (Folder + ".vev" when none is chosen).
  std::string ChosenPath() const;

  // New books are strong (or classic, the default), with these Argon2id cost limits (tests
  // choose small ones).
  void SetNewBooksStrong(bool strong) { new_books_strong_ = strong; }
  bool NewBooksStrong() const { return new_books_strong_; }
  void SetKdfLimits(crypto::KdfLimits limits) { kdf_limits_ = limits; }
  crypto::KdfLimits KdfLimits() const { return kdf_limits_; }
  // Writes a new, empty book (one header line, the key of password) at path; refuses an existing
  // file (kExists). Opens nothing.
  [[nodiscard]] Result CreateBookFile(const std::string& path, std::string_view password) const;
  // Creates Folder + name + ".vev" (name trimmed, GBK) with the key of password, lists the folder
  // again and chooses it: kBadName for an empty or unusable name, kExists, kWriteFailed.
  [[nodiscard]] Result Create(std::string_view name, std::string_view password);
  // Create in steps, so that the key derivation and the writing (WriteNewBook) can run on a
  // worker: the job for name (kBadName or kExists refuse it), then the folder listed again with
  // the new book chosen.
  [[nodiscard]] Result BeginCreate(std::string_view name, std::string_view password,
                                   NewBookJob& job) const;
  void FinishCreate(const NewBookJob& job) { ChooseAfterScan(job.path); }
  // Deletes the chosen book's file and lists the folder again: the path deleted, or nothing when
  // it could not be deleted.
  std::optional<std::string> DeleteChosen();

 private:
  std::string PathOfRow(int row) const;

  std::string app_folder_;
  std::string folder_;
  std::vector<std::string> names_;  // GBK, as shown
  std::vector<std::string> files_;  // the file names they stand for
  int chosen_row_ = -1;
  bool new_books_strong_ = false;
  crypto::KdfLimits kdf_limits_ = DefaultKdfLimits();
};

}  // namespace vev::engine
