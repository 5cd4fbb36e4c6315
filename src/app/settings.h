#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace vev::app {

// The options the program keeps between starts, in an INI file. Reading never fails: a missing,
// unreadable or damaged file, a missing key or a value of the wrong kind or out of range gives
// the fallback the caller names, so a start with a bad file is a first start. Keys are
// "group/name" in lower_snake words ("window/geometry", "book/last"); each unit that keeps an
// option names its own keys.
class Settings {
 public:
  explicit Settings(const QString& file);

  [[nodiscard]] QString File() const { return store_->fileName(); }

  [[nodiscard]] bool Bool(const QString& key, bool fallback) const;
  // A whole number within [min, max]; anything else gives the fallback.
  [[nodiscard]] int Int(const QString& key, int fallback, int min, int max) const;
  [[nodiscard]] QString Text(const QString& key, const QString& fallback = {}) const;
  [[nodiscard]] QStringList TextList(const QString& key) const;
  [[nodiscard]] QByteArray Bytes(const QString& key) const;

  void Set(const QString& key, const QVariant& value);
  void Remove(const QString& key);
  // Back to defaults: forgets every option.
  void Clear();
  // Writes pending changes to the file now (otherwise this happens soon after and at exit).
  void Sync();

 private:
  [[nodiscard]] QVariant Raw(const QString& key) const;

  std::unique_ptr<QSettings> store_;
};

// $XDG_CONFIG_HOME/veltrax/veltrax.conf, by default ~/.config/veltrax/veltrax.conf.
[[nodiscard]] QString DefaultSettingsFile();

// The program's settings. The program's entry points them at DefaultSettingsFile() with
// UseSettingsFile; until then they live in a scratch file of this process, so a test starts from
// defaults and leaves the user's file alone.
[[nodiscard]] Settings& AppSettings();
void UseSettingsFile(const QString& file);

}  // namespace vev::app
