// The filter black list, virtual keys and their names, byte clamping and order, closing the
// program's windows, the covers of secondary monitors (with a real two-screen offscreen desktop
// in a child process) and the monitor hit test.

#include "platform/keys.h"
#include "utilities/syshelpers.h"

#include "testenv.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <set>

namespace {

// --- Filter black list ---

TEST(LoadFilterBlackList, SplitsTheSettingAtCommasAndReplacesTheList) {
    // Each case pairs a setting with the list the loader must leave: "{A}|One,,{B}|Two" keeps an
    // empty middle entry, a trailing comma adds nothing, a leading comma adds an empty first
    // entry, and an empty setting gives an empty list.
    struct Case {
        const char* setting;
        QList<QByteArray> entries;
    };
    const Case cases[] = {
        {"{A}|One,{B}|Two", {"{A}|One", "{B}|Two"}},
        {"{A}|One,,{B}|Two", {"{A}|One", "", "{B}|Two"}},
        {"{A}|One,{B}|Two,", {"{A}|One", "{B}|Two"}},
        {",{A}|One", {"", "{A}|One"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        // Seeding a stale entry shows that loading replaces the list instead of appending to it.
        FilterBlackList = {"stale"};
        LoadFilterBlackList(c.setting);
        EXPECT_EQ(FilterBlackList, c.entries) << c.setting;
    }
}

// --- Virtual keys ---

TEST(VirtualKeys, EveryCodeWithAQtKeyComesBackFromIt) {
    int known = 0;
    // Sweeps every byte code; a code with no Qt key must also carry no modifiers.
    for (int vk = 0; vk < 256; ++vk) {
        const QKeyCombination key = platform::QtKeyFromVirtualKey(vk);
        if (key.key() == Qt::Key_unknown) {
            EXPECT_EQ(key.keyboardModifiers(), Qt::NoModifier);
            continue;
        }
        ++known;
        const int back = platform::VirtualKeyFromQtKey(key);
        // Left and right Shift, Ctrl and Alt share the Qt key of the generic code.
        const bool sided = vk >= 0xA0 && vk <= 0xA5;
        // Example: 0xA3 gives (0xA3 - 0xA0) / 2 = 1, so it must come back as 0x11; 0xA0 and 0xA1
        // come back as 0x10.
        EXPECT_EQ(back, sided ? 0x10 + (vk - 0xA0) / 2 : vk) << std::hex << vk;
    }
    // At least 141 of the 256 codes must have a Qt key.
    EXPECT_GT(known, 140);
}

TEST(VirtualKeys, QtKeysMapToTheCodeOfTheirKey) {
    struct Case {
        QKeyCombination key;
        int vk;
    };
    // Ctrl and Shift leave the code alone, and Key_Exclam maps to the code of the 1 key. The
    // keypad modifier picks the numpad code for digits, plus and asterisk, but not for Enter or
    // Insert. Keys with no code give 0.
    const Case cases[] = {
        {QKeyCombination(Qt::Key_A), 0x41},
        {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_A), 0x41},
        {QKeyCombination(Qt::Key_0), 0x30},
        {QKeyCombination(Qt::KeypadModifier, Qt::Key_0), 0x60},
        {QKeyCombination(Qt::Key_Plus), 0xBB},
        {QKeyCombination(Qt::KeypadModifier, Qt::Key_Plus), 0x6B},
        {QKeyCombination(Qt::Key_Asterisk), 0x38},
        {QKeyCombination(Qt::KeypadModifier, Qt::Key_Asterisk), 0x6A},
        {QKeyCombination(Qt::Key_Exclam), 0x31},
        {QKeyCombination(Qt::Key_Enter), 0x0D},
        {QKeyCombination(Qt::KeypadModifier, Qt::Key_Enter), 0x0D},
        {QKeyCombination(Qt::KeypadModifier, Qt::Key_Insert), 0x2D},
        {QKeyCombination(Qt::Key_Backtab), 0x09},
        {QKeyCombination(Qt::Key_MediaPlay), 0xB3},
        {QKeyCombination(Qt::Key_F24), 0x87},
        {QKeyCombination(Qt::Key_Escape), 0x1B},
        {QKeyCombination(Qt::Key_unknown), 0},
        {QKeyCombination(Qt::Key_Eject), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::VirtualKeyFromQtKey(c.key), c.vk) << c.key.toCombined();
}

TEST(VirtualKeys, ACodeWithoutAKeyHasNoQtKey) {
    // The list includes -1 and 256, which lie outside the byte range.
    for (int vk : {0x00, 0x01, 0x02, 0x07, 0x88, 0xFF, -1, 256})
        EXPECT_EQ(platform::QtKeyFromVirtualKey(vk).key(), Qt::Key_unknown) << vk;
}

TEST(GetVirtualKeyName, NamesKeysAndGivesEmptyTextForUnknownCodes) {
    EXPECT_EQ(GetVirtualKeyName(0x70), QStringLiteral("F1"));
    EXPECT_EQ(GetVirtualKeyName(0x41), QStringLiteral("A"));
    EXPECT_EQ(GetVirtualKeyName(0x20), QStringLiteral("Space"));
    EXPECT_TRUE(GetVirtualKeyName(0x00).isEmpty());
    EXPECT_TRUE(GetVirtualKeyName(0x01).isEmpty()) << "mouse buttons have no key name";
    EXPECT_TRUE(GetVirtualKeyName(0x07).isEmpty());
    // The keypad 5 must carry the digit in its name and still differ from the main row's 5.
    const QString keypadFive = GetVirtualKeyName(0x65);
    EXPECT_TRUE(keypadFive.contains(QLatin1Char('5'))) << keypadFive.toStdString();
    EXPECT_NE(keypadFive, GetVirtualKeyName(0x35)) << "the keypad's 5 is named apart";
    EXPECT_NE(GetVirtualKeyName(0x21), GetVirtualKeyName(0x69)) << "Page Up is not keypad 9";
}

// --- Bytes ---

TEST(ClampByte, LimitsToByteRange) {
    // The most negative int is written as -2147483647 - 1 because the literal 2147483648 does not
    // fit in an int.
    const std::array<std::pair<int, int>, 9> cases{{{-5, 0},
                                                    {0, 0},
                                                    {128, 128},
                                                    {255, 255},
                                                    {256, 255},
                                                    {300, 255},
                                                    {-2147483647 - 1, 0},
                                                    {2147483647, 255},
                                                    {1, 1}}};
    for (const auto& [in, out] : cases) EXPECT_EQ(ClampByte(in), out) << in;
}

TEST(SwapByteOrder, ReversesTwoAndFourByteIntegersOnly) {
    struct Case {
        int size;
        std::array<unsigned char, 8> after;
    };
    // Only sizes 2 and 4 reverse the leading bytes. Sizes 3, 1, 8, 0 and -4 leave the buffer as it
    // was, and bytes past the size never move.
    const Case cases[] = {
        {4, {0x44, 0x33, 0x22, 0x11, 0x55, 0x66, 0x77, 0x88}},
        {2, {0x22, 0x11, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
        {3, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
        {1, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
        {8, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
        {0, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
        {-4, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
    };
    for (const Case& c : cases) {
        std::array<unsigned char, 8> bytes{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
        SwapByteOrder(bytes.data(), c.size);
        EXPECT_EQ(bytes, c.after) << "size " << c.size;
    }
    std::uint32_t value = 0x11223344u;
    SwapByteOrder(&value, sizeof value);
    EXPECT_EQ(value, 0x44332211u);
    // With a null buffer the call must simply return.
    SwapByteOrder(nullptr, 4);
}

// --- Own windows ---

TEST(CloseOwnProcessWindows, ClosesTheOtherVisibleWindowsFromTheEventLoop) {
    // The never-shown window must stay hidden, and the window passed in must stay open.
    QWidget main, playlist, equaliser, hidden;
    main.show();
    playlist.show();
    equaliser.show();
    // Kept on the heap so it can be destroyed after the close requests are posted but before they
    // run.
    auto doomed = std::make_unique<QWidget>();
    doomed->show();

    CloseOwnProcessWindows(&main);
    EXPECT_TRUE(playlist.isVisible()) << "the close requests are posted";
    doomed.reset(); // a window gone before its request runs is skipped
    // Running the event loop delivers the posted closes.
    QApplication::processEvents();

    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(playlist.isVisible());
    EXPECT_FALSE(equaliser.isVisible());
    EXPECT_FALSE(hidden.isVisible());
}

// --- Monitor covers ---

// The visible top-level windows other than the given one.
QList<QWidget*> OtherWindows(const QWidget* main) {
    QList<QWidget*> list;
    // Covers are separate windows, so they show up here among the top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != main && w->isVisible()) list << w;
    return list;
}

TEST(BlankSecondaryMonitors, DoesNothingWithOneMonitor) {
    // Relies on the default test platform offering a single screen; the ASSERT stops the test
    // otherwise.
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    QWidget main;
    main.show();
    BlankSecondaryMonitors(&main, TColor(0));
    EXPECT_TRUE(OtherWindows(&main).isEmpty());
    // Unblanking twice with no covers in place must have no effect.
    UnblankSecondaryMonitors();
    UnblankSecondaryMonitors();
    EXPECT_TRUE(OtherWindows(&main).isEmpty());
    EXPECT_TRUE(main.isVisible());
}

// The main window stand-in: records the keys it gets, and unblanks on Escape as full screen does.
class KeyRecorder : public QWidget {
public:
    // Qt key codes in the order they arrived.
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        keys << event->key();
        // Unblanking from inside the key handler is what the Escape check in ThreeScreenCovers
        // exercises.
        if (event->key() == Qt::Key_Escape) UnblankSecondaryMonitors();
    }
};

void SendKey(QWidget* target, Qt::Key key) {
    // sendEvent delivers at once, so a caller can check the result on the next line.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
}

void FreeClosedCovers() {
    // Flushes only the pending deferred deletions, so widgets scheduled for deletion are destroyed
    // before the QPointer checks that follow.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs on a desktop of three offscreen screens; returns the number of the first failed check.
QOVRA_TEST_CHILD(ThreeScreenCovers) {
    // The tens digit of a return value names the stage: setup, cover properties, key forwarding,
    // reblanking, then Escape.
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() != 3) return 10;
    KeyRecorder main;
    // Placing the main window on the middle screen leaves the left and right screens as the
    // secondary ones.
    main.setScreen(screens[1]);
    // The 50-pixel inset keeps the window wholly inside the middle screen.
    main.setGeometry(screens[1]->geometry().adjusted(50, 50, -50, -50));
    main.show();
    if (main.screen() != screens[1]) return 11;

    const TColor background = TColor::FromRgb(10, 20, 30);
    BlankSecondaryMonitors(&main, background);
    QList<QWidget*> covers = OtherWindows(&main);
    if (covers.size() != 2) return 20;
    std::set<QScreen*> covered;
    for (QWidget* cover : covers) {
        if (!cover->windowFlags().testFlag(Qt::FramelessWindowHint)) return 21;
        if (cover->palette().color(QPalette::Window) != background.ToQColor()) return 22;
        if (cover->cursor().shape() != Qt::BlankCursor) return 23;
        // A cover is parented to the main window but is still a window of its own, which is why
        // OtherWindows lists it.
        if (cover->parentWidget() != &main) return 24;
        if (cover->geometry() != cover->screen()->geometry()) return 25;
        covered.insert(cover->screen());
    }
    // Only the left and right screens may be covered. The right screen spans x 1824 to 1824 + 640
    // - 1 = 2463 and y 100 to 579, while the middle screen ends at x 1823, so (2000, 50) lies on
    // no screen.
    if (covered != std::set<QScreen*>{screens[0], screens[2]}) return 26;
    // The rightmost screen ends at x 2463; above it (y < 100) lies no screen.
    if (!IsPointOnMonitor(2463, 100) || IsPointOnMonitor(2464, 100) || IsPointOnMonitor(2000, 50))
        return 27;

    // Keys pressed on a cover act as on the main window.
    SendKey(covers[0], Qt::Key_Space);
    // The main window received Space, which shows the cover passed the key on.
    if (main.keys != QList<int>{Qt::Key_Space}) return 30;

    // Blanking again takes down the earlier covers.
    QPointer<QWidget> first = covers[0];
    // Blanking again must close the first set of covers and make new ones.
    BlankSecondaryMonitors(&main, background);
    FreeClosedCovers();
    if (first) return 40;
    covers = OtherWindows(&main);
    if (covers.size() != 2) return 41;

    // Escape on a cover unblanks while the cover's own key handler runs.
    QPointer<QWidget> second = covers[1];
    // The cover hands Escape to the main window, whose handler unblanks while the cover's own
    // event is still being delivered.
    SendKey(covers[1], Qt::Key_Escape);
    FreeClosedCovers();
    if (second || !OtherWindows(&main).isEmpty()) return 50;
    // A further unblank after every cover is gone must do nothing.
    UnblankSecondaryMonitors();
    // The parent process reads 0 as success.
    return 0;
}

TEST(BlankSecondaryMonitors, CoversEveryOtherMonitorOfAThreeScreenDesktop) {
    // The three screens sit side by side: left 800x600 at (0, 0), middle 1024x768 at (800, 0), and
    // right 640x480 at (1824, 100), since 800 + 1024 = 1824.
    const QString config = testenv::NewFolder() + QStringLiteral("screens.json");
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"screens": [
        {"name": "left", "x": 0, "y": 0, "width": 800, "height": 600, "logicalDpi": 96},
        {"name": "middle", "x": 800, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96},
        {"name": "right", "x": 1824, "y": 100, "width": 640, "height": 480, "logicalDpi": 96}]})");
    file.close();
    // Runs ThreeScreenCovers in a new process on the offscreen platform with this screen layout;
    // any result other than 0 names the check that failed.
    EXPECT_EQ(testenv::RunChild(
                  QStringLiteral("ThreeScreenCovers"),
                  {QStringLiteral("-platform"), QStringLiteral("offscreen:configfile=") + config}),
              0);
}

// --- Monitor hit test ---

TEST(IsPointOnMonitor, InsideTheScreenRectangleOnly) {
    // QRect::right() is left + width - 1, so left + width is the first column outside the screen;
    // rows work the same way with bottom() and height.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(IsPointOnMonitor(screen.left(), screen.top()));
    EXPECT_TRUE(IsPointOnMonitor(screen.right(), screen.bottom()));
    EXPECT_FALSE(IsPointOnMonitor(screen.left() + screen.width(), screen.top()));
    EXPECT_FALSE(IsPointOnMonitor(screen.left(), screen.top() + screen.height()));
    EXPECT_FALSE(IsPointOnMonitor(screen.left() - 1, screen.top()));
    EXPECT_FALSE(IsPointOnMonitor(screen.left(), screen.top() - 1));
}

} // namespace
