#pragma once
// The player's modal message box, shared by both programs: a dialog built at run time from a
// message, a kind and a set of buttons, sized from the system message font, with an optional check
// box. Ctrl+C in the box beeps and copies its text to the clipboard.
//
// GUI thread only; worker threads reach it through a queued call to the GUI thread.

#include <QDialog>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QPushButton;

// The kind of a box: its caption and icon.
enum TMsgDlgType : std::uint8_t {
    mtWarning = 0,
    mtError = 1,
    mtInformation = 2,
    mtConfirmation = 3,
    mtCustom = 4, // the application's title as caption, no icon
};

// A set of buttons: bit n stands for button n. Combine with "|": mbYes | mbNo | mbCancel.
using TMsgDlgButtons = std::uint16_t;
enum TMsgDlgButton : std::uint16_t {
    mbYes = 1 << 0,
    mbNo = 1 << 1,
    mbOK = 1 << 2,
    mbCancel = 1 << 3,
    mbAbort = 1 << 4,
    mbRetry = 1 << 5,
    mbIgnore = 1 << 6,
    mbAll = 1 << 7,
    mbNoToAll = 1 << 8,
    mbYesToAll = 1 << 9,
    mbHelp = 1 << 10, // does not close the box
};
constexpr int MsgDlgButtonCount = 11;

// Modal results: the value a box returns for the button pressed. Closing a box by its close box
// returns mrCancel.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;
constexpr int mrAll = 8;
constexpr int mrNoToAll = 9;
constexpr int mrYesToAll = 10;

// The caption of a box of kind 0..3 ("Warning", "Error", "Information", "Confirmation") and of
// button 0..10 in bit order ("Yes" ... "Help"), from the language tables "msgcaption" and
// "msgbutton" (transunit.h). Empty for any other index.
QString MsgDlgKindCaption(int kind);
QString MsgDlgButtonCaption(int button);

// The box itself. Each button's width is the largest of a minimum and the caption widths of the
// buttons shown, each caption measured the first time its button is needed and kept for the life
// of the process. Its components are named for the language loader and for tests: "Message" (the
// text), "Image" (the icon, when the kind has one), one button per set bit named "Yes", "No", "OK",
// "Cancel", "Abort", "Retry", "Ignore", "All", "NoToAll", "YesToAll", "Help", and "CheckBox" in the
// check-box variant.
class TMessageFormW : public QDialog {
    Q_OBJECT

public:
    // Help context and help file given by the caller. There is no help system on this platform:
    // the Help button keeps the box open and does nothing else.
    int HelpContext = 0;
    QString HelpFile;

    // The box's text as Ctrl+C copies it: a separator line of 27 "-" and CR LF, the caption, CR LF,
    // the separator, the message, CR LF, the separator, each button's caption without "&" and with
    // three blanks after it, CR LF, the separator.
    QString MessageFormText() const;

    // The check box of the check-box variant; null otherwise.
    QCheckBox* CheckBox() const { return checkBox; }

    // Escape and the close box: see keyPressEvent; the close box ends the box with mrCancel.
    void reject() override;

protected:
    // Ctrl+C (Ctrl alone) copies MessageFormText; Escape presses the cancel button (Cancel, else
    // No, else OK, when in the set) and does nothing when none of them is there.
    void keyPressEvent(QKeyEvent* event) override;

private:
    explicit TMessageFormW();

    QLabel* messageLabel = nullptr;
    QList<QPushButton*> buttons; // in bit order
    QPushButton* cancelButton = nullptr;
    QCheckBox* checkBox = nullptr;

    friend std::unique_ptr<TMessageFormW> BuildMessageForm(const QString&, TMsgDlgType,
                                                           TMsgDlgButtons);
    friend void AddMessageFormCheckBox(TMessageFormW&, const QString&, bool);
};

// A new box, not yet shown, with no parent, centred on the primary screen. The caller owns it.
std::unique_ptr<TMessageFormW> BuildMessageForm(const QString& text, TMsgDlgType kind,
                                                TMsgDlgButtons buttons);

// Adds the check box of the check-box variant to a box made by BuildMessageForm: at the bottom
// left, behind the buttons, with the given caption and state.
void AddMessageFormCheckBox(TMessageFormW& form, const QString& caption, bool checked);

// Shows a box modally and returns the modal result of the button pressed (mrCancel when it was
// closed by its close box). Left and top place that edge of the box on the screen when not
// negative; a negative one keeps the centred position on that axis.
int ShowMessageForm(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons, int helpContext);
int ShowMessageFormAt(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                      int helpContext, int left, int top);
int ShowMessageFormHelp(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                        int helpContext, int left, int top, const QString& helpFile);

// The same with a check box starting in state initial. checked receives the box's final state
// only when the result is mrYes or mrOk; otherwise it keeps the caller's value.
int ShowMessageFormWithCheck(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                             bool& checked, bool initial, const QString& checkCaption,
                             int helpContext);
int ShowMessageFormWithCheckAt(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                               bool& checked, bool initial, const QString& checkCaption,
                               int helpContext, int left, int top, const QString& helpFile);

// A notice: custom kind (application title, no icon) with an OK button.
int ShowNotice(const QString& text);
int ShowNoticeAt(const QString& text, int left, int top);

// --- Answering boxes without showing them (tests) ---

// What a Show... call was asked to show. For a check-box call, hasCheckBox is set and checked holds
// the initial state; an answerer may change checked to give the box's final state.
struct MessageDialogRequest {
    QString text;
    TMsgDlgType kind = mtWarning;
    TMsgDlgButtons buttons = 0;
    int helpContext = 0;
    int left = -1;
    int top = -1;
    QString helpFile;
    bool hasCheckBox = false;
    QString checkCaption;
    bool checked = false;
};

// Returns the modal result for a request in place of showing a box.
using MessageDialogAnswerer = std::function<int(MessageDialogRequest&)>;

// Installs an answerer that every Show... call uses instead of showing a box, until an empty one
// is installed. Returns the answerer it replaces.
MessageDialogAnswerer SetMessageDialogAnswerer(MessageDialogAnswerer answerer);
