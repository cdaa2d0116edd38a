#pragma once
// The media entry and the media list: one record type for a media item wherever the player lists
// media (the playlist, the library and file panels, the download panels, the play history and the
// lists built while a folder, playlist file or hand-over is expanded), and the ordered list of such
// entries. Plain data; the code that fills the fields lives with the playlist, the panels, the tag
// worker and the download trackers.
//
// An entry and a list are used on one thread at a time (the GUI thread, or the tag scanner for the
// entries it was handed); neither locks.

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

// The media tags of an entry: twelve texts, in this order. The tag readers fill only fields that
// are still empty, so the first reader to supply a field wins.
struct TQVTAGRec {
    QString Title;
    QString Genre;
    QString Track;
    QString Language;
    QString Artist;
    QString Album;
    QString Year;
    QString Author;
    QString Encoder;
    QString Comment;
    QString URL;
    QString Copyright;

    bool operator==(const TQVTAGRec&) const = default;
};

// One field of the tag record with the two-letter key the playlist file stores it under and the
// tag-script macro that shows it.
struct TQVTAGField {
    QString TQVTAGRec::*Field;
    const char* PlaylistKey; // "tt"
    const char* ScriptMacro; // "<trackname>"
};

// The twelve fields in record order.
extern const TQVTAGField QVTAGFields[12];

// One media entry. The full path is always Folder + FileName + Ext; every producer splits a path
// so that this concatenation gives it back.
class TQVFileClass {
public:
    // Folder of the file with its trailing "/"; for an address, its leading part as the producer
    // splits it.
    QString Folder;
    // File name without extension; for an address, the rest after Folder.
    QString FileName;
    // Extension with its dot; empty when there is none.
    QString Ext;
    // Arguments of the shortcut the entry was resolved from; passed on when an executable entry is
    // opened.
    QString Arguments;
    // Last-write time as a date-time serial (days since 1899-12-30). Panels use negative values as
    // sort keys of synthetic rows: -2.0 parent-folder row, -1.0 list-head row; addresses carry 1.0.
    double FileDate = 0;
    // Moment the entry was created, as a date-time serial (1.0 for addresses).
    double DateAdded = 0;
    // File size in bytes; 0 for addresses.
    std::int64_t Size = 0;
    // Length in seconds; 0 until measured.
    double Duration = 0;
    // Whole seconds fixed by the playlist file ("fd="); when not 0 it replaces the measured length.
    double FixedDuration = 0;
    // File-kind code (utilities/mediakinds.h), or a panel code: 8 folder, 9 parent-folder row,
    // 15 list-head row.
    std::int32_t Kind = 0;
    std::uint8_t HasSubtitle = 0;     // a subtitle file for this media was found
    std::uint8_t SubtitleChecked = 0; // HasSubtitle has been computed
    std::uint8_t PlayedMark = 0;      // in the play cache, or the media now open
    std::uint8_t Selected = 0;        // 1 = selected
    std::uint8_t FromShortcut = 0;    // resolved from a shortcut during a folder scan
    // 1 on the synthetic list-head row of a panel.
    std::int32_t ListHead = 0;
    // -1 none, 0 matched to a uTorrent download, 1 matched to an eMule download.
    std::int32_t DownloadSource = -1;
    // Percentage downloaded, 0..100; -1.0 none.
    float DownloadPercent = -1.0f;
    TQVTAGRec Tag;

    // Copies every field of source, the tag record as a whole.
    void Assign(const TQVFileClass& source) { *this = source; }

    QString FullPath() const { return Folder + FileName + Ext; }
};

// Entries are shared: a list holds references, and removing an entry from a list or clearing the
// list never invalidates an entry that someone else still holds. The last holder frees it.
using TQVFileRef = std::shared_ptr<TQVFileClass>;

// An ordered list of entry references with index-checked access. Every operation taking an index
// throws std::out_of_range for an index outside 0..Count()-1 (0..Count() for Insert); callers
// check their indices first.
class TQVFileList {
public:
    int Count() const { return static_cast<int>(items_.size()); }

    // Appends the entry; returns its index.
    int Add(TQVFileRef entry);
    void Insert(int index, TQVFileRef entry);
    // Removes the reference at index.
    void Delete(int index);
    // Removes all references.
    void Clear() { items_.clear(); }

    const TQVFileRef& GetItem(int index) const;
    // Folder + FileName + Ext of the entry at index.
    QString GetFullPath(int index) const;

    // Number of entries whose Selected is exactly 1.
    int CountSelected() const;
    // Sets Selected to 0 in every entry.
    void ClearSelection();

    // Creates an entry for path and appends it; returns its index. Folder is the path up to and
    // including its last "/", FileName the name without extension (a name whose only "." is its
    // first character has none), Ext the rest of the name from its last "."; the three concatenated
    // give the path back. Every other field keeps its constructed value.
    int AddFile(const QString& path);
    // AddFile, then sets Kind.
    int AddFileOfKind(const QString& path, std::int32_t kind);

    QList<TQVFileRef>::const_iterator begin() const { return items_.cbegin(); }
    QList<TQVFileRef>::const_iterator end() const { return items_.cend(); }

private:
    void CheckIndex(int index, int limit) const;

    QList<TQVFileRef> items_;
};
