// The message box: real modal boxes under the offscreen platform, answered by a timer that finds
// the active modal widget, and the answerer that tests install in place of showing.

#include "utilities/msgdlgunit.h"

#include "utilities/transunit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A name's index here is the button index for MsgDlgButtonCaption and, by the cases below, its bit
// in TMsgDlgButtons: 0x7FF sets all eleven bits and shows every name.
const QStringList AllButtonNames{"Yes",    "No",  "OK",      "Cancel",   "Abort", "Retry",
                                 "Ignore", "All", "NoToAll", "YesToAll", "Help"};

// Runs check on the modal box once exec() has shown it; check must end the box.
void OnShown(std::function<void(TMessageFormW&)> check) {
    // A zero timer runs check from the event loop that exec() starts, when the box is already the
    // active modal widget. Called before ShowMessageForm it would find none. If check does not end
    // the box, exec() never returns.
    QTimer::singleShot(0, qApp, [check] {
        auto* form = qobject_cast<TMessageFormW*>(QApplication::activeModalWidget());
        if (!form) {
            ADD_FAILURE() << "no modal message box is shown";
            return;
        }
        check(*form);
    });
}

// Presses a key where the keyboard focus of the box is, as the user would.
void PressKey(TMessageFormW& form, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Sending to the focus widget lets the box's own key handling and default button act as for a
    // real key press. The form is used when nothing has focus.
    QWidget* target = form.focusWidget() ? form.focusWidget() : &form;
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &release);
}

QStringList ButtonNames(const TMessageFormW& form) {
    QStringList names;
    // The tests take findChildren's order as the order in which the box created its buttons.
    for (const QPushButton* button : form.findChildren<QPushButton*>()) {
        names << button->objectName();
    }
    return names;
}

QPushButton* Button(const TMessageFormW& form, const QString& name) {
    return form.findChild<QPushButton*>(name);
}

// Removes any answerer for the test and restores the one before it afterwards.
class MsgDlgTest : public ::testing::Test {
protected:
    // An empty answerer makes the Show calls build real boxes. The previous answerer is returned
    // and put back in TearDown.
    void SetUp() override { previous = SetMessageDialogAnswerer({}); }
    void TearDown() override { SetMessageDialogAnswerer(previous); }
    MessageDialogAnswerer previous;
};

// --- Button sets on the real box ---

struct ButtonSetCase {
    const char* label;
    TMsgDlgButtons buttons;
    QStringList names;       // in bit order
    const char* defaultName; // OK, else Yes, else Retry; null for none
    int escapeResult;        // -1: Escape leaves the box open
    int enterResult;         // -1: Enter leaves the box open
};

class MsgDlgButtonSetTest : public MsgDlgTest,
                            public ::testing::WithParamInterface<ButtonSetCase> {};

TEST_P(MsgDlgButtonSetTest, ShowsTheSetInBitOrderWithDefaultAndCancelButtons) {
    const ButtonSetCase& c = GetParam();
    // Each set runs twice, closing the box once by Escape and once by Enter.
    for (const bool useEscape : {true, false}) {
        SCOPED_TRACE(useEscape ? "Escape" : "Enter");
        const int expected = useEscape ? c.escapeResult : c.enterResult;
        bool checked = false;
        OnShown([&](TMessageFormW& form) {
            checked = true;
            EXPECT_EQ(ButtonNames(form), c.names);
            const QList<QPushButton*> buttons = form.findChildren<QPushButton*>();
            // Buttons must run left to right, each starting after the previous one's right edge.
            for (qsizetype i = 1; i < buttons.size(); ++i) {
                EXPECT_GT(buttons[i]->x(), buttons[i - 1]->geometry().right());
            }
            for (QPushButton* button : form.findChildren<QPushButton*>()) {
                EXPECT_EQ(button->text(),
                          MsgDlgButtonCaption(AllButtonNames.indexOf(button->objectName())));
            }
            if (c.defaultName) {
                QPushButton* defaultButton = Button(form, c.defaultName);
                ASSERT_NE(defaultButton, nullptr);
                EXPECT_TRUE(defaultButton->isDefault());
                EXPECT_EQ(form.focusWidget(), defaultButton);
            }
            PressKey(form, useEscape ? Qt::Key_Escape : Qt::Key_Return);
            if (expected < 0) {
                EXPECT_TRUE(form.isVisible());
                // Closing it like the close box is expected to give mrCancel, as the check after
                // the call assumes.
                form.close(); // the close box
            }
        });
        const int result =
            ShowMessageForm(QStringLiteral("Proceed?"), mtConfirmation, c.buttons, 0);
        EXPECT_TRUE(checked);
        EXPECT_EQ(result, expected < 0 ? mrCancel : expected);
    }
}

// Escape gives Cancel when present, else No. With neither present it leaves the box open. The
// ToAll set has no default button, yet Enter answers mrAll, while Help alone keeps the box open.
INSTANTIATE_TEST_SUITE_P(
    Sets, MsgDlgButtonSetTest,
    ::testing::Values(ButtonSetCase{"YesNoCancel",
                                    mbYes | mbNo | mbCancel,
                                    {"Yes", "No", "Cancel"},
                                    "Yes",
                                    mrCancel,
                                    mrYes},
                      ButtonSetCase{"YesNo", mbYes | mbNo, {"Yes", "No"}, "Yes", mrNo, mrYes},
                      ButtonSetCase{"OK", mbOK, {"OK"}, "OK", mrOk, mrOk},
                      ButtonSetCase{
                          "OKCancel", mbOK | mbCancel, {"OK", "Cancel"}, "OK", mrCancel, mrOk},
                      ButtonSetCase{"AbortRetryIgnore",
                                    mbAbort | mbRetry | mbIgnore,
                                    {"Abort", "Retry", "Ignore"},
                                    "Retry",
                                    -1,
                                    mrRetry},
                      ButtonSetCase{"ToAll",
                                    mbAll | mbNoToAll | mbYesToAll,
                                    {"All", "NoToAll", "YesToAll"},
                                    nullptr,
                                    -1,
                                    mrAll},
                      ButtonSetCase{"HelpAlone", mbHelp, {"Help"}, nullptr, -1, -1},
                      ButtonSetCase{"Every", 0x7FF, AllButtonNames, "OK", mrCancel, mrOk}),
    [](const ::testing::TestParamInfo<ButtonSetCase>& info) { return info.param.label; });

TEST_F(MsgDlgTest, EachButtonEndsTheBoxWithItsModalResult) {
    const int results[] = {mrYes,   mrNo,     mrOk,  mrCancel,  mrAbort,
                           mrRetry, mrIgnore, mrAll, mrNoToAll, mrYesToAll};
    // Help, at index 10, is left out because it does not end the box. The lambda captures b by
    // reference, which works because it runs inside this iteration's ShowMessageForm call.
    for (int b = 0; b < 10; ++b) {
        SCOPED_TRACE(AllButtonNames[b].toStdString());
        OnShown([&](TMessageFormW& form) { Button(form, AllButtonNames[b])->click(); });
        EXPECT_EQ(ShowMessageForm(QStringLiteral("x"), mtWarning, 0x7FF, 0), results[b]);
    }
}

TEST_F(MsgDlgTest, HelpButtonKeepsTheBoxOpen) {
    OnShown([](TMessageFormW& form) {
        Button(form, QStringLiteral("Help"))->click();
        // Handles any events queued by the Help click before checking that the box is still
        // visible.
        QApplication::processEvents();
        EXPECT_TRUE(form.isVisible());
        Button(form, QStringLiteral("OK"))->click();
    });
    EXPECT_EQ(ShowMessageFormHelp(QStringLiteral("x"), mtInformation, mbOK | mbHelp, 17, -1, -1,
                                  QStringLiteral("player.hlp")),
              mrOk);
}

// --- Caption, icon and layout ---

TEST_F(MsgDlgTest, KindGivesCaptionAndIcon) {
    // Every kind from mtWarning to mtCustom is built. The custom kind takes the application's
    // display name as its title and has no image.
    for (int kind = mtWarning; kind <= mtCustom; ++kind) {
        SCOPED_TRACE(kind);
        const auto form = BuildMessageForm(QStringLiteral("x"), TMsgDlgType(kind), mbOK);
        if (kind == mtCustom) {
            EXPECT_EQ(form->windowTitle(), QGuiApplication::applicationDisplayName());
            EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("Image")), nullptr);
        } else {
            EXPECT_EQ(form->windowTitle(), MsgDlgKindCaption(kind));
            const QLabel* image = form->findChild<QLabel*>(QStringLiteral("Image"));
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->size(), QSize(32, 32));
            EXPECT_FALSE(image->pixmap().isNull());
        }
    }
    // Captions exist for kinds 0 to 3 and buttons 0 to 10; indexes 4 and 11 give empty text.
    EXPECT_EQ(MsgDlgKindCaption(0), QStringLiteral("Warning"));
    EXPECT_EQ(MsgDlgKindCaption(3), QStringLiteral("Confirmation"));
    EXPECT_EQ(MsgDlgButtonCaption(9), QStringLiteral("YesToAll"));
    EXPECT_TRUE(MsgDlgKindCaption(4).isEmpty());
    EXPECT_TRUE(MsgDlgButtonCaption(11).isEmpty());
}

TEST_F(MsgDlgTest, LayoutPutsTextRightOfIconAndCentresEqualButtons) {
    const auto form = BuildMessageForm(QStringLiteral("Save the changes?"), mtConfirmation,
                                       mbYes | mbNo | mbCancel);
    const QRect client = form->rect();
    const QLabel* image = form->findChild<QLabel*>(QStringLiteral("Image"));
    const QLabel* message = form->findChild<QLabel*>(QStringLiteral("Message"));
    ASSERT_TRUE(image && message);
    EXPECT_EQ(message->text(), QStringLiteral("Save the changes?"));
    EXPECT_GT(message->x(), image->geometry().right());
    EXPECT_EQ(message->y(), image->y());
    EXPECT_TRUE(client.contains(message->geometry()));

    const QList<QPushButton*> buttons = form->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 3);
    const QFontMetrics metrics(form->font());
    for (const QPushButton* button : buttons) {
        EXPECT_EQ(button->size(), buttons[0]->size());
        EXPECT_EQ(button->y(), buttons[0]->y());
        // Each button is wide enough for its caption plus 8 pixels, and all three share one size
        // and row below the icon and text.
        EXPECT_GE(button->width(), metrics.horizontalAdvance(button->text()) + 8);
        EXPECT_GT(button->y(), std::max(image->geometry().bottom(), message->geometry().bottom()));
        EXPECT_TRUE(client.contains(button->geometry()));
    }
    const int spacing = buttons[1]->x() - buttons[0]->geometry().right();
    EXPECT_GT(spacing, 0);
    EXPECT_EQ(buttons[2]->x() - buttons[1]->geometry().right(), spacing);
    const int leftMargin = buttons[0]->x();
    const int rightMargin = client.right() - buttons[2]->geometry().right();
    // Centring the row may leave an odd pixel, so the margins may differ by 1.
    EXPECT_LE(std::abs(leftMargin - rightMargin), 1);
}

TEST_F(MsgDlgTest, RightToLeftMirrorsTextAndIcon) {
    // The direction is read when the form is built. Restoring it before any check keeps later
    // tests left-to-right even if an expectation fails.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    const auto form = BuildMessageForm(QStringLiteral("Save?"), mtConfirmation, mbYes | mbNo);
    QApplication::setLayoutDirection(Qt::LeftToRight);
    const QLabel* image = form->findChild<QLabel*>(QStringLiteral("Image"));
    const QLabel* message = form->findChild<QLabel*>(QStringLiteral("Message"));
    EXPECT_GT(image->x(), message->geometry().right());
    EXPECT_TRUE(form->rect().contains(image->geometry()));
    EXPECT_TRUE(form->rect().contains(message->geometry()));
}

TEST_F(MsgDlgTest, ButtonWidthsMeasuredOnceKeepTheFirstCaptions) {
    const auto before = BuildMessageForm(QStringLiteral("x"), mtError, mbAbort);
    const int width = Button(*before, QStringLiteral("Abort"))->width();
    // The caption is changed only for the second build and restored right after, so other tests
    // see the usual text.
    const QString saved = MsgDlgButtonCaptions[4];
    MsgDlgButtonCaptions[4] = QStringLiteral("Abort the whole operation at once, right now");
    const auto after = BuildMessageForm(QStringLiteral("x"), mtError, mbAbort);
    MsgDlgButtonCaptions[4] = saved;
    const QPushButton* abort = Button(*after, QStringLiteral("Abort"));
    EXPECT_EQ(abort->text(), QStringLiteral("Abort the whole operation at once, right now"));
    // The new caption is shown, but the width measured for the first form is kept.
    EXPECT_EQ(abort->width(), width);
}

TEST_F(MsgDlgTest, LongMessageWrapsAtHalfTheScreenWidth) {
    // 400 words of 5 characters give 2000 characters, far wider than half the screen, so the label
    // must wrap.
    const QString text = QString(QStringLiteral("word ")).repeated(400);
    const auto form = BuildMessageForm(text, mtCustom, mbOK);
    const QLabel* message = form->findChild<QLabel*>(QStringLiteral("Message"));
    const int halfScreen = QGuiApplication::primaryScreen()->geometry().width() / 2;
    EXPECT_LE(message->width(), halfScreen);
    // The label is expected to fill most of the half-screen width, not wrap much narrower.
    EXPECT_GT(message->width(), halfScreen * 3 / 4);
    EXPECT_GT(message->height(), 10 * QFontMetrics(form->font()).height());
}

TEST_F(MsgDlgTest, MessageIsShownAsPlainText) {
    const auto form = BuildMessageForm(QStringLiteral("<b>a & b</b>"), mtError, mbOK);
    const QLabel* message = form->findChild<QLabel*>(QStringLiteral("Message"));
    // As plain text, the tags and the ampersand are shown as written.
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
}

TEST_F(MsgDlgTest, BoxIsCentredOrPlacedAtTheGivenEdges) {
    struct Case {
        int left, top;
    };
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Any negative coordinate centres the box on that axis: -5 does as -1 does. For example, a
    // screen 800 wide and a box 301 wide give 400 - 150 = 250.
    for (const Case c : {Case{-1, -1}, Case{50, 60}, Case{-1, 70}, Case{40, -5}}) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top);
        QPoint seen;
        QSize size;
        OnShown([&](TMessageFormW& form) {
            seen = form.pos();
            size = form.size();
            form.close();
        });
        // Closing the box without a button gives mrCancel.
        EXPECT_EQ(ShowMessageFormAt(QStringLiteral("Here"), mtWarning, mbOK, 0, c.left, c.top),
                  mrCancel);
        const int centredX = screen.width() / 2 - size.width() / 2;
        const int centredY = screen.height() / 2 - size.height() / 2;
        EXPECT_EQ(seen, QPoint(c.left >= 0 ? c.left : centredX, c.top >= 0 ? c.top : centredY));
    }
}

// --- Copy key ---

TEST_F(MsgDlgTest, CtrlCCopiesTheBoxTextWithoutAmpersands) {
    // The clipboard is seeded so that unchanged text shows Shift+Ctrl+C copied nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QString afterShiftCtrlC;
    OnShown([&](TMessageFormW& form) {
        // Every ampersand is dropped from the copy, doubled ones too, so "&No && more" copies as
        // "No  more".
        Button(form, QStringLiteral("No"))->setText(QStringLiteral("&No && more"));
        PressKey(form, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        afterShiftCtrlC = QGuiApplication::clipboard()->text();
        PressKey(form, Qt::Key_C, Qt::ControlModifier);
        EXPECT_TRUE(form.isVisible());
        // The box has no Cancel, so Escape ends it with mrNo.
        PressKey(form, Qt::Key_Escape);
    });
    EXPECT_EQ(ShowMessageForm(QStringLiteral("Delete\tthe file?"), mtConfirmation, mbYes | mbNo, 0),
              mrNo);
    EXPECT_EQ(afterShiftCtrlC, QStringLiteral("before"));
    const QString line = QStringLiteral("---------------------------\r\n");
    // The copy is the title, the message with its tab kept, and the button captions each followed
    // by three spaces, all between dashed lines and ending in CRLF.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), line + "Confirmation\r\n" + line +
                                                        "Delete\tthe file?\r\n" + line +
                                                        "Yes   No  more   \r\n" + line);
}

// --- Check box ---

struct CheckCase {
    const char* clicked; // button pressed
    int result;
    bool initial;     // initial state of the box; the user toggles it
    bool callerValue; // the caller's flag before the call
    bool expected;    // the flag after the call
};

TEST_F(MsgDlgTest, CheckedFlagIsWrittenOnlyForYesOrOk) {
    // Worked cases: OK after ticking writes true, and Yes after unticking writes false. No and
    // Cancel leave the caller's flag as it was, whatever the box shows.
    const CheckCase cases[] = {
        {"OK", mrOk, false, false, true},  {"Yes", mrYes, true, true, false},
        {"No", mrNo, false, false, false}, {"Cancel", mrCancel, false, true, true},
        {"No", mrNo, true, true, true},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clicked << " initial " << c.initial);
        OnShown([&](TMessageFormW& form) {
            QCheckBox* box = form.findChild<QCheckBox*>(QStringLiteral("CheckBox"));
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), QStringLiteral("Don't show this again"));
            EXPECT_EQ(box->isChecked(), c.initial);
            // The click toggles the box from its initial state.
            box->click();
            Button(form, c.clicked)->click();
        });
        bool flag = c.callerValue;
        const int result =
            ShowMessageFormWithCheck(QStringLiteral("Some features may not work properly!"),
                                     mtWarning, mbYes | mbNo | mbOK | mbCancel, flag, c.initial,
                                     QStringLiteral("Don't show this again"), 0);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(flag, c.expected);
    }
}

TEST_F(MsgDlgTest, CheckBoxSitsBehindTheButtonsOnTheButtonRowWhenThereIsRoom) {
    const auto form =
        BuildMessageForm(QString(QStringLiteral("long line ")).repeated(20), mtWarning, mbOK);
    const QSize before = form->size();
    AddMessageFormCheckBox(*form, QStringLiteral("Don't show this again"), false);
    const QCheckBox* box = form->CheckBox();
    const QPushButton* ok = Button(*form, QStringLiteral("OK"));
    EXPECT_EQ(form->size(), before);
    // The box sits 8 pixels from the left and bottom edges and stretches across the form width, on
    // the button row, without enlarging the form.
    EXPECT_EQ(box->geometry(),
              QRect(8, before.height() - box->height() - 8, before.width(), box->height()));
    EXPECT_TRUE(box->geometry().intersects(ok->geometry()));
    // In Qt a child earlier in the list is stacked below later ones, so OK draws over the part of
    // the box's wide rectangle it covers.
    EXPECT_LT(form->children().indexOf(box), form->children().indexOf(ok));
    EXPECT_LT(8 + box->sizeHint().width(), ok->x());
}

TEST_F(MsgDlgTest, CheckBoxGetsItsOwnRowWhenButtonsWouldHideIt) {
    // The buttons of this short form leave no room for the caption, so the box needs a row of its
    // own.
    const auto form = BuildMessageForm(QStringLiteral("Go?"), mtConfirmation, mbYes | mbNo);
    const QSize before = form->size();
    AddMessageFormCheckBox(*form, QStringLiteral("Don't ask again"), true);
    const QCheckBox* box = form->CheckBox();
    EXPECT_EQ(form->width(), before.width());
    EXPECT_GT(form->height(), before.height());
    EXPECT_TRUE(box->isChecked());
    // bottom() is y + height - 1, so this places the box 8 pixels above the form's lower edge.
    EXPECT_EQ(box->geometry().bottom(), form->height() - 8 - 1);
    for (const QPushButton* button : form->findChildren<QPushButton*>()) {
        EXPECT_FALSE(box->geometry().intersects(button->geometry()));
    }
}

// --- Answerer ---

TEST_F(MsgDlgTest, AnswererReceivesTheRequestInPlaceOfABox) {
    MessageDialogRequest seen;
    // The answerer's return value becomes the call's result, and its change to request.checked
    // reaches the caller's flag: false becomes true.
    SetMessageDialogAnswerer([&](MessageDialogRequest& request) {
        seen = request;
        request.checked = !request.checked;
        return request.buttons & mbYes ? mrYes : mrOk;
    });

    EXPECT_EQ(ShowNoticeAt(QStringLiteral("Done"), 5, 6), mrOk);
    EXPECT_EQ(seen.text, QStringLiteral("Done"));
    // ShowNoticeAt is expected to ask for the custom kind with OK alone, passing its coordinates
    // through.
    EXPECT_EQ(seen.kind, mtCustom);
    EXPECT_EQ(seen.buttons, mbOK);
    EXPECT_EQ(seen.left, 5);
    EXPECT_EQ(seen.top, 6);
    EXPECT_FALSE(seen.hasCheckBox);

    bool flag = false;
    EXPECT_EQ(ShowMessageFormWithCheckAt(QStringLiteral("Q"), mtConfirmation, mbYes | mbNo, flag,
                                         false, QStringLiteral("Remember"), 12, -1, 3,
                                         QStringLiteral("h.hlp")),
              mrYes);
    EXPECT_TRUE(seen.hasCheckBox);
    EXPECT_EQ(seen.checkCaption, QStringLiteral("Remember"));
    EXPECT_EQ(seen.helpContext, 12);
    EXPECT_EQ(seen.helpFile, QStringLiteral("h.hlp"));
    EXPECT_TRUE(flag);

    // Clearing the answerer returns the installed one, showing it was still in place. TearDown
    // then restores the answerer saved before the test.
    const MessageDialogAnswerer ours = SetMessageDialogAnswerer({});
    EXPECT_TRUE(static_cast<bool>(ours));
}

} // namespace
