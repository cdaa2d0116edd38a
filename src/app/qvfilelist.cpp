/*
 * Implements the index-checked list of shared entry references, and the table that pairs each tag
 * field with its playlist key and script macro. Every indexed access goes through CheckIndex, and
 * AddFile splits a path into the three parts whose concatenation gives it back.
 */
#include "app/qvfilelist.h"

#include <stdexcept>
#include <string>

const TQVTAGField QVTAGFields[12] = {
    {&TQVTAGRec::Title, "tt", "<trackname>"},   {&TQVTAGRec::Genre, "tg", "<genre>"},
    {&TQVTAGRec::Track, "tr", "<track>"},       {&TQVTAGRec::Language, "tl", "<language>"},
    {&TQVTAGRec::Artist, "ta", "<artistname>"}, {&TQVTAGRec::Album, "tb", "<albumname>"},
    {&TQVTAGRec::Year, "ty", "<year>"},         {&TQVTAGRec::Author, "th", "<authorname>"},
    {&TQVTAGRec::Encoder, "te", "<encoder>"},   {&TQVTAGRec::Comment, "tc", "<comment>"},
    {&TQVTAGRec::URL, "tu", "<urllink>"},       {&TQVTAGRec::Copyright, "to", "<copyright>"},
};

void TQVFileList::CheckIndex(int index, int limit) const {
    // limit is inclusive: Insert passes Count() so that inserting at the end is allowed, while
    // Delete and GetItem pass Count()-1, so on an empty list every index throws.
    if (index < 0 || index > limit)
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

int TQVFileList::Add(TQVFileRef entry) {
    items_.append(std::move(entry));
    return Count() - 1;
}

void TQVFileList::Insert(int index, TQVFileRef entry) {
    CheckIndex(index, Count());
    items_.insert(index, std::move(entry));
}

void TQVFileList::Delete(int index) {
    CheckIndex(index, Count() - 1);
    items_.removeAt(index);
}

const TQVFileRef& TQVFileList::GetItem(int index) const {
    CheckIndex(index, Count() - 1);
    return items_.at(index);
}

QString TQVFileList::GetFullPath(int index) const {
    return GetItem(index)->FullPath();
}

int TQVFileList::CountSelected() const {
    int count = 0;
    for (const TQVFileRef& entry : items_)
        if (entry->Selected == 1) ++count;
    return count;
}

void TQVFileList::ClearSelection() {
    for (const TQVFileRef& entry : items_) entry->Selected = 0;
}

int TQVFileList::AddFile(const QString& path) {
    auto entry = std::make_shared<TQVFileClass>();
    // lastIndexOf gives -1 when there is no "/", so nameStart is 0 and Folder stays empty.
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot that starts the name (".hidden") begins no extension: the name stays whole, and Ext
    // must then stay empty so that the three parts still give the path back.
    const bool hasExt = dot > nameStart;
    entry->Folder = path.left(nameStart);
    entry->FileName = hasExt ? path.mid(nameStart, dot - nameStart) : path.mid(nameStart);
    if (hasExt) entry->Ext = path.mid(dot);
    return Add(std::move(entry));
}

int TQVFileList::AddFileOfKind(const QString& path, std::int32_t kind) {
    const int index = AddFile(path);
    items_.at(index)->Kind = kind;
    return index;
}
