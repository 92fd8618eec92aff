// Every handler that writes to the archive asks for the right where it
// runs: a reader of the documents is refused even when the handler is
// called directly, and nothing is written.

#include "DocumentsFixture.h"

#include "RightCheck.h"
#include "TfmAddFolder.h"
#include "TfmImageForm.h"

#include <QTabWidget>
#include <functional>

namespace {

class RightsTest : public DocumentsFixture
{
};

TEST_F(RightsTest, AReaderIsRefusedByEveryWritingHandler)
{
    const int id = archiveAndCommit(writeFile(QStringLiteral("r.png"), encoded(picture(4, 2), "PNG")),
                                    QStringLiteral("kept"));
    const QString file = writeFile(QStringLiteral("new.txt"), "n");
    login(ReaderID, QStringLiteral("Reader"), QStringLiteral("docreader"));
    std::unique_ptr<TfmDocumentsMod> w(openWindow());
    ASSERT_EQ(listed(w.get()), QStringList{QString::number(id)});
    // What a reader sees: no add buttons, no usable change buttons.
    EXPECT_TRUE(w->bbAddDoc->isHidden());
    EXPECT_TRUE(w->bbAddFolder->isHidden());
    EXPECT_FALSE(w->bbDelete->isEnabled());
    EXPECT_FALSE(w->bbModify->isEnabled());

    const QStringList before = rows(QStringLiteral("select DocumentID, Title, AttachmentID from Documents"))
                               + rows(QStringLiteral("select FolderID from Folders"));
    auto* viewer = new TfmImageForm(nullptr);
    viewer->Setup(id, false, 1, w.get(), QDateTime::currentDateTime(), QStringLiteral("r.png"));
    viewer->SetPicture(picture(4, 2));
    auto* folderDialog = new TfmAddFolder(nullptr);
    folderDialog->edTitle->setText(QStringLiteral("f"));
    folderDialog->GroupID = 10;
    folderDialog->SingleGroup = true;

    const std::vector<std::pair<const char*, std::function<void()>>> handlers = {
        {"documents window: retitle", [&] { w->bbModifyClick(); }},
        {"documents window: delete", [&] { w->bbDeleteClick(); }},
        {"documents window: add document", [&] { w->bbAddDocClick(); }},
        {"documents window: add folder", [&] { w->bbAddFolderClick(); }},
        {"add-folder dialog: add", [&] { folderDialog->bbAddFolderClick(); }},
        {"image viewer: save back", [&] { viewer->bbSaveClick(); }},
    };
    for (const auto& [name, run] : handlers) {
        SCOPED_TRACE(name);
        prompts->clear();
        run();
        ASSERT_FALSE(prompts->recorded().empty());
        EXPECT_EQ(prompts->recorded().front().text, QString::fromUtf8(NoRightText));
        EXPECT_EQ(fmAddFolder, nullptr);
    }
    delete viewer;
    delete folderDialog;

    // The add-document dialog's own button: a user with no right to any
    // module that archives files.
    fmNewDocument->FileName = file;
    fmNewDocument->edTitle->setText(QStringLiteral("sneaked"));
    fmNewDocument->SingleGroup = true;
    fmNewDocument->GroupID = 10;
    prompts->clear();
    fmNewDocument->bbAddClick();
    EXPECT_EQ(prompts->lastText(), QString::fromUtf8(NoRightText));

    dmData->Commit();
    EXPECT_EQ(rows(QStringLiteral("select DocumentID, Title, AttachmentID from Documents"))
                  + rows(QStringLiteral("select FolderID from Folders")),
              before);
}

} // namespace
