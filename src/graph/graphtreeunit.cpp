// The graph information window.

#include "graph/graphtreeunit.h"

#include "graph/directshowcode.h"
#include "utilities/general_msg.h"
#include "utilities/sysinfo.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstring>

using namespace platform::graph;

namespace {

// These are the numbers of the texts fetched through GetMessageText for the tree labels and the
// window caption.
constexpr int kMessageUntitled = 79;
constexpr int kMessageUnknown = 80;
constexpr int kMessageClassId = 81;
constexpr int kMessageLibrary = 82;
constexpr int kMessageFile = 83;
constexpr int kMessageInputPins = 84;
constexpr int kMessageOutputPins = 85;
constexpr int kMessageConnectedTo = 86;
constexpr int kMessagePin = 87;
constexpr int kMessageOnFilter = 88;
constexpr int kMessageCaption = 235;

constexpr GUID kMediaTypeScript = FourCCGuid(0x73636D64);
// These subtypes are defined here by value so that kTypeNames can name them.
constexpr GUID kSubtypeDvdSubpicture{
    0xE06D802D, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};
constexpr GUID kSubtypeMpeg2Audio{
    0xE06D802B, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};

// Short names of the well-known major types, subtypes and format types.
struct NamedGuid {
    GUID guid;
    const char* name;
};
// ShortName searches this table in order and stops at the first match; any GUID not listed falls
// back to its text form.
constexpr NamedGuid kTypeNames[] = {
    {MEDIATYPE_Video, "Video"},
    {MEDIATYPE_Audio, "Audio"},
    {MEDIATYPE_Text, "Text"},
    {MEDIATYPE_Midi, "Midi"},
    {MEDIATYPE_Stream, "Stream"},
    {MEDIATYPE_Subtitle, "Subtitle"},
    {MEDIATYPE_AUXLine21Data, "AUXLine21Data"},
    {kMediaTypeScript, "ScriptCommand"},
    {MEDIASUBTYPE_PCM, "PCM"},
    {MEDIASUBTYPE_IEEE_FLOAT, "IEEE_FLOAT"},
    {MEDIASUBTYPE_MP3, "MP3"},
    {MEDIASUBTYPE_RAW_AAC1, "RAW_AAC1"},
    {MEDIASUBTYPE_DOLBY_AC3, "DOLBY_AC3"},
    {MEDIASUBTYPE_WMAUDIO3, "WMAUDIO3"},
    {MEDIASUBTYPE_WMAUDIO_LOSSLESS, "WMAUDIO_LOSSLESS"},
    {MEDIASUBTYPE_MPEG1AudioPayload, "MPEG1AudioPayload"},
    {kSubtypeMpeg2Audio, "MPEG2_AUDIO"},
    {MEDIASUBTYPE_RGB24, "RGB24"},
    {MEDIASUBTYPE_RGB32, "RGB32"},
    {MEDIASUBTYPE_YUY2, "YUY2"},
    {MEDIASUBTYPE_YV12, "YV12"},
    {MEDIASUBTYPE_I420, "I420"},
    {MEDIASUBTYPE_NV12, "NV12"},
    {MEDIASUBTYPE_H264, "H264"},
    {MEDIASUBTYPE_HEVC, "HEVC"},
    {MEDIASUBTYPE_MP4V, "MP4V"},
    {MEDIASUBTYPE_MPEG1Payload, "MPEG1Payload"},
    {MEDIASUBTYPE_MPEG2_VIDEO, "MPEG2_VIDEO"},
    {kSubtypeDvdSubpicture, "DVD_SUBPICTURE"},
    {MEDIASUBTYPE_MPEG1System, "MPEG1System"},
    {MEDIASUBTYPE_WAVE, "WAVE"},
    {MEDIASUBTYPE_Avi, "Avi"},
    {MEDIASUBTYPE_MPEG2_PROGRAM, "MPEG2_PROGRAM"},
    {MEDIASUBTYPE_MPEG2_TRANSPORT, "MPEG2_TRANSPORT"},
    {FORMAT_None, "None"},
    {FORMAT_VideoInfo, "VideoInfo"},
    {FORMAT_VideoInfo2, "VideoInfo2"},
    {FORMAT_WaveFormatEx, "WaveFormatEx"},
};

QString ShortName(const GUID& guid) {
    for (const NamedGuid& row : kTypeNames) {
        if (row.guid == guid) return QString::fromLatin1(row.name);
    }
    // An unlisted GUID gives "UnKnown " followed by GuidToText of it.
    return QStringLiteral("UnKnown ") + GuidToText(guid);
}

// A BITMAPINFOHEADER's compression as text: its four characters, "RGB" for plain pixels, else
// the number.
QString CompressionText(DWORD compression) {
    if (compression == BI_RGB) return QStringLiteral("RGB");
    QString text;
    for (int i = 0; i < 4; ++i) {
        // The low byte is the first character, so 0x32595559 gives "YUY2". A non-printable byte
        // such as in BI_BITFIELDS (3) makes the result the decimal number, here "3".
        const char c = char(compression >> (8 * i) & 0xFF);
        if (c < 0x20 || c > 0x7E) return QString::number(compression);
        text += QLatin1Char(c);
    }
    return text;
}

QString BitmapText(const BITMAPINFOHEADER& header) {
    // Example: "YUY2 720X480, 16 bits". biHeight is signed, so a top-down bitmap shows a negative
    // height.
    return QStringLiteral("%1 %2X%3, %4 bits")
        .arg(CompressionText(header.biCompression))
        .arg(header.biWidth)
        .arg(header.biHeight)
        .arg(header.biBitCount);
}

// Reads a format block of type T when it is long enough.
template <class T> bool ReadBlock(const QByteArray& block, T& value) {
    // A short block returns false and FormatDetails falls back to the short name. memcpy copies
    // exactly sizeof(T), ignoring trailing bytes and the buffer's alignment.
    if (block.size() < static_cast<qsizetype>(sizeof(T))) return false;
    std::memcpy(&value, block.constData(), sizeof(T));
    return true;
}

QString FormatDetails(const AM_MEDIA_TYPE& type) {
    if (type.formattype == FORMAT_VideoInfo) {
        VIDEOINFOHEADER header;
        if (ReadBlock(type.format, header))
            return QStringLiteral("VideoInfo ") + BitmapText(header.bmiHeader);
    } else if (type.formattype == FORMAT_VideoInfo2) {
        VIDEOINFOHEADER2 header;
        if (ReadBlock(type.format, header))
            return QStringLiteral("VideoInfo2 ") + BitmapText(header.bmiHeader);
    } else if (type.formattype == FORMAT_WaveFormatEx) {
        WAVEFORMATEX wave;
        if (ReadBlock(type.format, wave))
            return QStringLiteral("WaveFormatEx: tag %1, %2 channels, %3 Hz, %4 bits")
                .arg(wave.wFormatTag)
                .arg(wave.nChannels)
                .arg(wave.nSamplesPerSec)
                .arg(wave.wBitsPerSample);
    }
    // This covers both listed format types whose block was too short and every other format type.
    return ShortName(type.formattype);
}

QString Numbered(int number) {
    return GetMessageText(number);
}

QString Detail(int number, const QString& value) {
    // This produces "label : value", the label being a message text.
    return Numbered(number) + QStringLiteral(" : ") + value;
}

QString Quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

QString MediaTypeDescription(const AM_MEDIA_TYPE& mediaType) {
    // Example: "Major Type: Video - Sub Type: YUY2 Format: VideoInfo YUY2 720X480, 16 bits".
    return QStringLiteral("Major Type: ") + ShortName(mediaType.majortype) +
           QStringLiteral(" - Sub Type: ") + ShortName(mediaType.subtype) +
           QStringLiteral(" Format: ") + FormatDetails(mediaType);
}

// It points at the form while ShowFilterGraphTree runs, and the destructor clears it only if it
// still points to that form.
TGraphTreeForm* GraphTreeForm = nullptr;
// When this is empty, the Filter Properties menu item does nothing.
std::function<void(const FilterPtr&)> GraphTreeFilterProperties;

TGraphTreeForm::TGraphTreeForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("GraphTreeForm"));
    setWindowTitle(Numbered(kMessageCaption));
    resize(520, 420);

    GraphTree = new QTreeWidget(this);
    GraphTree->setObjectName(QStringLiteral("GraphTree"));
    GraphTree->setHeaderHidden(true);
    GraphTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GraphTree->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(GraphTree);

    PopupMenu = new QMenu(this);
    CopyItem = PopupMenu->addAction(QStringLiteral("Copy"), this, &TGraphTreeForm::CopySelected);
    ExpandItem = PopupMenu->addAction(QStringLiteral("Expand"), this, &TGraphTreeForm::ExpandAll);
    PropertiesItem = PopupMenu->addAction(QStringLiteral("Filter Properties"), this,
                                          &TGraphTreeForm::ShowSelectedFilterProperties);
    // customContextMenuRequested on a scroll area reports viewport coordinates, so the point is
    // mapped from the viewport, not the tree.
    connect(GraphTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu->popup(GraphTree->viewport()->mapToGlobal(at)); });
}

TGraphTreeForm::~TGraphTreeForm() {
    if (GraphTreeForm == this) GraphTreeForm = nullptr;
}

void TGraphTreeForm::BuildTree(const std::shared_ptr<IGraphBuilder>& graph) {
    // The tree and filters_ are cleared together so that the indices stored in the nodes stay
    // valid; a null graph or failed enumeration leaves both empty.
    GraphTree->clear();
    filters_.clear();
    QList<FilterPtr> filters;
    if (!graph || FAILED(graph->EnumFilters(&filters))) return;
    for (const FilterPtr& filter : filters) {
        if (filter) AddFilterNode(filter);
    }
}

void TGraphTreeForm::AddFilterNode(const FilterPtr& filter) {
    FILTER_INFO info;
    QString name;
    if (SUCCEEDED(filter->QueryFilterInfo(&info))) name = info.achName;
    if (name.isEmpty()) name = Numbered(kMessageUntitled);

    filters_.append(filter);
    auto* node = new QTreeWidgetItem(GraphTree, {name});
    // The stored value is the 1-based position: the third filter stores 3 and NodeFilter subtracts
    // 1. Child rows carry no data, so they map to no filter.
    node->setData(0, Qt::UserRole, static_cast<int>(filters_.size()));

    CLSID clsid;
    const QString classId =
        SUCCEEDED(filter->GetClassID(&clsid)) ? GuidToText(clsid) : Numbered(kMessageUnknown);
    new QTreeWidgetItem(node, {Detail(kMessageClassId, classId)});
    new QTreeWidgetItem(
        node, {Detail(kMessageLibrary, QString::fromUtf8(GetClsidServerPath(classId.toLatin1())))});
    // The file row appears only for source filters that report a non-empty current file.
    if (auto source = QueryInterface<IFileSourceFilter>(filter)) {
        QString file;
        if (SUCCEEDED(source->GetCurFile(&file, nullptr)) && !file.isEmpty())
            new QTreeWidgetItem(node, {Detail(kMessageFile, file)});
    }
    // Both pin groups are always added; they stay empty when EnumPins fails.
    auto* inputs = new QTreeWidgetItem(node, {Numbered(kMessageInputPins)});
    auto* outputs = new QTreeWidgetItem(node, {Numbered(kMessageOutputPins)});

    QList<PinPtr> pins;
    if (FAILED(filter->EnumPins(&pins))) return;
    for (const PinPtr& pin : pins) {
        PIN_DIRECTION direction = PINDIR_INPUT;
        // Pins whose direction cannot be read are left out of both groups.
        if (!pin || FAILED(pin->QueryDirection(&direction))) continue;
        AddPinNode(direction == PINDIR_INPUT ? inputs : outputs, pin);
    }
}

void TGraphTreeForm::AddPinNode(QTreeWidgetItem* parent, const PinPtr& pin) {
    PIN_INFO info;
    const QString name =
        SUCCEEDED(pin->QueryPinInfo(&info)) ? info.achName : Numbered(kMessageUnknown);
    auto* node = new QTreeWidgetItem(parent, {name});

    PinPtr peer;
    // The row reads the connected-to label, the pin label with the quoted peer pin name and, when
    // its filter answers, the on-filter label with the quoted filter name.
    if (SUCCEEDED(pin->ConnectedTo(&peer)) && peer) {
        QString text;
        PIN_INFO peerInfo;
        if (FAILED(peer->QueryPinInfo(&peerInfo))) {
            text = Numbered(kMessageUnknown);
        } else {
            text = Numbered(kMessagePin) + QLatin1Char(' ') + Quoted(peerInfo.achName);
            FILTER_INFO filterInfo;
            if (peerInfo.pFilter && SUCCEEDED(peerInfo.pFilter->QueryFilterInfo(&filterInfo)))
                text += QLatin1Char(' ') + Numbered(kMessageOnFilter) + QLatin1Char(' ') +
                        Quoted(filterInfo.achName);
        }
        new QTreeWidgetItem(node, {Detail(kMessageConnectedTo, text)});
    }
    AM_MEDIA_TYPE type;
    // Only connected pins report a connection media type, so unconnected pins get no type row.
    if (SUCCEEDED(pin->ConnectionMediaType(&type)))
        new QTreeWidgetItem(node, {MediaTypeDescription(type)});
}

FilterPtr TGraphTreeForm::NodeFilter(const QTreeWidgetItem* item) const {
    if (!item) return nullptr;
    bool ok = false;
    // An item without data converts to 0 with ok false, and a value of 0 gives index -1; both
    // cases return null.
    const int index = item->data(0, Qt::UserRole).toInt(&ok) - 1;
    if (!ok || index < 0 || index >= filters_.size()) return nullptr;
    return filters_[index];
}

void TGraphTreeForm::CopySelected() {
    // This copies column 0 of the current item at any level, whether filter, detail or pin row.
    if (QTreeWidgetItem* item = GraphTree->currentItem())
        QGuiApplication::clipboard()->setText(item->text(0));
}

void TGraphTreeForm::ExpandAll() {
    GraphTree->expandAll();
}

void TGraphTreeForm::ShowSelectedFilterProperties() {
    const FilterPtr filter = NodeFilter(GraphTree->currentItem());
    // Nothing happens on a non-filter row or when no callback is set.
    if (filter && GraphTreeFilterProperties) GraphTreeFilterProperties(filter);
}

void ShowFilterGraphTree(const std::shared_ptr<IGraphBuilder>& graph) {
    // Owned by the active window (the main window, when the menu opened it).
    auto form = std::make_unique<TGraphTreeForm>(QApplication::activeWindow());
    GraphTreeForm = form.get();
    // A null graph falls back to CurrentGraph. exec blocks until the modal dialog closes, after
    // which the unique_ptr deletes it and its destructor clears GraphTreeForm.
    form->BuildTree(graph ? graph : CurrentGraph);
    form->exec();
}
