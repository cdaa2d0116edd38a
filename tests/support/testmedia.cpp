// Test media written by short GStreamer encoding pipelines.

#include "testmedia.h"

#include <QDir>
#include <QFileInfo>

#include <gst/gst.h>

#include <mutex>

namespace testmedia {

namespace {

constexpr int kAudioBuffersPerSecond = 100; // 441 samples at 44100 Hz
// Encode waits at most this long for the end of stream or an error before reporting that encoding
// did not finish.
constexpr GstClockTime kEncodeLimit = 60 * GST_SECOND;

bool InitGStreamer() {
    static std::once_flag once;
    static bool ok = false;
    // call_once runs the initialisation once even when several threads make media together; later
    // calls return the first outcome.
    std::call_once(once, [] { ok = gst_init_check(nullptr, nullptr, nullptr); });
    return ok;
}

// Rounds to the nearest buffer with at least one: 1.5 s gives 150 buffers of 441 samples (1.5 s),
// while 0.001 s gives 0.6, truncated to 0 and raised to 1.
int AudioBuffers(double seconds) {
    return qMax(1, int(seconds * kAudioBuffersPerSecond + 0.5));
}

// Only a source fragment: callers append caps, an encoder and Sink. The fixed 441 samples per
// buffer is what makes kAudioBuffersPerSecond hold at 44100 Hz.
QString Tone(double seconds, int freq, int channels) {
    return QStringLiteral("audiotestsrc num-buffers=%1 samplesperbuffer=441 freq=%2 ! "
                          "audio/x-raw,rate=44100,channels=%3 ! audioconvert")
        .arg(AudioBuffers(seconds))
        .arg(freq)
        .arg(channels);
}

QString Quoted(const QString& path) {
    QString text = path;
    // Backslashes are doubled before quotes are escaped; the other order would double the
    // backslash just added, so a"b must become "a\"b".
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// A table of contents with one chapter per second.
GstToc* Chapters(double seconds) {
    if (!InitGStreamer()) return nullptr;
    GstToc* toc = gst_toc_new(GST_TOC_SCOPE_GLOBAL);
    GstTocEntry* edition = gst_toc_entry_new(GST_TOC_ENTRY_TYPE_EDITION, "edition");
    // The last chapter stretches to the end: 2.5 s gives two chapters, 0–1 s and 1–2.5 s, and 0.5
    // s gives one chapter of 0–0.5 s.
    const int count = qMax(1, int(seconds));
    for (int i = 0; i < count; ++i) {
        const QByteArray uid = "chapter" + QByteArray::number(i + 1);
        GstTocEntry* chapter = gst_toc_entry_new(GST_TOC_ENTRY_TYPE_CHAPTER, uid.constData());
        const gint64 start = gint64(i) * GST_SECOND;
        const gint64 stop = i + 1 == count ? gint64(seconds * GST_SECOND) : start + GST_SECOND;
        gst_toc_entry_set_start_stop_times(chapter, start, stop);
        GstTagList* tags = gst_tag_list_new_empty();
        const QByteArray title = "Chapter " + QByteArray::number(i + 1);
        gst_tag_list_add(tags, GST_TAG_MERGE_REPLACE, GST_TAG_TITLE, title.constData(), nullptr);
        gst_toc_entry_set_tags(chapter, tags);
        // The tags, each chapter and the edition are handed over to their parent, so the caller
        // ends up holding the single reference to toc.
        gst_toc_entry_append_sub_entry(edition, chapter);
    }
    gst_toc_append_entry(toc, edition);
    return toc;
}

// Runs description to its end; the file is the "sink" filesink's location.
QString Encode(const QString& description, const QString& path, QString* error,
               GstToc* toc = nullptr) {
    // Encode owns toc, so every failing return releases it here.
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        if (toc) gst_toc_unref(toc);
        return QString();
    };
    if (!InitGStreamer()) return fail(QStringLiteral("GStreamer cannot start"));
    if (!QDir().mkpath(QFileInfo(path).path())) return fail(QStringLiteral("no folder"));
    GError* parseError = nullptr;
    GstElement* pipeline = gst_parse_launch(description.toUtf8().constData(), &parseError);
    // A pipeline can come back together with a recoverable error; any error counts as failure and
    // the pipeline is dropped.
    if (parseError) {
        const QString why = QString::fromUtf8(parseError->message);
        g_error_free(parseError);
        if (pipeline) gst_object_unref(pipeline);
        return fail(why);
    }
    if (toc) {
        // The table is only used when the description names an element "mux" that accepts one, and
        // it is set before PLAYING so the muxer has it when data flows.
        GstElement* mux = gst_bin_get_by_name(GST_BIN(pipeline), "mux");
        if (mux && GST_IS_TOC_SETTER(mux)) gst_toc_setter_set_toc(GST_TOC_SETTER(mux), toc);
        if (mux) gst_object_unref(mux);
        gst_toc_unref(toc);
        // Cleared so that a later fail() does not release the table a second time.
        toc = nullptr;
    }
    QString why;
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        why = QStringLiteral("the pipeline does not start");
    } else {
        GstBus* bus = gst_element_get_bus(pipeline);
        // Blocks until end of stream, meaning the filesink has written everything, or an error, or
        // kEncodeLimit.
        GstMessage* message = gst_bus_timed_pop_filtered(
            bus, kEncodeLimit, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        if (!message) {
            why = QStringLiteral("encoding did not finish");
        } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            GError* err = nullptr;
            gst_message_parse_error(message, &err, nullptr);
            why = QString::fromUtf8(err ? err->message : "error");
            if (err) g_error_free(err);
        }
        if (message) gst_message_unref(message);
        gst_object_unref(bus);
    }
    // Also reached after a failed start; the pipeline must return to NULL before its last
    // reference is dropped so the file is closed.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    if (!why.isEmpty()) return fail(why);
    return path;
}

QString Sink(const QString& path) {
    // The leading " ! " links the sink after the previous element, and the name "sink" matches
    // Encode's description.
    return QStringLiteral(" ! filesink name=sink location=") + Quoted(path);
}

} // namespace

QString MakeWav(const QString& folder, double seconds, QString* error) {
    const QString path = folder + QStringLiteral("tone.wav");
    // The S16LE caps make audioconvert deliver 16-bit samples to wavenc.
    return Encode(Tone(seconds, 440, 1) + QStringLiteral(" ! audio/x-raw,format=S16LE ! wavenc") +
                      Sink(path),
                  path, error);
}

QString MakeOggVorbis(const QString& folder, double seconds, QString* error) {
    const QString path = folder + QStringLiteral("tone.ogg");
    return Encode(Tone(seconds, 440, 2) +
                      QStringLiteral(" ! taginject tags=\"title=(string)\\\"Test "
                                     "Tone\\\",artist=(string)\\\"Qovra Tests\\\"\""
                                     " ! vorbisenc ! oggmux") +
                      Sink(path),
                  path, error);
}

QString MakeFlac(const QString& folder, double seconds, QString* error) {
    const QString path = folder + QStringLiteral("tone.flac");
    return Encode(Tone(seconds, 440, 2) + QStringLiteral(" ! flacenc") + Sink(path), path, error);
}

QString MakeMp3(const QString& folder, double seconds, QString* error) {
    const QString path = folder + QStringLiteral("tone.mp3");
    return Encode(
        Tone(seconds, 440, 2) +
            QStringLiteral(" ! taginject tags=\"title=(string)\\\"Test Tone\\\"\" ! lamemp3enc ! "
                           "id3v2mux") +
            Sink(path),
        path, error);
}

QString MakeMkvVideoAudio(const QString& folder, double seconds, bool chapters, QString* error) {
    const QString path = folder + QStringLiteral("movie.mkv");
    // 1 s at 25 fps gives 25 frames; 0.01 s gives 0.75, truncated to 0 and raised to 1.
    const int frames = qMax(1, int(seconds * kVideoFps + 0.5));
    // The muxer is declared first under the name mux so each branch can end in "mux." and link to
    // it; the queues keep one branch from stalling the muxer while it waits for the other.
    const QString description =
        QStringLiteral("matroskamux name=mux") + Sink(path) +
        QStringLiteral(" videotestsrc num-buffers=%1 pattern=ball ! "
                       "video/x-raw,format=I420,width=%2,height=%3,framerate=%4/1 ! jpegenc ! "
                       "queue ! mux. ")
            .arg(frames)
            .arg(kVideoWidth)
            .arg(kVideoHeight)
            .arg(kVideoFps) +
        Tone(seconds, 440, 2) + QStringLiteral(" ! vorbisenc ! queue ! mux.");
    // The table is built only when chapters are asked for, and Encode takes it over.
    return Encode(description, path, error, chapters ? Chapters(seconds) : nullptr);
}

QString MakeMkvTwoAudio(const QString& folder, double seconds, QString* error) {
    const QString path = folder + QStringLiteral("dual.mkv");
    // The space separates the quoted sink path from the first source element.
    const QString description =
        QStringLiteral("matroskamux name=mux") + Sink(path) + QLatin1Char(' ') +
        Tone(seconds, 440, 2) +
        QStringLiteral(" ! taginject tags=\"language-code=eng,title=English\" ! vorbisenc ! "
                       "queue ! mux. ") +
        Tone(seconds, 880, 2) +
        QStringLiteral(" ! taginject tags=\"language-code=ger,title=German\" ! vorbisenc ! "
                       "queue ! mux.");
    return Encode(description, path, error);
}

} // namespace testmedia
