// Creation of the main window: the start state of the process before any setting is loaded.

#include "mainwindow/mainunit.h"

#include "app/functiontables.h"
#include "app/settingvars.h"
#include "audio/QvDSPFilter.h"
#include "platform/graph/audiorenderer.h"
#include "platform/graph/filterregistry.h"
#include "platform/graph/videorenderer.h"
#include "utilities/programpaths.h"

#include <QScreen>

#include <algorithm>

namespace {

// Centres the window on the monitor it is on.
void CentreOnOwnMonitor(QWidget& window) {
    const QScreen* screen = window.screen();
    if (!screen) return;
    const QRect monitor = screen->geometry();
    // Relative to the monitor's origin, so that a monitor not at 0,0 gets the window too.
    window.move(monitor.x() + (monitor.width() - window.width()) / 2,
                monitor.y() + (monitor.height() - window.height()) / 2);
}

// The archive decoders of the built-in default: extension, "," and command line, each ended by "|".
QString DefaultArchDecoders() {
    const QString sevenZip = QStringLiteral("\"%programfiles%/7-Zip/7z.exe\" x \"%n\" \"-o%p\"");
    const QString albumSplit =
        QStringLiteral("\"%programfiles%/albw/mp3splt.exe\" -w \"%n\" -d \"%p\"");
    QString list;
    for (const char* ext :
         {"7Z", "ALBW", "ARJ", "BZ2", "CAB", "CBR", "CBZ", "IMG", "ISO", "RAR", "ZIP"}) {
        const QString name = QString::fromLatin1(ext);
        list += name + QLatin1Char(',') + (name == QLatin1String("ALBW") ? albumSplit : sevenZip) +
                QLatin1Char('|');
    }
    return list;
}

} // namespace

void TMainForm::FormCreate() {
    // The graph layer's own classes, then the filters published into the registry store with their
    // stored merits applied: every graph of the process is built after this.
    platform::graph::RegisterVideoRendererClasses();
    platform::graph::RegisterAudioRendererClasses();
    RegisterQvDSPFilter();
    platform::graph::SyncFilterRegistry();

    // Defaults that depend on the system, for the newest system the settings know; stored values
    // override them.
    OPPriorityEx = 3;
    OPCMDefRenderer = 7;
    CustDVDVidRender = 6;
    OPWMVidRender = 6;

    LoadResampler();
    Amplify = std::make_unique<TQvAmplify>();
    Equalizer = std::make_unique<TQvEqualizer>();
    Equalizer->SetFFTSize(TQvFFTSize::fts2048);
    DSPPluginList = std::make_unique<TqvDSPPluginList>();
    DSPPluginList->SetDirectory(ProgramFolder + QStringLiteral("Plugins"));

    // The dispatch tables: slot n runs function n of the name tables.
    for (int i = 0; i < FnFunctionCount; ++i) FnMethods[i] = FnFunctions[i].Handler;
    for (int i = 0; i < ExFunctionCount; ++i) ExMethods[i] = ExFunctions[i].Handler;

    QueryCancelAutoPlayMessage =
        platform::RegisterWindowMessage(QStringLiteral("QueryCancelAutoPlay")) & 0xFFFF;

    ChapterList.clear();
    EditorDisplayList.clear();

    OSDFont = QFont(QStringLiteral("Arial"), 12, QFont::Bold);
    OSDFontColor = 0xFFFFFF;
    NavFont = QFont(QStringLiteral("Arial"), 12, QFont::Bold);
    NavFontColor = 0xFFFFFF;
    TagFont = QFont(QStringLiteral("Arial"), 9, QFont::Bold);
    TagFontColor = 0xC0E0E0;
    TimeLinePosFont = QFont(QStringLiteral("Arial"), 12, QFont::Normal);
    {
        const QColor tip = palette().color(QPalette::ToolTipText);
        TimeLinePosFontColor = DWORD(tip.red()) | DWORD(tip.green()) << 8 | DWORD(tip.blue()) << 16;
    }
    PlayListFont = QFont(QStringLiteral("Arial"));
    PlayListFont.setPixelSize(12);

    // The control bar's default functions: play, stop, next and previous chapter, full screen,
    // open, exit; on DVDs also rewind, fast forward and eject.
    std::fill(std::begin(VisibleMediaButtons), std::end(VisibleMediaButtons), false);
    std::fill(std::begin(VisibleDVDButtons), std::end(VisibleDVDButtons), false);
    for (int index : {0, 2, 4, 5, 36, 44, 53}) VisibleMediaButtons[index] = true;
    for (int index : {0, 19, 18, 2, 4, 5, 36, 44, 83, 53}) VisibleDVDButtons[index] = true;

    OPVideoFormats =
        "3GP;3G2;ASF;AVI;AVS;DVR-MS;DIVX;EVO;FLC;FLI;FLV;HDMOV;M2V;M2TS;M4V;MKV;MOD;MOV;"
        "MP4;MPEG;MPG;MPLS;MTS;OGM;OGV;PART;VP6;VP7;VOB;RM;RAM;RMM;RMVB;SWF;TOD;TS;TP;"
        "WEBM;WMV;!UT";
    OPAudioFormats =
        "AAC;AC3;AIFF;AMR;APE;CDA;DTS;FLAC;M4A;M4B;MID;MKA;MP2;MP3;MPA;MPC;OFR;OGG;RA;WAV;"
        "WEBA;WMA;WV";
    OPPictureFormats = "BMP;GIF;JPEG;JPG;JPS;PNG";
    OPPlayListFormats = "ASX;B4S;M3U;PLS;WAX;WMX;WPL;WVX;QVL";
    OPSubFormats = "ASS;MKS;RAR;RT;SMI;SUB;SRT;SSA;USF";
    OPExecFormats = "BWT;CCD;CDI;CUE;GRF;MDS;NRG";
    OPArchFormats = "7Z;ALBW;ARJ;BZ2;CAB;CBR;CBZ;IMG;ISO;RAR;ZIP";
    OPAutoGetDuration = QStringLiteral("AVI;CDA;FLAC;M2TS;MKA;MKV;MOV;MP3;MP4;MPA;MPLS;OGG;WMA");
    OPArchDecoders = DefaultArchDecoders();
    OPFilterBlackList = "{AA59CBFA-F731-49E9-BE78-08665F339EFC}|BiCubic Resizer,"
                        "{79A00187-F159-4B89-981B-F81D51504201}|DivX Antifreeze,"
                        "{112A878C-8C2A-41F8-A93A-48CC830649D1}|DeDynamic Audio Filter,"
                        "{CB51EFC1-40D6-11D3-B265-00A0C9A3A56F}|Ligos MPEG Splitter,"
                        "{D3CD7858-971A-4838-ACEC-40CA5D529DC8}|Morgan Stream Switcher,"
                        "{0D56C6F9-8BBB-4FD9-B389-AF3C0BCF7F4A}|SpeedMachine,"
                        "{00A95963-3BE5-48C0-AD9F-3356D67EA09D}|Subtitle Mixer,"
                        "{52780691-D7FB-4335-B38E-EC40280EDC57}|Subtitle Parser,"
                        "{18572B81-97AD-11D5-BE82-0000E8EFB996}|TFM Audio Filter,"
                        "{7643A2D7-7763-4458-929C-0AF76CBB3423}|TimeMachine";

    delete CurrentEntry;
    CurrentEntry = new TQVFileClass;

    CentreOnOwnMonitor(*this);
    setAcceptDrops(true);
}
