#pragma once
// The borderless panel shown while the component list downloads. GUI thread.

#include <QWidget>

class QLabel;

namespace qovrahub {

class TPleaseWaitForm : public QWidget {
    Q_OBJECT

public:
    // A frameless 418 x 63 panel centred on the screen with the bold caption "Downloading
    // component database, please wait . . .".
    explicit TPleaseWaitForm(QWidget* parent = nullptr);

    QLabel* CaptionLabel = nullptr;
};

} // namespace qovrahub
