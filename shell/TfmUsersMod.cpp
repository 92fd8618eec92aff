/*
 * Keeps the grid of users in step with the database by reloading it whole: FillUsers runs at
 * construction, on a search and after each dialog ends, so no handler edits rows itself. The edit
 * and delete handlers take their target from selectedUserID, which reads the key back from the
 * grid's first column. User lives from FormCreate until FormClose, or until the destructor when
 * the window goes without a close event. A failed load is shown to the user and leaves the window
 * open.
 */
#include "TfmUsersMod.h"

#include "AdminConnection.h"
#include "ErrorText.h"
#include "ModulePageBar.h"
#include "TUser.h"
#include "TdmData.h"
#include "TfmAddUser.h"
#include "TfmDelUser.h"
#include "TfmMain.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString Caption = QStringLiteral("إدارة المستخدمين");

} // namespace

TfmUsersMod::TfmUsersMod(QWidget* parent)
    : QWidget(parent)
{
    // Closing deletes the window, so it has to be created with new, and a pointer to it must not
    // be used after close().
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("fmUsersMod"));
    setWindowTitle(Caption);
    setLayoutDirection(Qt::RightToLeft);
    resize(800, 500);

    laHeading = new QLabel(Caption, this);
    laHeading->setObjectName(QStringLiteral("laHeading"));
    QFont headingFont = laHeading->font();
    headingFont.setBold(true);
    headingFont.setPointSize(headingFont.pointSize() + 4);
    laHeading->setFont(headingFont);
    SpeedButton1 = moduleCloseButton(this, QStringLiteral("SpeedButton1"));

    edSearch = new QLineEdit(this);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setMaxLength(100);
    bbSearch = new QPushButton(QStringLiteral("بحث"), this);
    bbSearch->setObjectName(QStringLiteral("bbSearch"));

    sgUsers = new QTableWidget(0, 4, this);
    sgUsers->setObjectName(QStringLiteral("sgUsers"));
    sgUsers->setHorizontalHeaderLabels({QStringLiteral("رقم المستخدم"), QStringLiteral("إسم الدخول"),
                                        QStringLiteral("إسم المستخدم"), QStringLiteral("الصلاحية")});
    sgUsers->verticalHeader()->hide();
    sgUsers->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgUsers->setSelectionMode(QAbstractItemView::SingleSelection);
    // The cells must stay read-only: column 0 is the key that selectedUserID parses, and a double
    // click is meant to open the edit dialog, not a cell editor.
    sgUsers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int widths[] = {100, 120, 250, 140};
    for (int i = 0; i < 4; ++i)
        sgUsers->setColumnWidth(i, widths[i]);

    bbAdd = new QPushButton(QStringLiteral("إضافة"), this);
    bbAdd->setObjectName(QStringLiteral("bbAdd"));
    bbEdit = new QPushButton(QStringLiteral("تعديل"), this);
    bbEdit->setObjectName(QStringLiteral("bbEdit"));
    bbDeleteClient = new QPushButton(QStringLiteral("حذف"), this);
    bbDeleteClient->setObjectName(QStringLiteral("bbDeleteClient"));

    auto* top = new QHBoxLayout;
    top->addWidget(laHeading);
    top->addStretch(1);
    top->addWidget(SpeedButton1, 0, Qt::AlignTop);
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("بحث"), this));
    search->addWidget(edSearch, 1);
    search->addWidget(bbSearch);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bbAdd);
    buttons->addWidget(bbEdit);
    buttons->addWidget(bbDeleteClient);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(search);
    layout->addWidget(sgUsers, 1);
    layout->addLayout(buttons);

    // Enter in the search box searches, as the default button would.
    connect(edSearch, &QLineEdit::returnPressed, this, &TfmUsersMod::bbSearchClick);
    connect(bbSearch, &QPushButton::clicked, this, &TfmUsersMod::bbSearchClick);
    connect(bbAdd, &QPushButton::clicked, this, &TfmUsersMod::bbAddClick);
    connect(bbEdit, &QPushButton::clicked, this, &TfmUsersMod::bbEditClick);
    // The signal's row and column are dropped; the double click has already made its row the
    // current one, which is where bbEditClick looks.
    connect(sgUsers, &QTableWidget::cellDoubleClicked, this, &TfmUsersMod::bbEditClick);
    connect(bbDeleteClient, &QPushButton::clicked, this, &TfmUsersMod::bbDeleteClientClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TfmUsersMod::SpeedButton1Click);

    // An exception leaving the constructor would skip the destructor, and a User already created
    // would leak.
    try {
        FormCreate();
    } catch (const std::exception& e) {
        // As in any handler: the window stays, empty.
        TfmMain::AppException(ExceptionText(e));
    }
}

TfmUsersMod::~TfmUsersMod()
{
    // Null after FormClose, so the usual close does not delete it twice.
    delete User;
}

void TfmUsersMod::FormCreate()
{
    // Created before the connection is opened: if opening throws, User exists all the same and a
    // later search can try again.
    User = new TUser(dmData->ibcSuper, dmData->stSuperTrans);
    OpenAdminConnection();
    FillUsers();
}

void TfmUsersMod::FillUsers()
{
    // Emptied before anything can fail, so each early return below leaves no rows of an earlier
    // search.
    sgUsers->setRowCount(0);
    TUsers users;
    const QString failureTitle = QStringLiteral("حدث خطأ أثناء البحث عن المستخدمين");
    try {
        // The users as they are now, not as an older snapshot of the
        // administrator transaction saw them.
        RefreshAdminTransaction();
    } catch (const std::exception& e) {
        TfmMain::ShowError(QStringLiteral("login"), failureTitle, ExceptionText(e), false);
        return;
    }
    // FormClose leaves User null, and a reload may still be asked for after that.
    if (!User)
        return;
    if (!User->SearchUsers(edSearch->text(), users)) {
        TfmMain::ShowError(QStringLiteral("login"), failureTitle, User->LastError, false);
        return;
    }
    // The rows must exist before setItem is called, as the table ignores an item outside its
    // range. The table owns the items.
    sgUsers->setRowCount(int(users.size()));
    for (int row = 0; row < users.size(); ++row) {
        const TUserInfo& u = users[row];
        const QString texts[] = {QString::number(u.UserID), u.Login, u.FullName, u.Role};
        for (int column = 0; column < 4; ++column)
            sgUsers->setItem(row, column, new QTableWidgetItem(texts[column]));
    }
}

// Works from the current row, which is -1 when there is none, and turns the text of column 0 back
// into a number: "17" gives 17. A missing cell or text that is no number gives -1 too, so callers
// need only test for a negative value.
int TfmUsersMod::selectedUserID() const
{
    const int row = sgUsers->currentRow();
    if (row < 0 || row >= sgUsers->rowCount() || !sgUsers->item(row, 0))
        return -1;
    bool ok = false;
    const int id = sgUsers->item(row, 0)->text().toInt(&ok);
    return ok ? id : -1;
}

void TfmUsersMod::bbSearchClick()
{
    FillUsers();
}

void TfmUsersMod::bbAddClick()
{
    auto* dialog = new TfmAddUser();
    dialog->NewUser();
    dialog->exec();
    // Reloads however the dialog ended, so a cancelled one costs only a query.
    FillUsers();
}

void TfmUsersMod::bbEditClick()
{
    const int userID = selectedUserID();
    if (userID < 0)
        return;
    auto* dialog = new TfmAddUser();
    // Without a main window the dialog is told false for Embedded.
    dialog->EditUser(userID, fmMain ? fmMain->Embedded : false);
    dialog->exec();
    FillUsers();
}

void TfmUsersMod::bbDeleteClientClick()
{
    const int userID = selectedUserID();
    if (userID < 0)
        return;
    auto* dialog = new TfmDelUser();
    dialog->Setup(userID);
    dialog->exec();
    FillUsers();
}

void TfmUsersMod::SpeedButton1Click()
{
    close();
}

void TfmUsersMod::closeEvent(QCloseEvent* event)
{
    // User is released here already, as the window itself is deleted only later, when control is
    // back in the event loop.
    FormClose();
    event->accept();
}

void TfmUsersMod::FormClose()
{
    delete User;
    User = nullptr;
}
