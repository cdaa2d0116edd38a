#pragma once
// The install centre's options form: two switches, both on whenever the program starts and
// stored nowhere. GUI thread.

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace qovrahub {

class TOptionsForm : public QDialog {
    Q_OBJECT

public:
    explicit TOptionsForm(QWidget* parent = nullptr);

    QCheckBox* SilentInstall = nullptr; // "Silent Install / Uninstall (recommended)"
    QCheckBox* AutoConfig = nullptr;    // "Automatic Configuration (recommended)"
    QPushButton* OKButton = nullptr;
};

} // namespace qovrahub
