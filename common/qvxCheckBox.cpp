#include "qvxCheckBox.h"

#include <QSignalBlocker>

TqvxCheckBox::TqvxCheckBox(QWidget *parent) : QCheckBox(parent) {}

TqvxCheckBox::~TqvxCheckBox() {
    if (FRegistryBoolean) {
        FRegistryBoolean->FValue = isChecked();
        FRegistryBoolean.reset(); // writes it
    }
}

void TqvxCheckBox::Loaded() {
    if (FRegistryBoolean)
        return;
    if (FNamedAs.isEmpty())
        FNamedAs = objectName();
    FRegistryBoolean = std::make_unique<TRegistryBoolean>(FNamedAs, isChecked());
    // Restoring the stored state is no click: no handler may run for it.
    const QSignalBlocker blocker(this);
    setChecked(FRegistryBoolean->FValue);
}
