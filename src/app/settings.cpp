/*
 * Stores options through QSettings and gives the rest of the program one shared Settings object.
 * The typed readers take their values from Raw and then judge them, so a bad value costs only its
 * own option. The shared object is made by whichever comes first, AppSettings or UseSettingsFile.
 * A later UseSettingsFile replaces it, so a reference taken from AppSettings must not be kept
 * across that call.
 */
#include "app/settings.h"

#include <QStandardPaths>
#include <QTemporaryDir>

namespace vev::app {
namespace {

struct SettingsHolder {
  QTemporaryDir scratch;  // declared first, so it outlives the settings that may write into it
  std::unique_ptr<Settings> settings;
};

// The static is built on the first call, so the scratch folder exists only once settings have been
// asked for or pointed at a file.
SettingsHolder& Holder() {
  static SettingsHolder holder;
  return holder;
}

}  // namespace

Settings::Settings(const QString& file)
    : store_(std::make_unique<QSettings>(file, QSettings::IniFormat)) {
  // A file the reader cannot make sense of is a first start; its next write replaces it.
  if (store_->status() == QSettings::FormatError) store_->clear();
}

QVariant Settings::Raw(const QString& key) const {
  return store_->value(key);
}

// Compared as text because an INI file gives its values back as strings. Only the exact words
// count: "1" or "True" gives the fallback.
bool Settings::Bool(const QString& key, bool fallback) const {
  const QString value = Raw(key).toString();
  if (value == QLatin1String("true")) return true;
  if (value == QLatin1String("false")) return false;
  return fallback;
}

int Settings::Int(const QString& key, int fallback, int min, int max) const {
  bool ok = false;
  const int value = Raw(key).toString().toInt(&ok);
  // Out of range is not clamped: with max 10, a stored "12" gives the fallback, not 10.
  return ok && value >= min && value <= max ? value : fallback;
}

QString Settings::Text(const QString& key, const QString& fallback) const {
  const QVariant value = Raw(key);
  // A missing key reads as an invalid variant; a stored empty string is valid and is returned as
  // it is.
  return value.isValid() && value.canConvert<QString>() ? value.toString() : fallback;
}

QStringList Settings::TextList(const QString& key) const {
  return Raw(key).toStringList();
}

QByteArray Settings::Bytes(const QString& key) const {
  return Raw(key).toByteArray();
}

void Settings::Set(const QString& key, const QVariant& value) {
  store_->setValue(key, value);
}

void Settings::Remove(const QString& key) {
  store_->remove(key);
}

void Settings::Clear() {
  store_->clear();
}

void Settings::Sync() {
  store_->sync();
}

QString DefaultSettingsFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/veltrax/veltrax.conf");
}

Settings& AppSettings() {
  SettingsHolder& holder = Holder();
  if (!holder.settings) {
    holder.settings =
        std::make_unique<Settings>(holder.scratch.filePath(QStringLiteral("veltrax.conf")));
  }
  return *holder.settings;
}

void UseSettingsFile(const QString& file) {
  Holder().settings = std::make_unique<Settings>(file);
}

}  // namespace vev::app
