#pragma once

#include <QImage>
#include <QString>

// The documents linked to a journal entry (table TransDocuments), read and
// unlinked in the shared transaction of dmData. None of these commits;
// database errors pass to the caller.
namespace EntryDocuments {

// True when the entry has at least one linked document.
bool HasEntryDocuments(int EntryID);
// The first linked DocumentID (the lowest); -1 when there is none.
int GetEntryDocumentID(int EntryID);
// Removes every link of the entry (the documents themselves stay); a
// failure is rolled back and thrown.
void UnlinkEntryDocuments(int EntryID);
// The document's title; empty when there is no such document.
QString GetDocumentTitle(int DocumentID);
// True when the document is a picture (file name ending in ".jpg", ".jpeg"
// or ".png", without regard to case) whose contents, in the document row or
// in its yearly attachments database, can be read as an image; Picture then
// holds it.
bool LoadDocumentPicture(int DocumentID, QImage& Picture);

} // namespace EntryDocuments
