#pragma once
// The two modal query boxes built at run time: a text entry and a masked password entry.
//
// Both run on the GUI thread only. Each call builds a new TPassForm without owner and frees it
// before returning.

#include <QDialog>
#include <QString>

class QKeyEvent;
class QLineEdit;

// The form of both query boxes: an edit box over an OK button (mrOk) and a Cancel button
// (mrCancel), captioned from the message dialog's button table. Enter and Escape pressed anywhere
// in the form end it with result 1 and 2.
class TPassForm : public QDialog {
    Q_OBJECT
public:
    // A form of the given width (client pixels) and 100 pixels high, staying on top, with the
    // caption as its title. With masked the edit box shows "*" for every character. Object names:
    // "PassForm", its edit box "PassEdit", its buttons "OKButton" and "CancelButton".
    TPassForm(const QString& caption, int width, bool masked, int buttonWidth);

    QString EnteredText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool HandleKey(const QKeyEvent* event);
    void CentreOnMainWindow();

    QLineEdit* edit_ = nullptr;
};

// Asks for a text in a box of the given width. True, with the entered text, when OK was chosen;
// false, with text cleared, otherwise.
bool InputQueryDialog(const QString& caption, QString& text, int width);

// The same with a masked entry in a box 220 pixels wide.
bool PasswordQueryDialog(const QString& caption, QString& text);
