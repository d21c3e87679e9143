/*
 * Decides where a program's options are stored and keeps each one in step with the registry. The
 * executable's name selects company and root, and both feed the key path. An option copies path
 * and root when constructed, loads its value then, and writes it back on destruction, so
 * initialise must run before any option is created.
 */
#include "RegistryVariables.h"

#include <QCoreApplication>
#include <QFileInfo>

QString RegistryCompany = QStringLiteral("Ostwyn");
TRegistryRoot RegistryRootKey = TRegistryRoot::CurrentUser;

namespace RegistryVariables {
namespace {
QString &executablePathOverride() {
    static QString path;
    return path;
}
QString executablePath() {
    return executablePathOverride().isEmpty() ? QCoreApplication::applicationFilePath()
                                              : executablePathOverride();
}
} // namespace

bool isCustomerEdition(const QString &executableFileName) {
    QString upper = executableFileName;
    for (QChar &c : upper)
        if (c.unicode() < 128)
            c = c.toUpper();
    return upper == QLatin1String("QUINTARO.EXE");
}

void initialise(const QString &path) {
    // Stored first, because executablePath() below reads it; an empty path falls back to the
    // running program.
    executablePathOverride() = path;
    RegistryCompany = QStringLiteral("Ostwyn");
    RegistryRootKey = TRegistryRoot::CurrentUser;
    if (isCustomerEdition(QFileInfo(executablePath()).fileName())) {
        RegistryCompany = QStringLiteral("Orvanex");
        RegistryRootKey = TRegistryRoot::LocalMachine;
    }
}

// For "Quintaro.exe" after initialise this gives "\Software\Orvanex\Quintaro".
QString settingsKeyPath() {
    // completeBaseName: without folder and without the last extension only.
    return QStringLiteral("\\Software\\") + RegistryCompany + QLatin1Char('\\') +
           QFileInfo(executablePath()).completeBaseName();
}
} // namespace RegistryVariables

bool RegistryValueExists(const QString &name) {
    const auto key = Registry::Key::open(RegistryRootKey, RegistryVariables::settingsKeyPath(), false);
    return key && key->hasValue(name);
}

TRegistryVariable::TRegistryVariable(const QString &name)
    : FName(name), FKey(RegistryVariables::settingsKeyPath()), FRootKey(RegistryRootKey) {}

TRegistryVariable::~TRegistryVariable() = default;

TRegistryBoolean::TRegistryBoolean(const QString &name, bool defaultValue)
    : TRegistryVariable(name), FValue(defaultValue) {
    // Opened without creating, so reading leaves no new key behind. A stored 2 loads as true and
    // is saved back as 1.
    if (const auto key = Registry::Key::open(FRootKey, FKey, false))
        if (const auto number = key->readNumber(FName))
            FValue = *number != 0;
}

TRegistryBoolean::~TRegistryBoolean() {
    Save();
}

void TRegistryBoolean::Save() {
    if (auto key = Registry::Key::open(FRootKey, FKey, true))
        key->writeNumber(FName, FValue ? 1 : 0);
}
