/*
 * Builds the borderless wait panel: one bold, centred caption label covering the whole window,
 * with the window placed in the middle of the primary screen's available area.
 */
#include "installhub/pleasewaitunit.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace qovrahub {

TPleaseWaitForm::TPleaseWaitForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("PleaseWaitForm"));
    setFixedSize(418, 63);
    // Auto-fill makes the frameless window paint its palette's window colour behind the label.
    setAutoFillBackground(true);

    CaptionLabel =
        new QLabel(QStringLiteral("Downloading component database, please wait . . ."), this);
    CaptionLabel->setObjectName(QStringLiteral("CaptionLabel"));
    QFont bold = CaptionLabel->font();
    bold.setBold(true);
    CaptionLabel->setFont(bold);
    CaptionLabel->setAlignment(Qt::AlignCenter);
    CaptionLabel->setGeometry(0, 0, 418, 63);

    // Without a primary screen the window keeps its default position; a 1920 x 1040 area has
    // centre (959, 519), which puts the top-left at (750, 488).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

} // namespace qovrahub
