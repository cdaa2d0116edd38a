/*
 * Builds the options dialog by hand with fixed geometry: two check boxes, both checked at
 * construction, and an OK button. The widgets are public members, so whoever runs the dialog can
 * read the boxes once it closes.
 */
#include "installhub/optionsunit.h"

#include <QCheckBox>
#include <QPushButton>

namespace qovrahub {

TOptionsForm::TOptionsForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("OptionsForm"));
    setWindowTitle(QStringLiteral("Options"));
    setFixedSize(281, 90);

    SilentInstall = new QCheckBox(QStringLiteral("Silent Install / Uninstall (recommended)"), this);
    SilentInstall->setObjectName(QStringLiteral("SilentInstall"));
    SilentInstall->setGeometry(8, 8, 265, 17);
    SilentInstall->setChecked(true);

    AutoConfig = new QCheckBox(QStringLiteral("Automatic Configuration (recommended)"), this);
    AutoConfig->setObjectName(QStringLiteral("AutoConfig"));
    AutoConfig->setGeometry(8, 30, 265, 17);
    AutoConfig->setChecked(true);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(103, 58, 75, 25);
    // As the default button, OK is pressed by Enter, and its clicked signal accepts the dialog.
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace qovrahub
