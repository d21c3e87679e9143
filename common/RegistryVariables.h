#pragma once
// Options kept in the registry, one value per option, under
// <root>\Software\<RegistryCompany>\<executable base name>.
#include "RegistryAccess.h"

#include <QString>

extern QString RegistryCompany;
extern TRegistryRoot RegistryRootKey;

namespace RegistryVariables {
// Unit start: company "Ostwyn" under the current user, except for the customer edition,
// an executable named "QUINTARO.EXE" in any letter case, which keeps its options under
// HKEY_LOCAL_MACHINE\Software\Orvanex. `executablePath` defaults to the running program.
void initialise(const QString &executablePath = QString());
bool isCustomerEdition(const QString &executableFileName);
// "\Software\<company>\<base name>", the base name taken from the running executable
// (or the one given to initialise).
QString settingsKeyPath();
} // namespace RegistryVariables

// True when the settings key exists under RegistryRootKey and holds a value of that name.
bool RegistryValueExists(const QString &name);

class TRegistryVariable {
public:
    explicit TRegistryVariable(const QString &name);
    virtual ~TRegistryVariable();
    TRegistryVariable(const TRegistryVariable &) = delete;
    TRegistryVariable &operator=(const TRegistryVariable &) = delete;
    virtual void Save() = 0;

protected:
    QString FName;
    QString FKey;
    TRegistryRoot FRootKey;
};

class TRegistryBoolean : public TRegistryVariable {
public:
    // Reads the stored value; on any failure FValue keeps the default.
    TRegistryBoolean(const QString &name, bool defaultValue);
    // Saves before it goes.
    ~TRegistryBoolean() override;
    // Writes FValue as a 32-bit number 1 or 0; failures are swallowed.
    void Save() override;

    bool FValue = false;
};
