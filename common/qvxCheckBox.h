#pragma once
// A check box that remembers its state between runs in the registry, under NamedAs
// (or its object name when NamedAs is empty).
#include "RegistryVariables.h"

#include <QCheckBox>
#include <memory>

class TqvxCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TqvxCheckBox(QWidget *parent = nullptr);
    // Saves the current state.
    ~TqvxCheckBox() override;

    QString NamedAs() const { return FNamedAs; }
    void setNamedAs(const QString &name) { FNamedAs = name; }

    // The load-completion step: the window calls it once it has set the designed
    // properties (object name, NamedAs, checked) and before its creation handler runs.
    // Restores the stored state without running any click handler.
    void Loaded();

private:
    QString FNamedAs;
    std::unique_ptr<TRegistryBoolean> FRegistryBoolean;
};
