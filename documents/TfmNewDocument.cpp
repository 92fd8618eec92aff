/*
 * Stores a file picked by the user as a new document with a title and a group. Execute drives it:
 * it asks for the file, fills the labels and groups and runs the dialog modally. bbAddClick does
 * the storing through dmData and leaves the new number in DocumentID, which Execute returns. It
 * relies on Execute having set FileName, FolderID and the group fields first.
 */
#include "TfmNewDocument.h"

#include "ApplicationTitle.h"
#include "CheckEntryGroups.h"
#include "ColumnLengths.h"
#include "DocumentErrors.h"
#include "ErrorText.h"
#include "PlainLabel.h"
#include "Prompts.h"
#include "RightCheck.h"
#include "TSecurityClass.h"
#include "TdmData.h"
#include "TfmMain.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmNewDocument* fmNewDocument = nullptr;

namespace {

const QString NoTitleText = QStringLiteral("يحب إدخال معلومة عن الوثيقة");
const QString AddErrorTitle = QStringLiteral("تعذر إدراج الوثيقة");

} // namespace

TfmNewDocument::TfmNewDocument(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmNewDocument"));
    setWindowTitle(QStringLiteral("إضافة وثيقة"));
    setLayoutDirection(Qt::RightToLeft);

    laGroupTitle = plainLabel(this, QStringLiteral("laGroupTitle"), QStringLiteral("المجموعة"));
    cbGroups = new QComboBox(this);
    cbGroups->setObjectName(QStringLiteral("cbGroups"));
    stFileName = plainLabel(this, QStringLiteral("stFileName"));
    stDirectory = plainLabel(this, QStringLiteral("stDirectory"));
    edTitle = new QLineEdit(this);
    edTitle->setObjectName(QStringLiteral("edTitle"));
    edTitle->setLayoutDirection(Qt::RightToLeft);
    // QLineEdit cuts longer text at this limit, including a Title set by Execute.
    edTitle->setMaxLength(ColumnLengths::DocumentTitle);
    bbAdd = new QPushButton(QStringLiteral("إضافة"), this);
    bbAdd->setObjectName(QStringLiteral("bbAdd"));
    bbAdd->setDefault(true);
    bbCancel = new QPushButton(QStringLiteral("إلغاء"), this);
    bbCancel->setObjectName(QStringLiteral("bbCancel"));

    auto* grid = new QGridLayout;
    grid->addWidget(laGroupTitle, 0, 0);
    grid->addWidget(cbGroups, 0, 1);
    grid->addWidget(plainLabel(QStringLiteral("الملف"), this), 1, 0);
    grid->addWidget(stFileName, 1, 1);
    grid->addWidget(plainLabel(QStringLiteral("من الموقع"), this), 2, 0);
    grid->addWidget(stDirectory, 2, 1);
    grid->addWidget(plainLabel(QStringLiteral("تفاصيل"), this), 3, 0);
    grid->addWidget(edTitle, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bbAdd);
    buttons->addWidget(bbCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(bbAdd, &QPushButton::clicked, this, &TfmNewDocument::bbAddClick);
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfmNewDocument::~TfmNewDocument()
{
    // Cleared only by the instance it points to, so the end of another instance leaves it alone.
    if (fmNewDocument == this)
        fmNewDocument = nullptr;
}

bool TfmNewDocument::MayArchive()
{
    const TSecurityClass* s = fmMain != nullptr ? fmMain->Security : nullptr;
    return s != nullptr && (s->CanUseDoc() || s->CanEditAccounts() || s->CanUseStk() || s->CanUseChq());
}

int TfmNewDocument::Execute(const QString& Title, int AFolderID)
{
    FolderID = AFolderID;
    // The object serves run after run; the number of an earlier one must not stay behind.
    DocumentID = -1;
    const QString chosen = prompts().openFile(this, windowTitle(), QString(), QString());
    if (chosen.isEmpty())
        return -1;
    FileName = chosen;
    edTitle->setText(Title);
    const QFileInfo info(chosen);
    stFileName->setText(info.fileName());
    stDirectory->setText(QDir::toNativeSeparators(info.absolutePath() + QLatin1Char('/')));
    const int userID = fmMain != nullptr ? fmMain->UserID : -1;
    // bbAddClick later reads SingleGroup, Groups and GroupID; false ends the run before the dialog
    // opens.
    if (!CheckEntryGroups(userID, laGroupTitle, cbGroups, SingleGroup, Groups, GroupID))
        return -1;
    if (exec() != QDialog::Accepted)
        return -1;
    return DocumentID;
}

void TfmNewDocument::bbAddClick()
{
    if (!MayArchive()) {
        prompts().message(this, ApplicationTitle::get(), QString::fromUtf8(NoRightText), Prompts::Icon::Warning);
        return;
    }
    // Blanks alone are no title, but the trimming is just for this test: the text is passed on as
    // typed.
    if (edTitle->text().trimmed().isEmpty()) {
        prompts().message(this, ApplicationTitle::get(), NoTitleText, Prompts::Icon::Warning);
        return;
    }
    // With several groups, the row chosen in cbGroups is an index into Groups, so both must keep
    // the same order. Index -1 means no chosen row, and the dialog stays open.
    int group = GroupID;
    if (!SingleGroup) {
        const int index = cbGroups->currentIndex();
        if (index < 0 || index >= Groups.size())
            return;
        group = Groups.at(index).GroupID;
    }
    // A failure arrives as an exception or as a negative number with the reason in LastError.
    // Either way the dialog stays open with its entries for another try.
    int id = -1;
    try {
        id = dmData->AddDocument(edTitle->text(), FileName, group, FolderID);
    } catch (const std::exception& e) {
        ShowDocumentsError(AddErrorTitle, ExceptionText(e));
        return;
    }
    if (id < 0) {
        ShowDocumentsError(AddErrorTitle, dmData->LastError);
        return;
    }
    // Set before accept(), which ends exec() and lets Execute read it.
    DocumentID = id;
    accept();
}
