/*
 * Shows a component's licence text in a resizable read-only dialog. The Show License action loads
 * the text from a numbered file in the program folder. FormResize lays out the memo and OK button
 * again after every resize.
 */
#include "installhub/licenseunit.h"

#include "installhub/mainunit.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>

namespace qovrahub {

TLicenseForm::TLicenseForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("LicenseForm"));
    setWindowTitle(QStringLiteral(" License"));
    resize(600, 400);

    LicenseMemo = new QPlainTextEdit(this);
    LicenseMemo->setObjectName(QStringLiteral("LicenseMemo"));
    LicenseMemo->setReadOnly(true);
    LicenseMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->resize(75, 25);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    // Run once here because both widgets now exist; later sizes arrive through resizeEvent.
    FormResize();
}

void TLicenseForm::FormResize() {
    const QSize client = size();
    // At the default 600x400, the button goes to (521,371) and the memo is 592 wide and 359 high
    // from (4,4).
    OKButton->move(client.width() - OKButton->width() - 4,
                   client.height() - OKButton->height() - 4);
    LicenseMemo->setGeometry(4, 4, client.width() - 8, client.height() - OKButton->height() - 16);
}

void TLicenseForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FormResize();
}

void LicenseButtonClick(TMainForm& main) {
    const TFilterRecord* record = main.RecordAt(main.SelectedRow());
    if (!record || record->license <= 0 || !main.LicenseForm) return;
    // Licence 3 reads ProgramFolder + "license_3.txt"; ProgramFolder already ends in a separator.
    QFile file(main.ProgramFolder + QStringLiteral("license_%1.txt").arg(record->license));
    if (!file.open(QIODevice::ReadOnly)) return;
    main.LicenseForm->LicenseMemo->setPlainText(QString::fromUtf8(file.readAll()));
    // Modal: returns once OK or Escape closes the dialog.
    main.LicenseForm->exec();
}

} // namespace qovrahub
