/*
 * Builds and runs the modal message box at run time. BuildMessageForm measures the message font to
 * derive margins, spacing and button sizes, lays out the icon, the message label and one button
 * per set bit, then chooses the default and cancel buttons. AddMessageFormCheckBox may then add a
 * check box to the finished form. Every Show function goes through MakeRequest and RunMessageForm,
 * which either passes the request to the installed answerer or builds, places and runs a form and
 * reads the check box back. ButtonWidths and Answerer are process-wide state shared by all calls
 * on the GUI thread.
 */
#include "utilities/msgdlgunit.h"

#include "utilities/transunit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

// One row per button, indexed by bit number; BuildMessageForm names each button from it and wires
// a click to done(result).
struct ButtonRow {
    const char* name; // component name
    int result;       // modal result; mrNone keeps the box open
};

// Bit n of a button set is row n.
constexpr std::array<ButtonRow, MsgDlgButtonCount> ButtonRows{{
    {"Yes", mrYes},
    {"No", mrNo},
    {"OK", mrOk},
    {"Cancel", mrCancel},
    {"Abort", mrAbort},
    {"Retry", mrRetry},
    {"Ignore", mrIgnore},
    {"All", mrAll},
    {"NoToAll", mrNoToAll},
    {"YesToAll", mrYesToAll},
    {"Help", mrNone},
}};
// Bits of the buttons that the default and cancel rules name.
constexpr int YesBit = 0;
constexpr int NoBit = 1;
constexpr int OkBit = 2;
constexpr int CancelBit = 3;
constexpr int RetryBit = 5;

// Caption width + 8 of each button, measured the first time the button is needed and kept for the
// life of the process (GUI thread only).
std::array<int, MsgDlgButtonCount> ButtonWidths{};

// Installed by tests; used in place of showing a box (GUI thread only).
MessageDialogAnswerer Answerer;

// Pixel gap between the check box and the form's leading and bottom edges, also added to the
// caption width when testing for overlap with the buttons.
constexpr int CheckBoxInset = 8;

// number × numerator / denominator, rounded half away from zero; -1 for a zero denominator.
int MulDiv(int number, int numerator, int denominator) {
    // The -1 would only arise from a zero average character size.
    if (denominator == 0) return -1;
    // Widened to 64 bits so the product cannot overflow int before dividing.
    const long long product = static_cast<long long>(number) * numerator;
    const long long divisor = std::llabs(denominator);
    // Rounds by adding half the divisor, e.g. MulDiv(10, 7, 4): (70 + 2) / 4 = 18, so 17.5 becomes
    // 18.
    const long long quotient = (std::llabs(product) + divisor / 2) / divisor;
    // The sign is applied after rounding the magnitude, so -17.5 becomes -18, not -17.
    return static_cast<int>((product < 0) != (denominator < 0) ? -quotient : quotient);
}

// The average width of the letters "A".."Z", "a".."z" of a font and the height of that run.
QSize AverageCharSize(const QFontMetrics& metrics) {
    QString letters;
    for (char c = 'A'; c <= 'Z'; ++c) letters += QLatin1Char(c);
    for (char c = 'a'; c <= 'z'; ++c) letters += QLatin1Char(c);
    // Integer division truncates; a 52-letter run 364 px wide gives an average width of 7.
    return QSize(metrics.horizontalAdvance(letters) / 52, metrics.height());
}

QRect PrimaryScreenRect() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->geometry();
    // Fallback size used when no primary screen exists, so centring and wrapping still get a
    // width.
    return QRect(0, 0, 1024, 768);
}

// mtConfirmation and any other kind fall to the question icon, though HasIcon keeps mtCustom
// without one.
QStyle::StandardPixmap KindIcon(TMsgDlgType kind) {
    switch (kind) {
    case mtWarning:
        return QStyle::SP_MessageBoxWarning;
    case mtError:
        return QStyle::SP_MessageBoxCritical;
    case mtInformation:
        return QStyle::SP_MessageBoxInformation;
    default:
        return QStyle::SP_MessageBoxQuestion;
    }
}

bool HasIcon(TMsgDlgType kind) {
    return kind == mtWarning || kind == mtError || kind == mtInformation || kind == mtConfirmation;
}

int RunMessageForm(MessageDialogRequest& request) {
    if (Answerer) {
        // Copied before the call so an answerer that installs another answerer does not destroy
        // the function while it runs.
        const MessageDialogAnswerer answer = Answerer;
        return answer(request);
    }
    const std::unique_ptr<TMessageFormW> form =
        BuildMessageForm(request.text, request.kind, request.buttons);
    form->HelpContext = request.helpContext;
    form->HelpFile = request.helpFile;
    // Added after BuildMessageForm so the check box is placed against the form's final size and
    // buttons.
    if (request.hasCheckBox) AddMessageFormCheckBox(*form, request.checkCaption, request.checked);
    // Each axis is independent: left 100 with top -1 moves only horizontally and keeps the centred
    // vertical position.
    if (request.left >= 0 || request.top >= 0)
        form->move(request.left >= 0 ? request.left : form->x(),
                   request.top >= 0 ? request.top : form->y());
    const int result = form->exec();
    // Read back whatever the result; ShowMessageFormWithCheckAt decides whether the caller sees
    // it.
    if (form->CheckBox()) request.checked = form->CheckBox()->isChecked();
    return result;
}

} // namespace

QString MsgDlgKindCaption(int kind) {
    return MsgDlgCaptions.value(kind);
}

QString MsgDlgButtonCaption(int button) {
    return MsgDlgButtonCaptions.value(button);
}

// --- TMessageFormW ---

TMessageFormW::TMessageFormW() : QDialog(nullptr) {}

QString TMessageFormW::MessageFormText() const {
    const QString lineEnd = QStringLiteral("\r\n");
    const QString separator = QString(27, QLatin1Char('-')) + lineEnd;
    QString captions;
    for (const QPushButton* button : buttons)
        captions += button->text().remove(QLatin1Char('&')) + QStringLiteral("   ");
    return separator + windowTitle() + lineEnd + separator + messageLabel->text() + lineEnd +
           separator + captions + lineEnd + separator;
}

// QDialog routes the close box here; without this override exec would return QDialog::Rejected,
// which is 0 and equal to mrNone.
void TMessageFormW::reject() {
    done(mrCancel);
}

void TMessageFormW::keyPressEvent(QKeyEvent* event) {
    // An exact modifier match, so Ctrl+Shift+C falls through to QDialog.
    if (event->key() == Qt::Key_C && event->modifiers() == Qt::ControlModifier) {
        QApplication::beep();
        QGuiApplication::clipboard()->setText(MessageFormText());
        event->accept();
        return;
    }
    // Caught before QDialog::keyPressEvent, which would otherwise call reject and end the box with
    // mrCancel even when no cancel button exists.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Without a cancel button Escape does nothing; the close box still ends the box.
        if (cancelButton) cancelButton->click();
        event->accept();
        return;
    }
    // Other keys, such as Enter on the default button, keep QDialog's handling.
    QDialog::keyPressEvent(event);
}

// --- Building ---

std::unique_ptr<TMessageFormW> BuildMessageForm(const QString& text, TMsgDlgType kind,
                                                TMsgDlgButtons buttons) {
    std::unique_ptr<TMessageFormW> form(new TMessageFormW());
    TMessageFormW& f = *form;
    // The font Qt reports for QMessageBox, so the box matches the platform's message boxes.
    f.setFont(QApplication::font("QMessageBox"));

    const QFontMetrics metrics(f.font());
    const QSize average = AverageCharSize(metrics);
    // Widths are in quarters of the average character width and heights in eighths of its height;
    // with a 7×16 average, margins are 14 and 16, spacings 18 and 20, button height 28 and button
    // spacing 7.
    const int horzMargin = MulDiv(8, average.width(), 4);
    const int vertMargin = MulDiv(8, average.height(), 8);
    const int horzSpacing = MulDiv(10, average.width(), 4);
    const int vertSpacing = MulDiv(10, average.height(), 8);
    const int buttonHeight = MulDiv(14, average.height(), 8);
    const int buttonSpacing = MulDiv(4, average.width(), 4);

    // Minimum button width; with a 7 px average, 50 × 7 / 4 = 87.5 rounds to 88, raised below by
    // any wider shown caption.
    int buttonWidth = MulDiv(50, average.width(), 4);
    int buttonCount = 0;
    for (int b = 0; b < MsgDlgButtonCount; ++b) {
        if (!(buttons & (1u << b))) continue;
        ++buttonCount;
        int& cached = ButtonWidths[static_cast<std::size_t>(b)];
        // Zero marks a caption not yet measured; TextShowMnemonic keeps an "&" marker out of the
        // width.
        if (cached == 0)
            cached = metrics
                         .boundingRect(QRect(), Qt::TextSingleLine | Qt::TextShowMnemonic,
                                       MsgDlgButtonCaption(b))
                         .width() +
                     8;
        buttonWidth = std::max(buttonWidth, cached);
    }

    const QRect screen = PrimaryScreenRect();
    // Wraps at half the screen width; the rectangle's height grows to fit the wrapped lines.
    const QRect textRect = metrics.boundingRect(QRect(0, 0, screen.width() / 2, 0),
                                                Qt::TextWordWrap | Qt::TextExpandTabs, text);
    const int textWidth = textRect.width();
    const int textHeight = textRect.height();

    const bool icon = HasIcon(kind);
    // 32 is the icon's pixel size, used for both width and height.
    const int iconTextWidth = icon ? textWidth + horzSpacing + 32 : textWidth;
    const int iconTextHeight = icon ? std::max(textHeight, 32) : textHeight;

    // Example: three buttons 88 wide with spacing 7 give 3 × 88 + 2 × 7 = 278.
    const int groupWidth =
        buttonCount > 0 ? buttonCount * buttonWidth + (buttonCount - 1) * buttonSpacing : 0;
    const int clientWidth = std::max(iconTextWidth, groupWidth) + 2 * horzMargin;
    const int clientHeight = iconTextHeight + buttonHeight + vertSpacing + 2 * vertMargin;
    f.setFixedSize(clientWidth, clientHeight);
    // Centres the client rectangle on the primary screen.
    f.move(screen.x() + screen.width() / 2 - clientWidth / 2,
           screen.y() + screen.height() / 2 - clientHeight / 2);

    // mtCustom and any value above it take the application's display name as caption.
    f.setWindowTitle(kind < mtCustom ? MsgDlgKindCaption(kind)
                                     : QGuiApplication::applicationDisplayName());
    const bool rightToLeft = f.isRightToLeft();
    if (icon) {
        auto* image = new QLabel(&f);
        image->setObjectName(QStringLiteral("Image"));
        image->setPixmap(f.style()->standardIcon(KindIcon(kind), nullptr, &f).pixmap(32, 32));
        // Mirrored with the text, so that right-to-left text does not run over the icon.
        image->setGeometry(rightToLeft ? clientWidth - horzMargin - 32 : horzMargin, vertMargin, 32,
                           32);
    }

    auto* message = new QLabel(&f);
    message->setObjectName(QStringLiteral("Message"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    message->setText(text);
    // With an icon, 14 + 18 + 32 = 64 in the example; without one, the text starts at the margin;
    // right-to-left mirrors it to clientWidth - 64 - textWidth.
    int messageLeft = iconTextWidth + horzMargin - textWidth;
    if (rightToLeft) messageLeft = clientWidth - messageLeft - textWidth;
    message->setGeometry(messageLeft, vertMargin, textWidth, textHeight);
    f.messageLabel = message;

    const int buttonTop = iconTextHeight + vertMargin + vertSpacing;
    // Centres the button group; with no buttons groupWidth is 0 and x is unused.
    int x = (clientWidth - groupWidth) / 2;
    std::array<QPushButton*, MsgDlgButtonCount> made{};
    for (int b = 0; b < MsgDlgButtonCount; ++b) {
        if (!(buttons & (1u << b))) continue;
        const ButtonRow& row = ButtonRows[static_cast<std::size_t>(b)];
        auto* button = new QPushButton(MsgDlgButtonCaption(b), &f);
        button->setObjectName(QString::fromLatin1(row.name));
        // Lets the focused button take Enter, not only the default one.
        button->setAutoDefault(true);
        button->setGeometry(x, buttonTop, buttonWidth, buttonHeight);
        x += buttonWidth + buttonSpacing;
        if (row.result != mrNone) {
            const int result = row.result;
            // The form is both capture and context, so the connection ends with the form that owns
            // the button.
            QObject::connect(button, &QPushButton::clicked, &f, [&f, result] { f.done(result); });
        }
        // The Help button stays without an action: there is no help system to call.
        made[static_cast<std::size_t>(b)] = button;
        // Kept in bit order for MessageFormText and the check box overlap test.
        f.buttons.append(button);
    }

    // Returns the first button made in the given bit order, or null when none of them is in the
    // set.
    auto pick = [&made](std::initializer_list<int> order) -> QPushButton* {
        for (int b : order)
            if (QPushButton* button = made[static_cast<std::size_t>(b)]) return button;
        return nullptr;
    };
    // OK, else Yes, else Retry; a set such as Abort | Ignore gets no default button.
    if (QPushButton* defaultButton = pick({OkBit, YesBit, RetryBit})) {
        defaultButton->setDefault(true);
        defaultButton->setFocus();
    }
    // Cancel, else No, else OK; null leaves Escape doing nothing.
    f.cancelButton = pick({CancelBit, NoBit, OkBit});
    return form;
}

void AddMessageFormCheckBox(TMessageFormW& form, const QString& caption, bool checked) {
    auto* box = new QCheckBox(caption, &form);
    box->setObjectName(QStringLiteral("CheckBox"));
    box->setChecked(checked);
    const int boxHeight = box->sizeHint().height();
    int clientHeight = form.height();

    // The box lies on the button row. When its caption would run under the buttons it could be
    // neither seen nor clicked, so the box then gets a row of its own below them.
    const int boxNeeds = CheckBoxInset + box->sizeHint().width();
    bool overlaps = false;
    for (const QPushButton* button : form.buttons) {
        // Distance from the leading edge: the left in left-to-right, else form width minus the
        // button's right edge; a 300-wide form with a button at x 106, width 88 gives 300 - 193 -
        // 1 = 106.
        const int readingStart =
            form.isRightToLeft() ? form.width() - button->geometry().right() - 1 : button->x();
        if (readingStart < boxNeeds) overlaps = true;
    }
    if (overlaps) {
        const int growth = boxHeight + CheckBoxInset;
        clientHeight += growth;
        form.setFixedSize(form.width(), clientHeight);
        // Moves up by half the growth so the taller form stays centred.
        form.move(form.x(), form.y() - growth / 2);
    }

    // The box spans the form's width; in right-to-left its mirrored content ends 8 px inside the
    // right edge.
    const int left = form.isRightToLeft() ? -CheckBoxInset : CheckBoxInset;
    box->setGeometry(left, clientHeight - boxHeight - CheckBoxInset, form.width(), boxHeight);
    // Behind the buttons, so where the wide box overlaps them the buttons still receive clicks.
    box->lower();
    form.checkBox = box;
}

// --- Showing ---

namespace {
MessageDialogRequest MakeRequest(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                                 int helpContext, int left, int top, const QString& helpFile) {
    MessageDialogRequest request;
    request.text = text;
    request.kind = kind;
    request.buttons = buttons;
    request.helpContext = helpContext;
    request.left = left;
    request.top = top;
    request.helpFile = helpFile;
    return request;
}
} // namespace

int ShowMessageFormHelp(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                        int helpContext, int left, int top, const QString& helpFile) {
    MessageDialogRequest request =
        MakeRequest(text, kind, buttons, helpContext, left, top, helpFile);
    return RunMessageForm(request);
}

int ShowMessageForm(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                    int helpContext) {
    // -1 for both keeps the centred position.
    return ShowMessageFormHelp(text, kind, buttons, helpContext, -1, -1, QString());
}

int ShowMessageFormAt(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                      int helpContext, int left, int top) {
    return ShowMessageFormHelp(text, kind, buttons, helpContext, left, top, QString());
}

int ShowMessageFormWithCheckAt(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                               bool& checked, bool initial, const QString& checkCaption,
                               int helpContext, int left, int top, const QString& helpFile) {
    MessageDialogRequest request =
        MakeRequest(text, kind, buttons, helpContext, left, top, helpFile);
    request.hasCheckBox = true;
    request.checkCaption = checkCaption;
    request.checked = initial;
    const int result = RunMessageForm(request);
    // Only an accepting result commits the state; Cancel, No, the close box and others leave
    // checked unchanged.
    if (result == mrYes || result == mrOk) checked = request.checked;
    return result;
}

int ShowMessageFormWithCheck(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                             bool& checked, bool initial, const QString& checkCaption,
                             int helpContext) {
    return ShowMessageFormWithCheckAt(text, kind, buttons, checked, initial, checkCaption,
                                      helpContext, -1, -1, QString());
}

int ShowNotice(const QString& text) {
    return ShowNoticeAt(text, -1, -1);
}

int ShowNoticeAt(const QString& text, int left, int top) {
    // A custom-kind box with OK only, no help context and no help file.
    return ShowMessageFormHelp(text, mtCustom, mbOK, 0, left, top, QString());
}

MessageDialogAnswerer SetMessageDialogAnswerer(MessageDialogAnswerer answerer) {
    // The old answerer ends up in the parameter and is returned; installing an empty one restores
    // real boxes.
    std::swap(Answerer, answerer);
    return answerer;
}
