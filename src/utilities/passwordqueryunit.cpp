/*
 * Builds the two query boxes at run time and runs them modally. RunQuery creates a TPassForm on
 * the stack, runs it with exec and copies out the edit text only when the result is mrOk, so the
 * form is destroyed before the call returns. The constructor places the widgets from the client
 * size it has just set, and routes key presses of the form and of each child to HandleKey, so
 * Enter and Escape end the form whichever control has focus.
 */
#include "utilities/passwordqueryunit.h"

#include "utilities/msgdlgunit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr int FormHeight = 100;
constexpr int ButtonHeight = 25;
constexpr int InputButtonWidth = 75;
constexpr int PasswordFormWidth = 220;

// On any result other than mrOk the text is cleared, so callers never see a half-typed entry after
// Cancel or Escape.
bool RunQuery(const QString& caption, QString& text, int width, bool masked, int buttonWidth) {
    TPassForm form(caption, width, masked, buttonWidth);
    const bool ok = form.exec() == mrOk;
    text = ok ? form.EnteredText() : QString();
    return ok;
}

} // namespace

TPassForm::TPassForm(const QString& caption, int width, bool masked, int buttonWidth)
    : QDialog(nullptr) {
    setObjectName(QStringLiteral("PassForm"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // The caption travels through the ANSI code page, which is UTF-8 here.
    setWindowTitle(QString::fromUtf8(caption.toUtf8()));
    // The size is set before width() and height() are read, so the layout below uses these values
    // even though the form is not yet shown.
    resize(width, FormHeight);
    const int clientWidth = this->width();
    const int clientHeight = this->height();

    auto* ok = new QPushButton(MsgDlgButtonCaption(2), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    // Buttons sit 4 pixels in from the bottom right; for the password box (220 wide, buttons 73
    // wide) OK lands at x 143, y 71.
    ok->setGeometry(clientWidth - buttonWidth - 4, clientHeight - ButtonHeight - 4, buttonWidth,
                    ButtonHeight);
    connect(ok, &QPushButton::clicked, this, [this] { done(mrOk); });

    auto* cancel = new QPushButton(MsgDlgButtonCaption(3), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->setGeometry(6, clientHeight - ButtonHeight - 6, buttonWidth, ButtonHeight);
    connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });

    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("PassEdit"));
    // The edit box fills the width less 6 pixels a side and the height above the buttons; 100 - 25
    // - 18 gives 57 pixels.
    edit_->setGeometry(6, 8, clientWidth - 12, clientHeight - ButtonHeight - 18);
    if (masked) {
        edit_->setEchoMode(QLineEdit::Password);
        // The style sheet fixes the mask character by its code, so the look does not depend on the
        // style's default.
        edit_->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    }
    // Keys reach the form before the focused control.
    for (QWidget* child :
         {static_cast<QWidget*>(edit_), static_cast<QWidget*>(ok), static_cast<QWidget*>(cancel)})
        child->installEventFilter(this);
    edit_->setFocus();
    CentreOnMainWindow();
}

QString TPassForm::EnteredText() const {
    return edit_->text();
}

void TPassForm::keyPressEvent(QKeyEvent* event) {
    if (!HandleKey(event)) QDialog::keyPressEvent(event);
}

bool TPassForm::eventFilter(QObject* watched, QEvent* event) {
    // Only handled keys are swallowed; all other events go on to the watched control.
    if (event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(event))) return true;
    return QDialog::eventFilter(watched, event);
}

bool TPassForm::HandleKey(const QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        done(mrOk);
        return true;
    case Qt::Key_Escape:
        done(mrCancel);
        return true;
    default:
        return false;
    }
}

void TPassForm::CentreOnMainWindow() {
    // The query boxes are asked for from the player's own windows; the active one stands for the
    // main window, the primary screen when none is active.
    QRect area;
    // The form itself may already be the active window, so it is excluded to avoid centring on its
    // own frame.
    if (const QWidget* main = QApplication::activeWindow(); main != nullptr && main != this)
        area = main->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen(); screen != nullptr)
        area = screen->availableGeometry();
    // With neither a window nor a screen the rectangle stays invalid and the position is left
    // alone; a 220×100 form over an area centred at (500,400) moves to (390,350).
    if (area.isValid()) move(area.center() - QPoint(width() / 2, height() / 2));
}

bool InputQueryDialog(const QString& caption, QString& text, int width) {
    return RunQuery(caption, text, width, false, InputButtonWidth);
}

bool PasswordQueryDialog(const QString& caption, QString& text) {
    return RunQuery(caption, text, PasswordFormWidth, true, PasswordFormWidth / 3);
}
