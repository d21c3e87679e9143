/*
 * Maps registry-style paths onto QSettings: the registry itself on Windows, settings files
 * elsewhere. A path is split into organisation, application and group, the root picks the scope,
 * and open returns a key already inside its group, so value names are relative to it. Both write
 * methods end in flush, which reports the status of the settings; the read methods return nullopt
 * for a missing value or an unsuitable type.
 */
#include "RegistryAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <limits>

namespace Registry {
namespace {

struct Location {
    QString organisation, application, group;
};

// "Software\Org\App\A\B" gives organisation Org, application App and group "A/B", since QSettings
// separates groups with a slash. Empty parts are dropped, so doubled or trailing backslashes make
// no difference. A path that does not start with Software, or names nothing below it, gives
// nullopt.
std::optional<Location> locate(const QString &path) {
    QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (parts.size() < 2 || parts.front().compare(QLatin1String("Software"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    Location loc;
    loc.organisation = parts.at(1);
    if (parts.size() > 2)
        loc.application = parts.at(2);
    loc.group = parts.mid(3).join(QLatin1Char('/'));
    return loc;
}

QSettings::Scope scopeOf(TRegistryRoot root) {
    return root == TRegistryRoot::LocalMachine ? QSettings::SystemScope : QSettings::UserScope;
}

std::unique_ptr<QSettings> settingsFor(TRegistryRoot root, const Location &loc) {
    auto settings = std::make_unique<QSettings>(QSettings::NativeFormat, scopeOf(root), loc.organisation,
                                                loc.application);
    // One key, as the registry opens it: a user key must not show the machine's values (on
    // Windows QSettings reads HKEY_LOCAL_MACHINE behind HKEY_CURRENT_USER unless told not to).
    settings->setFallbacksEnabled(false);
    return settings;
}

// A group counts as present only when it or a group below it holds a value, because allKeys
// descends into subgroups. beginGroup and endGroup must stay paired: open enters the same group
// afterwards and would otherwise end up one level too deep.
bool keyPresent(QSettings &settings, const Location &loc) {
#ifndef Q_OS_WIN
    if (!QFileInfo::exists(settings.fileName()))
        return false;
#endif
    if (loc.group.isEmpty()) {
#ifdef Q_OS_WIN
        return !settings.allKeys().isEmpty();
#else
        // With no group, the file's existence is enough, even if it is empty; flush relies on
        // this.
        return true;
#endif
    }
    settings.beginGroup(loc.group);
    const bool present = !settings.allKeys().isEmpty();
    settings.endGroup();
    return present;
}

} // namespace

std::unique_ptr<Key> Key::open(TRegistryRoot root, const QString &path, bool create) {
    const auto loc = locate(path);
    if (!loc)
        return nullptr;
    auto settings = settingsFor(root, *loc);
    if (!create && !keyPresent(*settings, *loc))
        return nullptr;
    // Full access or nothing: a key we may not write behaves as absent.
    if (!settings->isWritable() || settings->status() != QSettings::NoError)
        return nullptr;
    if (!loc->group.isEmpty())
        settings->beginGroup(loc->group);
    return std::unique_ptr<Key>(new Key(std::move(settings)));
}

bool Key::exists(TRegistryRoot root, const QString &path) {
    const auto loc = locate(path);
    if (!loc)
        return false;
    auto settings = settingsFor(root, *loc);
    return keyPresent(*settings, *loc);
}

bool Key::hasValue(const QString &name) const {
    return FSettings->contains(name);
}

std::optional<QString> Key::readText(const QString &name) const {
    // A missing name yields an invalid variant, whose type is not QString, so it needs no separate
    // test.
    const QVariant v = FSettings->value(name);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

std::optional<qint32> Key::readNumber(const QString &name) const {
    const QVariant v = FSettings->value(name);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return static_cast<qint32>(v.toLongLong());
#ifndef Q_OS_WIN
    // Values loaded from an INI file come back as text, while one just written through this object
    // may still be an integer; both forms are therefore accepted.
    case QMetaType::QString: {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        // The range spans signed and unsigned 32-bit numbers. 4294967295 is accepted and becomes
        // -1, the same bits read as signed, while 4294967296 gives nullopt.
        if (ok && n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<quint32>::max())
            return static_cast<qint32>(n);
        return std::nullopt;
    }
#endif
    default:
        return std::nullopt;
    }
}

bool Key::writeText(const QString &name, const QString &value) {
    FSettings->setValue(name, value);
    return flush();
}

bool Key::writeNumber(const QString &name, qint32 value) {
    FSettings->setValue(name, value);
    return flush();
}

bool Key::flush() {
    FSettings->sync();
#ifndef Q_OS_WIN
    // An INI file appears only once it holds a value; an opened key must exist all the same.
    if (FSettings->status() == QSettings::NoError && !QFileInfo::exists(FSettings->fileName())) {
        QFile f(FSettings->fileName());
        // The folder has to exist first, since opening a file for writing does not create it.
        QFileInfo(f).dir().mkpath(QStringLiteral("."));
        f.open(QIODevice::WriteOnly);
    }
#endif
    return FSettings->status() == QSettings::NoError;
}

// Splits at the first backslash only: "HKEY_CURRENT_USER\Software\Org" gives CurrentUser and
// "Software\Org", ready for Key::open. A root name alone gives an empty path, which locate
// refuses. Root names match in any case but must be written in full.
std::optional<RootAndPath> parseRootPath(const QString &text) {
    const qsizetype slash = text.indexOf(QLatin1Char('\\'));
    const QString rootText = slash < 0 ? text : text.left(slash);
    const QString rest = slash < 0 ? QString() : text.mid(slash + 1);
    if (rootText.compare(QLatin1String("HKEY_CURRENT_USER"), Qt::CaseInsensitive) == 0)
        return RootAndPath{TRegistryRoot::CurrentUser, rest};
    if (rootText.compare(QLatin1String("HKEY_LOCAL_MACHINE"), Qt::CaseInsensitive) == 0)
        return RootAndPath{TRegistryRoot::LocalMachine, rest};
    return std::nullopt;
}

} // namespace Registry
