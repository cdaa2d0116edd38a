#pragma once
// The licence viewer and the Show License action. GUI thread.

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace qovrahub {

class TMainForm;

// Caption " License", 600 x 400, resizable; a read-only memo above an OK button.
class TLicenseForm : public QDialog {
    Q_OBJECT

public:
    explicit TLicenseForm(QWidget* parent = nullptr);

    QPlainTextEdit* LicenseMemo = nullptr;
    QPushButton* OKButton = nullptr;

    // OK button 4 pixels from the right and bottom edges; the memo fills the rest with 4-pixel
    // margins.
    void FormResize();

protected:
    void resizeEvent(class QResizeEvent* event) override;
};

// Show License: with a valid selected row whose licence number n is above 0, loads the program
// folder's "license_" n ".txt" into the licence form and shows it modally. Nothing happens without
// the file or without a licence form.
void LicenseButtonClick(TMainForm& main);

} // namespace qovrahub
