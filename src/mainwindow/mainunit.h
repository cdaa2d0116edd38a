#pragma once
// The main window of the player. One class, declared here; its methods are defined in the folder
// of the subsystem that owns them (creation and settings in app/, the window shell here).
// Every method runs on the GUI thread.

#include <QMainWindow>

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // --- creation (app/) ---
    void FormCreate();

    // --- settings (app/) ---
    void LoadSettings();
    void SaveSettings();
    void LoadExtraSettings();
    void RestoreStayOnTop();
    void MarkCleanShutdown();
    void CheckCleanShutdown();
};

// The one main window of the process; null before it is created and after it is destroyed.
extern TMainForm* MainForm;
