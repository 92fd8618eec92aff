#pragma once

// A database with users who keep, read or only share groups with the
// documents archive, the windows the archive uses (settings, error dialog,
// add-document dialog), the yearly attachments databases in the test's
// folder, copies for the desktop written into the test's folder and handed
// to a recorder instead of the desktop, and print previews caught.

#include "AppTest.h"
#include "DocumentOpener.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "PostingOptions.h"
#include "ReportPreview.h"
#include "ScriptedPrompts.h"
#include "TdmData.h"
#include "TfmConfig.h"
#include "TfmDocumentsMod.h"
#include "TfmErrorDlg.h"
#include "TfmMain.h"
#include "TfmNewDocument.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <vector>

class DocumentsFixture : public AppTest
{
protected:
    static constexpr int KeeperID = 600;     // "doc", group 10
    static constexpr int ColleagueID = 601;  // "doc", group 10
    static constexpr int StrangerID = 602;   // "doc", group 20 only
    static constexpr int ReaderID = 603;     // "docrdr", group 10
    static constexpr int LonerID = 604;      // "doc", no group

    void SetUp() override
    {
        DbTest::SetUp();
        usePrivatePaths();
        execAll({
            "insert into Roles (RoleName, Functions) values ('keeper', 'doc')",
            "insert into Roles (RoleName, Functions) values ('docreader', 'docrdr')",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (10, 'Main group', 1)",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (20, 'Branch office', 1)",
            "insert into Users (UserID, Login, FullName, Role) values (600, 'Keeper', 'Keeps files', 'keeper')",
            "insert into Users (UserID, Login, FullName, Role) values (601, 'Colleague', 'Same group', 'keeper')",
            "insert into Users (UserID, Login, FullName, Role) values (602, 'Stranger', 'Other branch', 'keeper')",
            "insert into Users (UserID, Login, FullName, Role) values (603, 'Reader', 'Reads only', 'docreader')",
            "insert into Users (UserID, Login, FullName, Role) values (604, 'Loner', 'No group', 'keeper')",
            "insert into UserGroups (UserID, GroupID) values (600, 10)",
            "insert into UserGroups (UserID, GroupID) values (601, 10)",
            "insert into UserGroups (UserID, GroupID) values (602, 20)",
            "insert into UserGroups (UserID, GroupID) values (603, 10)",
        });
        testdb::addConfig(conn, QDateTime(QDate(2018, 1, 1), QTime(0, 0)));
        conn->transaction()->commit();

        connectData();
        createSettingsWindows();
        dmData->onAttachmentBaseName = [this] { return db->folder() + QStringLiteral("/archive"); };
        login(KeeperID, QStringLiteral("Keeper"), QStringLiteral("keeper"));
        fmNewDocument = new TfmNewDocument();
        QDir(db->folder()).mkpath(QStringLiteral("files"));
        QDir(db->folder()).mkpath(QStringLiteral("copies"));
        DocumentOpener::SetBaseFolderForTest(db->folder() + QStringLiteral("/copies"));
        DocumentOpener::SetOpenerForTest([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        ReportPreview::SetHookForTest([this](std::shared_ptr<const rpt::LaidOutDocument> d, bool) {
            previews.push_back(std::move(d));
        });
    }

    void TearDown() override
    {
        ReportPreview::SetHookForTest({});
        DocumentOpener::SetOpenerForTest({});
        DocumentOpener::SetBaseFolderForTest(QString());
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TfmDocumentsMod*>(w) || w->objectName() == QLatin1String("fmImageForm")
                || w->objectName() == QLatin1String("fmAddFolder"))
                delete w;
        delete fmNewDocument;
        fmNewDocument = nullptr;
        AppTest::TearDown();
    }

    void login(int userID, const QString& name, const QString& role)
    {
        loginAs(userID, name, role);
        fmErrorDlg->close();
    }

    // A file in the test's folder.
    QString writeFile(const QString& name, const QByteArray& contents)
    {
        const QString path = db->folder() + QStringLiteral("/files/") + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(contents);
        return path;
    }

    // A W x H picture, grey, with a red top-left and a blue bottom-right
    // corner.
    static QImage picture(int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(128, 128, 128));
        image.setPixel(0, 0, qRgb(255, 0, 0));
        image.setPixel(w - 1, h - 1, qRgb(0, 0, 255));
        return image;
    }

    static QByteArray encoded(const QImage& image, const char* format)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    }

    // The add-document dialog as a user runs it: the file chosen, the
    // details typed, "إضافة" pressed. A dialog that stays open is cancelled.
    int archive(const QString& path, const QString& title, int folderID = -1)
    {
        prompts->answerOpenFile(path);
        QTimer::singleShot(0, [title] {
            fmNewDocument->edTitle->setText(title);
            QTest::mouseClick(fmNewDocument->bbAdd, Qt::LeftButton);
            if (fmNewDocument->isVisible())
                fmNewDocument->reject();
        });
        return fmNewDocument->Execute(QString(), folderID);
    }

    // archive, then the caller's commit.
    int archiveAndCommit(const QString& path, const QString& title, int folderID = -1)
    {
        const int id = archive(path, title, folderID);
        dmData->Commit();
        return id;
    }

    // A documents window opened as the main window opens it (or on a folder).
    TfmDocumentsMod* openWindow(int documentID = -1, bool selectMode = false, int folderID = -1)
    {
        auto* w = new TfmDocumentsMod(nullptr);
        w->Open(documentID, selectMode, folderID);
        return w;
    }

    // The DocumentIDs the window lists, in order.
    static QStringList listed(const TfmDocumentsMod* w)
    {
        QStringList ids;
        for (int r = 0; r < w->DBGrid1->rowCount(); ++r)
            ids << w->DBGrid1->item(r, TfmDocumentsMod::ColDocumentID)->text();
        return ids;
    }

    static void selectDocument(TfmDocumentsMod* w, int documentID)
    {
        for (int r = 0; r < w->DBGrid1->rowCount(); ++r)
            if (w->DBGrid1->item(r, TfmDocumentsMod::ColDocumentID)->text() == QString::number(documentID))
                w->DBGrid1->setCurrentCell(r, TfmDocumentsMod::ColTitle);
    }

    // Rows of a query as text, read from the test's own connection.
    QStringList rows(const QString& sql, const QVariantMap& params = {})
    {
        conn->transaction()->commit();
        const QStringList result = testdb::rows(conn, sql, params);
        conn->transaction()->commit();
        return result;
    }

    // The stored bytes of a document, wherever they are kept, read as the
    // program reads them.
    QByteArray storedBytes(int documentID)
    {
        dmData->Commit();
        FbQuery row(dmData->IBConnection1, dmData->SQLTransaction1);
        row.setSql(QStringLiteral("select AttachmentID, AttachmentDatabase, Contents, InsertTime from Documents "
                                  "where DocumentID = :D"));
        row.setParam(QStringLiteral("D"), documentID);
        row.open();
        const std::optional<QByteArray> bytes = dmData->OpenDocumentContents(row);
        return bytes.value_or(QByteArray());
    }

    ScopedScriptedPrompts prompts;
    std::vector<QUrl> opened;
    std::vector<std::shared_ptr<const rpt::LaidOutDocument>> previews;
};
