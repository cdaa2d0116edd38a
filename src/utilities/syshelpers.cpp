/*
 * Routines built on Qt widgets and screens. BlankSecondaryMonitors creates MonitorCover windows
 * and records them in Covers, and UnblankSecondaryMonitors closes and frees whatever that list
 * still points to. The other functions stand alone, and FilterBlackList is program-wide state that
 * only LoadFilterBlackList fills here.
 */
#include "utilities/syshelpers.h"

#include "platform/keys.h"
#include "platform/system.h"
#include "utilities/general_gfxtext.h"
#include "utilities/stringfuncs.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <vector>

QList<QByteArray> FilterBlackList;

namespace {

// A black (or background-coloured) window over one secondary monitor.
class MonitorCover : public QWidget {
public:
    MonitorCover(QWidget* mainWindow, TColor background)
        : QWidget(mainWindow, Qt::Window | Qt::FramelessWindowHint), keyTarget(mainWindow) {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, background.ToQColor());
        setPalette(palette);
        // Without automatic fill, the palette's Window colour would not be painted over the
        // monitor.
        setAutoFillBackground(true);
        setCursor(Qt::BlankCursor);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // The key is passed on synchronously. Once mainWindow is gone the QPointer reads null and
        // the key is dropped.
        if (keyTarget) QCoreApplication::sendEvent(keyTarget, event);
    }

private:
    QPointer<QWidget> keyTarget;
};

// The covers of the monitors now blanked; a cover that its owner took down reads as null.
std::vector<QPointer<QWidget>> Covers;

} // namespace

void LoadFilterBlackList(const QByteArray& setting) {
    FilterBlackList.clear();
    SplitStringA(setting, ',', FilterBlackList);
}

QString GetVirtualKeyName(int virtualKey) {
    const QKeyCombination key = platform::QtKeyFromVirtualKey(virtualKey);
    // Codes with no Qt key give an empty name rather than a key-sequence text.
    if (key.key() == Qt::Key_unknown) return QString();
    return QKeySequence(key).toString(QKeySequence::NativeText);
}

BYTE ClampByte(int value) {
    return static_cast<BYTE>(std::clamp(value, 0, 255));
}

void SwapByteOrder(void* value, int size) {
    if (value == nullptr || (size != 2 && size != 4)) return;
    auto* bytes = static_cast<unsigned char*>(value);
    std::reverse(bytes, bytes + size);
}

void CloseOwnProcessWindows(const QWidget* mainWindow) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Hidden windows and mainWindow itself are left open.
        if (window == mainWindow || !window->isVisible()) continue;
        // Queued, so a window destroyed meanwhile is skipped with its other pending events.
        QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
    }
}

void BlankSecondaryMonitors(QWidget* mainWindow, TColor background) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (mainWindow == nullptr || screens.size() < 2) return;
    // Dropping old covers without closing them would leave monitors black for good.
    UnblankSecondaryMonitors();

    const QScreen* mainScreen = mainWindow->screen();
    for (QScreen* screen : screens) {
        if (screen == mainScreen) continue;
        auto* cover = new MonitorCover(mainWindow, background);
        // The screen is set before the geometry so that the window lands on that monitor with its
        // full rectangle.
        cover->setScreen(screen);
        cover->setGeometry(screen->geometry());
        cover->show();
        Covers.emplace_back(cover);
    }
    ForceForegroundWindow(mainWindow);
}

void UnblankSecondaryMonitors() {
    for (const QPointer<QWidget>& cover : Covers) {
        if (!cover) continue;
        // Closed at once so the monitor shows again, but freed by deleteLater, so a cover whose
        // forwarded key led here is not destroyed inside its own keyPressEvent.
        cover->close();
        cover->deleteLater();
    }
    // Null entries are dropped too, so the next call starts from an empty list.
    Covers.clear();
}

bool IsProcessUnelevated() {
    return !platform::IsProcessElevated();
}

void ApplyExplorerTheme(QWidget*) {}

bool IsPointOnMonitor(int x, int y) {
    const QPoint point(x, y);
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().contains(point)) return true;
    return false;
}
