#pragma once
// Test media made on the spot with GStreamer encoders (a sine tone, a moving test picture), so that
// tests and benchmarks play real files without shipping any.
//
// Each maker writes one file into folder (a path with a trailing slash, e.g. testenv::NewFolder())
// and returns the file's path; on failure it returns an empty string and, when error is given, the
// reason. They block until the file is complete (a few milliseconds per second of media) and may
// be called from any thread.

#include <QString>

namespace testmedia {

// Mono 16-bit PCM at 44100 Hz in a RIFF WAVE file ("tone.wav").
QString MakeWav(const QString& folder, double seconds = 1.0, QString* error = nullptr);

// Stereo Vorbis at 44100 Hz in Ogg ("tone.ogg"), with the title tag "Test Tone" and the artist
// tag "Qovra Tests".
QString MakeOggVorbis(const QString& folder, double seconds = 1.0, QString* error = nullptr);

// Stereo FLAC at 44100 Hz ("tone.flac").
QString MakeFlac(const QString& folder, double seconds = 1.0, QString* error = nullptr);

// Stereo MP3 at 44100 Hz with an ID3v2 tag ("tone.mp3").
QString MakeMp3(const QString& folder, double seconds = 1.0, QString* error = nullptr);

// Matroska with one video stream (kVideoWidth x kVideoHeight at kVideoFps frames a second, every
// frame a key frame) and one Vorbis audio stream ("movie.mkv"). With chapters, the file carries a
// table of contents: one chapter per second, named "Chapter 1", "Chapter 2"...
inline constexpr int kVideoWidth = 320;
inline constexpr int kVideoHeight = 240;
inline constexpr int kVideoFps = 25;
QString MakeMkvVideoAudio(const QString& folder, double seconds = 1.0, bool chapters = false,
                          QString* error = nullptr);

// Matroska with two Vorbis audio streams ("dual.mkv"): the first tagged language "eng" and title
// "English", the second "ger" and "German"; the first is a 440 Hz tone, the second 880 Hz.
QString MakeMkvTwoAudio(const QString& folder, double seconds = 1.0, QString* error = nullptr);

} // namespace testmedia
