// The install centre's main window: creation, the first show, the check list and the details pane.

#include "installhub/mainunit.h"

#include "installhub/configunit.h"
#include "installhub/downloadunit.h"
#include "installhub/licenseunit.h"
#include "installhub/optionsunit.h"
#include "installhub/pleasewaitunit.h"
#include "installhub/registryunit.h"
#include "installhub/txtunit.h"
#include "platform/ipc.h"
#include "platform/shell.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QWindow>

namespace qovrahub {

// Only one running copy is allowed: if the named lock cannot be taken, 0 is returned without
// showing a window. This local holds the lock until the event loop ends.
int StartInstallCenter(const THubSetup& setup) {
    platform::InstanceLock instance(QStringLiteral("QOVRAHUB"));
    if (!instance.TryAcquire()) return 0;
    QApplication::setApplicationName(QStringLiteral("Qovra Player Install Center"));
    TMainForm mainForm(setup);
    // Must follow construction: the action buttons do nothing until this connects them, and the
    // dialogs it creates are children of this form.
    mainForm.CreateForms();
    mainForm.show();
    return QApplication::exec();
}

namespace {

// Texts for the Installed line of the details pane.
const QString kYes = QStringLiteral("YES");
const QString kNo = QStringLiteral("NO");

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int x, int y, int w,
                  int h) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(x, y, w, h);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& text, int x, int y,
                        int w, int h) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(x, y, w, h);
    return button;
}

QString VersionTextOf(const TComponentVersion& version) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(version[0])
        .arg(version[1])
        .arg(version[2])
        .arg(version[3]);
}

} // namespace

// BuildControls runs first, so every widget pointer is set before any handler can run; FormCreate
// then sets the folders and the random generator.
TMainForm::TMainForm(const THubSetup& setup, QWidget* parent) : QWidget(parent), setup_(setup) {
    setObjectName(QStringLiteral("MainForm"));
    BuildControls();
    FormCreate();
}

TMainForm::~TMainForm() = default;

void TMainForm::CreateForms() {
    LicenseForm = new TLicenseForm(this);
    // The download form writes Cancel into DownloadAborted, a member that lives as long as this
    // form.
    DownloadForm = new TDownloadForm(DownloadAborted, this);
    ConfigForm = new TConfigForm(this);
    PleaseWaitForm = new TPleaseWaitForm(this);
    OptionsForm = new TOptionsForm(this);

    // Each action receives the whole form and reads rows and records through its accessors.
    connect(InstallButton, &QPushButton::clicked, this, [this] { InstallButtonClick(*this); });
    connect(UninstallButton, &QPushButton::clicked, this, [this] { UninstallButtonClick(*this); });
    connect(ConfigButton, &QPushButton::clicked, this, [this] { ConfigButtonClick(*this); });
    connect(LicenseButton, &QPushButton::clicked, this, [this] { LicenseButtonClick(*this); });
}

void TMainForm::BuildControls() {
    setWindowTitle(QStringLiteral(" Qovra Player Install Center"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // The size is fixed because all controls below use absolute positions.
    setFixedSize(617, 351);

    SelectCompLabel = MakeLabel(
        this, QStringLiteral("SelectCompLabel"),
        QStringLiteral("Select Components (bold text = update available) :"), 8, 6, 300, 16);

    FilterList = new QListWidget(this);
    FilterList->setObjectName(QStringLiteral("FilterList"));
    FilterList->setGeometry(8, 24, 300, 262);
    FilterList->setUniformItemSizes(true);
    // Only one row is current at a time; check marks are separate from selection and are set per
    // item in AddRow.
    FilterList->setSelectionMode(QAbstractItemView::SingleSelection);

    DetailsShape = new QFrame(this);
    DetailsShape->setObjectName(QStringLiteral("DetailsShape"));
    DetailsShape->setGeometry(316, 8, 293, 256);
    DetailsShape->setAutoFillBackground(true);
    QPalette details = DetailsShape->palette();
    details.setColor(QPalette::Window, QColor(0xDF, 0xDF, 0xFF));
    details.setColor(QPalette::Base, QColor(0xDF, 0xDF, 0xFF));
    DetailsShape->setPalette(details);

    PleaseReadLabel = MakeLabel(this, QStringLiteral("PleaseReadLabel"),
                                QStringLiteral("Please Read :"), 324, 14, 277, 16);
    QFont bold = PleaseReadLabel->font();
    bold.setBold(true);
    PleaseReadLabel->setFont(bold);

    LabelPleaseRead = new QPlainTextEdit(this);
    LabelPleaseRead->setObjectName(QStringLiteral("LabelPleaseRead"));
    LabelPleaseRead->setGeometry(324, 34, 277, 150);
    LabelPleaseRead->setReadOnly(true);
    LabelPleaseRead->setFrameShape(QFrame::NoFrame);
    LabelPleaseRead->setPalette(details);
    // Scroll bars start off; LabelPleaseReadChange turns the vertical one on only when the text
    // overflows.
    LabelPleaseRead->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LabelPleaseRead->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    InstalledLabel = MakeLabel(this, QStringLiteral("InstalledLabel"), QStringLiteral("Installed"),
                               324, 192, 60, 16);
    VersionLabel = MakeLabel(this, QStringLiteral("VersionLabel"), QStringLiteral("Version"), 324,
                             210, 60, 16);
    UpdateLabel =
        MakeLabel(this, QStringLiteral("UpdateLabel"), QStringLiteral("Status"), 324, 228, 60, 16);
    InstallText =
        MakeLabel(this, QStringLiteral("InstallText"), QStringLiteral(":"), 386, 192, 215, 16);
    VersionText =
        MakeLabel(this, QStringLiteral("VersionText"), QStringLiteral(":"), 386, 210, 215, 16);
    UpdateText =
        MakeLabel(this, QStringLiteral("UpdateText"), QStringLiteral(":"), 386, 228, 215, 32);
    // The status text can wrap onto a second line, so its label is 32 pixels high.
    UpdateText->setWordWrap(true);
    UpdateText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The detail labels stay hidden until FilterListClick shows a component.
    ShowDetailLabels(false);

    ConfigButton = MakeButton(this, QStringLiteral("ConfigButton"),
                              QStringLiteral("Configure Component"), 316, 270, 145, 25);
    ConfigButton->setToolTip(QStringLiteral("Click to configure selected component"));
    ConfigButton->setEnabled(false);
    LicenseButton = MakeButton(this, QStringLiteral("LicenseButton"),
                               QStringLiteral("Show License"), 464, 270, 145, 25);
    LicenseButton->setEnabled(false);

    dlSizeLabel = MakeLabel(this, QStringLiteral("dlSizeLabel"), QString(), 8, 290, 300, 16);

    InstallShape = new QFrame(this);
    InstallShape->setObjectName(QStringLiteral("InstallShape"));
    InstallShape->setGeometry(8, 310, 300, 36);
    InstallShape->setStyleSheet(
        QStringLiteral("QFrame#InstallShape { background: #CAFFCA; border-radius: 8px; }"));
    InstallButton = MakeButton(this, QStringLiteral("InstallButton"),
                               QStringLiteral("Install Selected Components"), 16, 315, 284, 26);
    InstallButton->setFont(bold);
    InstallButton->setToolTip(
        QStringLiteral("Clicking on this button will install/update the selected components"));
    UninstallButton = MakeButton(this, QStringLiteral("UninstallButton"),
                                 QStringLiteral("Uninstall Selected"), 316, 315, 145, 26);
    UninstallButton->setToolTip(
        QStringLiteral("Clicking on this button will uninstall the selected components"));
    OptionsButton = MakeButton(this, QStringLiteral("OptionsButton"), QStringLiteral("Options"),
                               464, 315, 145, 26);

    // A row change and a click on the current row both refresh the details; a change of a check
    // mark only recomputes the selected size.
    connect(FilterList, &QListWidget::currentRowChanged, this, [this] { FilterListClick(); });
    connect(FilterList, &QListWidget::itemClicked, this, [this] { FilterListClick(); });
    connect(FilterList, &QListWidget::itemChanged, this, [this] { UpdateSelectionSize(); });
    connect(OptionsButton, &QPushButton::clicked, this, [this] { OptionsButtonClick(); });

    // Esc closes the window wherever the focus is (the form previews keys).
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The window context makes Escape work wherever the focus is inside this window.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { close(); });

    // The window can be dragged by any empty area: the form, its labels and both shapes.
    for (QWidget* handle :
         {static_cast<QWidget*>(SelectCompLabel), static_cast<QWidget*>(DetailsShape),
          static_cast<QWidget*>(PleaseReadLabel), static_cast<QWidget*>(InstalledLabel),
          static_cast<QWidget*>(VersionLabel), static_cast<QWidget*>(UpdateLabel),
          static_cast<QWidget*>(InstallText), static_cast<QWidget*>(VersionText),
          static_cast<QWidget*>(UpdateText), static_cast<QWidget*>(dlSizeLabel),
          static_cast<QWidget*>(InstallShape)})
        handle->installEventFilter(this);

    // Shapes lie behind the controls drawn on them.
    DetailsShape->lower();
    InstallShape->lower();
}

void TMainForm::FormCreate() {
    // A seed in the setup makes mirror choices repeatable; otherwise the current time in
    // milliseconds, cut to 32 bits, is used.
    Random.seed(setup_.randomSeed
                    ? *setup_.randomSeed
                    : static_cast<std::uint32_t>(QDateTime::currentMSecsSinceEpoch()));
    Is64BitWindows = IsWow64();

    // Both choices end in a separator, so file names can be appended directly.
    ProgramFolder = setup_.programFolder.isEmpty()
                        ? AddTrailingBackslash(platform::ExecutableFolder())
                        : AddTrailingBackslash(setup_.programFolder);
    // A folder test: the shared data folder is used only when it already exists.
    const QString common = GetSpecialFolderPath(platform::CSIDL_COMMON_APPDATA);
    const QString shared = common.isEmpty()
                               ? QString()
                               : AddTrailingBackslash(common) + QStringLiteral("Qovra Player/");
    // Falls back to the program folder when the shared path is unknown or is not an existing
    // folder.
    DataFolder = !shared.isEmpty() && QFileInfo(shared).isDir() ? shared : ProgramFolder;

    MirrorList.clear();
}

QString TMainForm::CacheFolder() const {
    // Always under DataFolder, so it follows the shared-folder choice made in FormCreate.
    return DataFolder + QStringLiteral("Cache/");
}

TBigInt TMainForm::PublicModulus() const {
    // Decoded from the setup text on every call; nothing is cached.
    return BytesToBigInt(Text64ToBytes(setup_.modulusText));
}

TBigInt TMainForm::PublicExponent() const {
    return BytesToBigInt(Text64ToBytes(setup_.exponentText));
}

TSignatureKey TMainForm::SignatureKey() const {
    return {PublicExponent(), PublicModulus()};
}

void TMainForm::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Later shows, after a hide, do not reload the list.
    if (shownOnce_) return;
    shownOnce_ = true;
    // After the window has painted, like the first activation of the form.
    QTimer::singleShot(0, this, [this] {
        // The flag prevents a second load if the list is already loaded when the timer fires.
        if (!ComponentListLoaded) FormShow();
    });
}

void TMainForm::FormShow() {
    // The wait form is shown and given a chance to paint before DownloadComponentList blocks this
    // thread.
    if (PleaseWaitForm) {
        PleaseWaitForm->show();
        ProcessMessages();
    }
    DownloadComponentList();
    if (PleaseWaitForm) PleaseWaitForm->hide();
    LoadComponentList();
    CheckUpdatableComponents();
    // Set last, so FilterListClick fills the details pane only after the list and its check marks
    // are complete.
    ComponentListLoaded = true;
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // While an action runs it holds rows and records: ask it to stop instead of freeing them.
    if (!FilterList->isEnabled()) {
        // The same flag the download form's Cancel sets, so a running transfer stops; the close is
        // refused and can be repeated once the list is enabled again.
        DownloadAborted = 1;
        event->ignore();
        return;
    }
    // Frees the rows and records before the window closes.
    FormClose();
    QWidget::closeEvent(event);
}

void TMainForm::FormClose() {
    ClearComponentList();
    MirrorList.clear();
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
    // Escape is also bound by the window shortcut; this handles a press that reaches the form
    // itself.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TMainForm::mousePressEvent(QMouseEvent* event) {
    // A left press on the bare form starts a window drag carried out by the platform.
    if (event->button() == Qt::LeftButton && windowHandle()) windowHandle()->startSystemMove();
    QWidget::mousePressEvent(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && windowHandle()) {
        windowHandle()->startSystemMove();
        // Consumed, so the label or shape never receives the press.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TMainForm::OptionsButtonClick() {
    if (OptionsForm) OptionsForm->exec();
}

// ---- The check list ----

int TMainForm::RowCount() const {
    return FilterList->count();
}

TFilterRecord* TMainForm::RecordAt(int row) const {
    // records_ and the list's rows stay parallel, because AddRow appends to both and
    // ClearComponentList empties both; a row index is therefore a record index.
    if (row < 0 || row >= static_cast<int>(records_.size())) return nullptr;
    return records_[static_cast<std::size_t>(row)].get();
}

bool TMainForm::RowChecked(int row) const {
    const QListWidgetItem* item = FilterList->item(row);
    return item && item->checkState() == Qt::Checked;
}

void TMainForm::SetRowChecked(int row, bool checked) {
    if (QListWidgetItem* item = FilterList->item(row))
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

int TMainForm::SelectedRow() const {
    const int row = FilterList->currentRow();
    // Only a current row that is also selected counts; otherwise the result is -1.
    return row >= 0 && row < RowCount() && FilterList->item(row)->isSelected() ? row : -1;
}

void TMainForm::SelectRow(int row) {
    // An out-of-range row clears both the current row and the selection.
    if (row < 0 || row >= RowCount()) {
        FilterList->setCurrentRow(-1);
        FilterList->clearSelection();
        return;
    }
    // ClearAndSelect makes the row both current and the only selected one, which is what
    // SelectedRow requires.
    FilterList->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

void TMainForm::AddRow(std::unique_ptr<TFilterRecord> record) {
    // The name and update flag are read here, before the record is moved into records_.
    auto* item = new QListWidgetItem(record->name);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    QFont font = FilterList->font();
    font.setBold(record->update);
    item->setFont(font);
    records_.push_back(std::move(record));
    // Blocked so that adding a checkable item does not fire itemChanged and recompute the size
    // once per row.
    const QSignalBlocker quiet(FilterList);
    FilterList->addItem(item);
}

void TMainForm::ClearComponentList() {
    const QSignalBlocker quiet(FilterList);
    FilterList->clear();
    records_.clear();
}

void TMainForm::SetActionControlsEnabled(bool enabled) {
    // A disabled FilterList is what closeEvent reads as an action in progress, so disabling these
    // also turns a close into a cancel.
    for (QWidget* control :
         {static_cast<QWidget*>(FilterList), static_cast<QWidget*>(ConfigButton),
          static_cast<QWidget*>(LicenseButton), static_cast<QWidget*>(InstallButton),
          static_cast<QWidget*>(UninstallButton), static_cast<QWidget*>(OptionsButton)})
        control->setEnabled(enabled);
}

void TMainForm::CheckUpdatableComponents() {
    {
        const QSignalBlocker quiet(FilterList);
        // Rows with an update are checked; signals are blocked so the size is computed once below
        // rather than once per row.
        for (int row = 0; row < RowCount(); ++row) SetRowChecked(row, RecordAt(row)->update);
    }
    UpdateSelectionSize();
}

void TMainForm::UpdateSelectionSize() {
    std::int64_t total = 0;
    int count = 0;
    for (int row = 0; row < RowCount(); ++row) {
        if (!RowChecked(row)) continue;
        // Adds the size of the variant chosen for this platform and bitness.
        total += ChooseVariant(*RecordAt(row), OnNTPlatform, Is64BitWindows).size;
        ++count;
    }
    // Checked sizes of 1536 and 2048 bytes give 3584 / 1024 = 3, shown as "Selected 2 Component(s)
    // : 3 kb".
    dlSizeLabel->setText(QStringLiteral("Selected %1 Component(s) : %2 kb")
                             .arg(count)
                             .arg(static_cast<qint64>(total / 1024)));
}

// ---- The details pane ----

void TMainForm::ShowDetailLabels(bool shown) {
    for (QWidget* label :
         {static_cast<QWidget*>(InstalledLabel), static_cast<QWidget*>(VersionLabel),
          static_cast<QWidget*>(UpdateLabel), static_cast<QWidget*>(InstallText),
          static_cast<QWidget*>(VersionText), static_cast<QWidget*>(UpdateText)})
        label->setVisible(shown);
}

void TMainForm::FilterListClick() {
    const int row = SelectedRow();
    const TFilterRecord* record = RecordAt(row);
    // Before the list is loaded, only the licence button and the size line are refreshed.
    if (ComponentListLoaded) {
        if (!record) {
            VersionText->clear();
            InstallText->clear();
            UpdateText->clear();
        } else {
            // The description goes into the memo first, so LabelPleaseReadChange measures the new
            // text.
            LabelPleaseRead->setPlainText(record->desc);
            LabelPleaseReadChange();
            PleaseReadLabel->setText(record->name + QStringLiteral(" :"));
            ShowDetailLabels(true);

            // The same installed test as the list's, made when the list was loaded.
            if (!record->clsid.isEmpty() || !record->exename.isEmpty()) {
                InstallText->setText(QStringLiteral(": ") + (record->installed ? kYes : kNo));
                VersionText->setText(QStringLiteral(": ") + record->installedVersionText);
            }

            // An installed component with no update reports itself as current; otherwise the
            // version listed for this platform is offered.
            if (!record->update && record->installed) {
                UpdateText->setText(QStringLiteral(": The latest version is currently installed"));
            } else {
                const TComponentVersion& listed =
                    RelevantVersion(*record, OnNTPlatform, Is64BitWindows);
                UpdateText->setText(QStringLiteral(": Version \"") + VersionTextOf(listed) +
                                    QStringLiteral("\" is available for download"));
            }
            // Configuration needs both a config entry and an installed component.
            ConfigButton->setEnabled(!record->config.isEmpty() && record->installed);
        }
    }
    // Cleared first, so a row without a licence, or no selection at all, leaves it disabled.
    LicenseButton->setEnabled(false);
    if (record && record->license > 0) LicenseButton->setEnabled(true);
    UpdateSelectionSize();
}

void TMainForm::LabelPleaseReadChange() {
    // At least 1, so the division below is never by zero.
    const int lineHeight = std::max(1, MemoLineHeight(LabelPleaseRead, QByteArrayLiteral("X")));
    const QWidget* viewport = LabelPleaseRead->viewport();
    const int visibleLines = viewport->height() / lineHeight;

    // The memo's line count as its word wrap lays the text out.
    const qreal width = viewport->width() - 2 * LabelPleaseRead->document()->documentMargin();
    int lines = 0;
    for (QTextBlock block = LabelPleaseRead->document()->begin(); block.isValid();
         block = block.next()) {
        QTextLayout layout(block.text(), LabelPleaseRead->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        // Every wrapped line of every paragraph is counted, so two paragraphs wrapping to 3 and 2
        // lines give 5.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++lines;
        }
        layout.endLayout();
    }

    // The cursor and selection are saved here and put back after the policy change.
    const QTextCursor selection = LabelPleaseRead->textCursor();
    // A 150-pixel viewport with 16-pixel lines shows 9 lines; 10 laid-out lines turn the scroll
    // bar on, and 9 or fewer turn it off.
    LabelPleaseRead->setVerticalScrollBarPolicy(visibleLines < lines ? Qt::ScrollBarAlwaysOn
                                                                     : Qt::ScrollBarAlwaysOff);
    LabelPleaseRead->setTextCursor(selection);
}

} // namespace qovrahub
