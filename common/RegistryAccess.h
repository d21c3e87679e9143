#pragma once
// The registry as the programs see it, over QSettings: the real registry on Windows,
// an INI file under the XDG config folder elsewhere. A key path
// "Software\<Org>\<App>[\Sub...]" maps to organisation, application and group.
#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

enum class TRegistryRoot { CurrentUser, LocalMachine };

namespace Registry {

// An open key. Null when the key could not be opened with full (read and write) access,
// which callers treat exactly like an absent key.
class Key {
public:
    // Opens `path` (with or without a leading backslash) under `root`; with create=false
    // an absent key is not opened.
    static std::unique_ptr<Key> open(TRegistryRoot root, const QString &path, bool create);
    static bool exists(TRegistryRoot root, const QString &path);

    bool hasValue(const QString &name) const;
    // Text value: nullopt when missing or of another type.
    std::optional<QString> readText(const QString &name) const;
    // 32-bit number: nullopt when missing or of another type. In an INI file, where
    // values carry no type, an integer text counts as a number.
    std::optional<qint32> readNumber(const QString &name) const;
    bool writeText(const QString &name, const QString &value);
    bool writeNumber(const QString &name, qint32 value);
    // Makes the key exist in the store even with no values.
    bool flush();

private:
    explicit Key(std::unique_ptr<QSettings> settings) : FSettings(std::move(settings)) {}
    std::unique_ptr<QSettings> FSettings;
};

// Parses "HKEY_CURRENT_USER\Software\..." (root text in any letter case) into root and
// key path; nullopt when the root text is neither of the two.
struct RootAndPath {
    TRegistryRoot root;
    QString path;
};
std::optional<RootAndPath> parseRootPath(const QString &text);

} // namespace Registry
