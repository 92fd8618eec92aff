/*
 * Edits the roles: a grid lists them, and a panel of check boxes turns the comma-separated
 * Functions text of the current row into ticks and back. A move in the data set runs afterScroll,
 * which fills the panel through ShowPermissions; bbApplyClick takes the opposite way, puts the
 * panel into the row and saves. Edits wait in the data set's cache until Save applies and commits
 * them in the administrator transaction. The end of that transaction closes the data set, so Save
 * reopens it itself and reopenAfterOtherCommit does so when other code ended it; m_saving tells
 * the two apart.
 */
#include "TfmEditRoles.h"
#include "RightCheck.h"
#include "TSecurityClass.h"

#include "AdminConnection.h"
#include "ApplicationTitle.h"
#include "DBNavigator.h"
#include "DataSetModel.h"
#include "EnterButtons.h"
#include "ErrorText.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Prompts.h"
#include "TdmData.h"
#include "TfmMain.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

// The window frees itself on closing, and its destructor sets this back to null; test it before
// use.
TfmEditRoles* fmEditRoles = nullptr;

namespace {

const QString AppliedPrefix = QStringLiteral("تم تطبيق الصلاحيات على ");
const QString UnnamedRoleText = QStringLiteral("لابد من إدخال إسم السماحية");

// Roles.RoleName and Roles.DESC.
constexpr int RoleNameLength = 50;
constexpr int RoleDescLength = 100;

QCheckBox* box(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QCheckBox(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// Blanks and control characters off both ends.
QString trimControls(const QString& text)
{
    // Everything up to code 32 counts, so tabs and line breaks go as well as spaces. A text made
    // only of such characters gives an empty one, because the second loop stops at start.
    qsizetype start = 0, end = text.size();
    while (start < end && text.at(start).unicode() <= 32)
        ++start;
    while (end > start && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(start, end - start);
}

// Changes A to Z alone, by adding 32: "A" is 65 and becomes "a", 97. ShowPermissions passes both
// the stored text and the names it looks for through here, so the letter case of a stored right
// does not matter.
QString asciiLower(const QString& text)
{
    QString result = text;
    for (QChar& c : result)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return result;
}

} // namespace

TfmEditRoles::TfmEditRoles(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("fmEditRoles"));
    setWindowTitle(QStringLiteral("السماحيات"));
    setLayoutDirection(Qt::RightToLeft);
    resize(760, 560);

    DBNavigator1 = new DBNavigator(this);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The cells cannot be typed into; a role is changed in the panel and brought into its row by
    // bbApply.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setStretchLastSection(true);

    edRole = new QLineEdit(this);
    edRole->setObjectName(QStringLiteral("edRole"));
    edRole->setMaxLength(RoleNameLength);
    edRoleDesc = new QLineEdit(this);
    edRoleDesc->setObjectName(QStringLiteral("edRoleDesc"));
    edRoleDesc->setMaxLength(RoleDescLength);
    cxSysAdm = box(this, "cxSysAdm", QStringLiteral("مدير فني للنظام"));

    const QString admin = QStringLiteral("إدارة");
    const QString write = QStringLiteral("إدخال");
    const QString read = QStringLiteral("قراءة");
    cxAccAdm = box(this, "cxAccAdm", admin), cxAcc = box(this, "cxAcc", write), cxAccRdr = box(this, "cxAccRdr", read);
    cxChqAdm = box(this, "cxChqAdm", admin), cxChq = box(this, "cxChq", write), cxChqRdr = box(this, "cxChqRdr", read);
    cxStkAdm = box(this, "cxStkAdm", admin), cxStk = box(this, "cxStk", write), cxStkRdr = box(this, "cxStkRdr", read);
    // This module has no read box. Its entry in m_modules holds nullptr for the box and the name,
    // so code that walks the modules has to test m.read before using it.
    cxSalAdm = box(this, "cxSalAdm", admin), cxSal = box(this, "cxSal", write);
    cxProcAdm = box(this, "cxProcAdm", admin), cxProc = box(this, "cxProc", write),
    cxProcRdr = box(this, "cxProcRdr", read);
    cxClientAdm = box(this, "cxClientAdm", admin), cxClient = box(this, "cxClient", write),
    cxClientRdr = box(this, "cxClientRdr", read);
    cxDocAdm = box(this, "cxDocAdm", admin), cxDoc = box(this, "cxDoc", write), cxDocRdr = box(this, "cxDocRdr", read);
    // The boxes say Vou, but the rights stored for them are VoucherAdm, Voucher and VoucherRdr.
    // The names in m_modules are the stored ones: if one is changed there, roles already saved
    // with the old name no longer tick its box.
    cxVouAdm = box(this, "cxVouAdm", admin), cxVou = box(this, "cxVou", write), cxVouRdr = box(this, "cxVouRdr", read);

    // In the order the Functions text is written.
    m_modules = {
        {cxAccAdm, cxAcc, cxAccRdr, "AccAdm", "Acc", "AccRdr"},
        {cxChqAdm, cxChq, cxChqRdr, "ChqAdm", "Chq", "ChqRdr"},
        {cxStkAdm, cxStk, cxStkRdr, "StkAdm", "Stk", "StkRdr"},
        {cxSalAdm, cxSal, nullptr, "SalAdm", "Sal", nullptr},
        {cxProcAdm, cxProc, cxProcRdr, "ProcAdm", "Proc", "ProcRdr"},
        {cxClientAdm, cxClient, cxClientRdr, "ClientAdm", "Client", "ClientRdr"},
        {cxDocAdm, cxDoc, cxDocRdr, "DocAdm", "Doc", "DocRdr"},
        {cxVouAdm, cxVou, cxVouRdr, "VoucherAdm", "Voucher", "VoucherRdr"},
    };
    // Matched to m_modules by position alone: a module added or moved there needs its label added
    // or moved here too, or the rows get wrong captions.
    const QString labels[] = {
        QStringLiteral("الحسابات"), QStringLiteral("الشيكات"), QStringLiteral("المخازن"),
        QStringLiteral("المبيعات"), QStringLiteral("اﻹجراءات"), QStringLiteral("العملاء"),
        QStringLiteral("الوثائق"), QStringLiteral("السندات"),
    };

    bbApply = new QPushButton(QStringLiteral("تطبيق"), this);
    bbApply->setObjectName(QStringLiteral("bbApply"));
    bbSave = new QPushButton(QStringLiteral("حفظ"), this);
    bbSave->setObjectName(QStringLiteral("bbSave"));
    BitBtn3 = new QPushButton(QStringLiteral("إغلاق"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    // Enter on the button that has the focus presses it, as Space does.
    for (QPushButton* b : {bbApply, bbSave, BitBtn3})
        EnterPressesButton(b);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("السماحية"), this), 0, 0);
    fields->addWidget(edRole, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("وصف"), this), 1, 0);
    fields->addWidget(edRoleDesc, 1, 1);
    fields->addWidget(cxSysAdm, 2, 1);
    auto* rights = new QGridLayout;
    for (int i = 0; i < m_modules.size(); ++i) {
        const Module& m = m_modules[i];
        rights->addWidget(new QLabel(labels[i], this), i, 0);
        rights->addWidget(m.admin, i, 1);
        rights->addWidget(m.write, i, 2);
        if (m.read)
            rights->addWidget(m.read, i, 3);
        // One handler serves all module boxes, with the box captured to tell them apart. cxSysAdm
        // is not connected, so it can be ticked beside any other right.
        for (QCheckBox* b : {m.admin, m.write, m.read}) {
            if (b)
                connect(b, &QCheckBox::toggled, this, [this, b](bool checked) { boxToggled(b, checked); });
        }
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bbApply);
    buttons->addWidget(bbSave);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn3);
    auto* side = new QVBoxLayout;
    side->addLayout(fields);
    side->addLayout(rights);
    side->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addWidget(DBGrid1, 3);
    body->addLayout(side, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBNavigator1);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    connect(bbApply, &QPushButton::clicked, this, &TfmEditRoles::bbApplyClick);
    connect(bbSave, &QPushButton::clicked, this, &TfmEditRoles::bbSaveClick);
    connect(BitBtn3, &QPushButton::clicked, this, &TfmEditRoles::BitBtn3Click);
    connect(DBNavigator1, &DBNavigator::failed, this, [](const QString& message) {
        TfmMain::AppException(message);
    });

    if (dmData)
        createDataSet();
}

TfmEditRoles::~TfmEditRoles()
{
    // The pointer is cleared only if it still means this window; another one may have been stored
    // there in the meantime.
    if (fmEditRoles == this)
        fmEditRoles = nullptr;
}

void TfmEditRoles::createDataSet()
{
    sqEditRoles = new FbQuery(dmData->ibcSuper, dmData->stSuperTrans, this);
    // The order by RoleID gives a meaning to the row positions that Save and
    // reopenAfterOtherCommit return to. DESC is a reserved word in SQL, hence the quotes around
    // that column name.
    sqEditRoles->setSql(QStringLiteral(
        "select RoleID, RoleName, \"DESC\", Functions from Roles order by RoleID"));
    sqEditRoles->setUpdateSql(QStringLiteral(
        "update Roles set RoleName = :ROLENAME, \"DESC\" = :DESC, Functions = :FUNCTIONS "
        "where RoleID = :OLD_ROLEID"));
    // The insert passes no RoleID, so the grid can show a new role's stored number only after Save
    // has reopened the data set.
    sqEditRoles->setInsertSql(QStringLiteral(
        "insert into Roles (RoleName, \"DESC\", Functions) values (:ROLENAME, :DESC, :FUNCTIONS)"));
    sqEditRoles->setDeleteSql(QStringLiteral("delete from Roles where RoleID = :OLD_ROLEID"));
    sqEditRoles->afterScroll = [this](FbQuery&) { afterScroll(); };
    sqEditRoles->onNewRecord = [this](FbQuery&) { afterInsert(); };

    Datasource1 = new DataSetModel(sqEditRoles,
                                   {{QStringLiteral("ROLEID"), QStringLiteral("رقم مسلسل"), true},
                                    {QStringLiteral("ROLENAME"), QStringLiteral("إسم السماحية"), true},
                                    {QStringLiteral("DESC"), QStringLiteral("تفصيل"), true},
                                    {QStringLiteral("FUNCTIONS"), QStringLiteral("السماحيات"), true}},
                                   this);
    DBGrid1->setModel(Datasource1);
    // The view submits its model whenever its current row changes. It also follows the data set to
    // a row the navigator appends, so the new row would be posted before a name was typed. The
    // call has to come after setModel, which sets up the selection model and that connection.
    QObject::disconnect(DBGrid1->selectionModel(), SIGNAL(currentRowChanged(QModelIndex,QModelIndex)),
                        Datasource1, SLOT(submit()));
    bindCurrentRow(DBGrid1, sqEditRoles);
    DBNavigator1->setDataSet(sqEditRoles);
    // Display widths in characters.
    const int widths[] = {5, 10, 10, 18};
    // The widths follow the order of the model's columns, with 16 pixels added to each. At an
    // average character width of 7 the first column gets 5 * 7 + 16 = 51 pixels.
    const int charWidth = DBGrid1->fontMetrics().averageCharWidth();
    for (int i = 0; i < 4; ++i)
        DBGrid1->setColumnWidth(i, widths[i] * charWidth + 16);
    // Reopening waits for the event loop, so it does not run inside the signal of a transaction
    // that is just ending. With this as the timer's context, a window destroyed in the meantime
    // gets no call.
    connect(dmData->stSuperTrans, &FbTransaction::ended, this, [this] {
        if (!m_saving)
            QTimer::singleShot(0, this, &TfmEditRoles::reopenAfterOtherCommit);
    });
}

void TfmEditRoles::Open()
{
    // The roles as they are now.
    RefreshAdminTransaction();
    sqEditRoles->open();
    // Called outright so that the panel is also right for an empty table, where there is no row to
    // show.
    ShowPermissions();
}

// The state is tested again here because time has passed since the signal. If the transaction
// ended several times in between, the first call reopens the data set and the later ones find it
// open and return.
void TfmEditRoles::reopenAfterOtherCommit()
{
    if (!isVisible() || sqEditRoles->isOpen() || m_saving)
        return;
    // Copied before open, because each move of the data set runs afterScroll, which overwrites
    // m_lastRow.
    const int row = m_lastRow;
    try {
        sqEditRoles->open();
        // Rows count from 0, and there may be fewer than before: with row 7 remembered and 5 rows
        // left, min(7, 4) selects the last one.
        if (row >= 0 && sqEditRoles->recordCount() > 0)
            sqEditRoles->setRecNo(std::min(row, sqEditRoles->recordCount() - 1));
        ShowPermissions();
    } catch (const std::exception& e) {
        TfmMain::AppException(ExceptionText(e));
    }
}

void TfmEditRoles::afterScroll()
{
    m_lastRow = sqEditRoles->recNo();
    ShowPermissions();
    // The name of a role that has one is locked and only its description and rights can be
    // changed; a row without a name leaves the box open. The text tested is the one
    // ShowPermissions has just filled in, so the order of these lines matters.
    edRole->setReadOnly(!edRole->text().isEmpty());
}

// For the new row, afterScroll first empties the panel and unlocks the name box, so typing can
// start there at once.
void TfmEditRoles::afterInsert()
{
    afterScroll();
    edRole->setFocus();
}

void TfmEditRoles::ShowPermissions()
{
    // Without a current row every value below is empty, which clears both edits and unticks all
    // boxes.
    const bool hasRow = sqEditRoles->isOpen() && sqEditRoles->recNo() >= 0;
    auto value = [&](const char* field) {
        return hasRow ? sqEditRoles->field(QLatin1String(field)).asString() : QString();
    };
    edRole->setText(value("ROLENAME"));
    edRoleDesc->setText(value("DESC"));
    // " SysAdm, accrdr" becomes "sysadm,accrdr" and ticks cxSysAdm and cxAccRdr. Names that match
    // no box are ignored here, and PermissionsText does not write them back.
    QString t = asciiLower(trimControls(value("FUNCTIONS")));
    t.remove(QLatin1Char(' '));
    // A right is ticked by its whole name only: "sysadmx" or "xacc" tick nothing.
    const QStringList list = t.split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QSet<QString> names(list.begin(), list.end());
    auto named = [&names](const char* name) { return names.contains(asciiLower(QLatin1String(name))); };
    cxSysAdm->setChecked(named("SysAdm"));
    // Read, write, administer: a box set fires its handler as a click would,
    // so where several rights of a module are named the strongest stays.
    for (const Module& m : std::as_const(m_modules)) {
        if (m.read)
            m.read->setChecked(named(m.readName));
        // With "Acc,AccAdm" stored, this line ticks the write box; the next one ticks the
        // administer box, whose handler takes the write tick off again.
        m.write->setChecked(named(m.writeName));
        m.admin->setChecked(named(m.adminName));
    }
}

// Keeps at most one tick in each module. Unlike with radio buttons, a module may also have none.
void TfmEditRoles::boxToggled(QCheckBox* Box, bool Checked)
{
    // This return also ends the recursion: unticking the other boxes below calls this handler
    // again for each one that changes.
    if (!Checked)
        return;
    for (const Module& m : std::as_const(m_modules)) {
        if (Box != m.admin && Box != m.write && Box != m.read)
            continue;
        for (QCheckBox* other : {m.admin, m.write, m.read}) {
            if (other && other != Box)
                other->setChecked(false);
        }
    }
}

// Builds the text for Functions in a fixed order, with no more than one right for each module.
// Ticks on cxSysAdm, cxAccAdm and cxSal give "SysAdm,AccAdm,Sal"; no tick at all gives an empty
// text.
QString TfmEditRoles::PermissionsText() const
{
    QStringList names;
    if (cxSysAdm->isChecked())
        names << QStringLiteral("SysAdm");
    for (const Module& m : m_modules) {
        if (m.admin->isChecked())
            names << QLatin1String(m.adminName);
        else if (m.write->isChecked())
            names << QLatin1String(m.writeName);
        else if (m.read && m.read->isChecked())
            names << QLatin1String(m.readName);
    }
    return names.join(QLatin1Char(','));
}

// Returns true when the save has to stop. Only inserted and modified rows are looked at, so an
// unnamed role that is already stored and was not touched does not block other edits.
bool TfmEditRoles::RefuseUnnamedRole()
{
    const int nameColumn = sqEditRoles->fieldIndex(QStringLiteral("ROLENAME"));
    for (int row = 0; row < sqEditRoles->recordCount(); ++row) {
        const FbQuery::RowStatus status = sqEditRoles->rowStatus(row);
        if (status != FbQuery::RowStatus::Inserted && status != FbQuery::RowStatus::Modified)
            continue;
        if (!sqEditRoles->valueAt(row, nameColumn).toString().trimmed().isEmpty())
            continue;
        // Moves to the row at fault, so that the panel and the message speak of the same role.
        if (sqEditRoles->recNo() != row)
            sqEditRoles->setRecNo(row);
        prompts().message(this, ApplicationTitle::get(), UnnamedRoleText);
        // Must follow the move: for a name made only of blanks, afterScroll sees a text that is
        // not empty and locks the box.
        edRole->setReadOnly(false);
        edRole->setFocus();
        return true;
    }
    return false;
}

// Brings the panel into the current row and then saves every pending edit of the grid, not just
// this row.
void TfmEditRoles::bbApplyClick()
{
    if (!HasRight(this, {&TSecurityClass::IsSysAdm}))
        return;
    // Tested before the row is touched, so a refusal leaves the data set in the state it was in.
    if (edRole->text().trimmed().isEmpty()) {
        prompts().message(this, ApplicationTitle::get(), UnnamedRoleText);
        edRole->setFocus();
        return;
    }
    try {
        if (sqEditRoles->state() != FbQuery::State::Edit && sqEditRoles->state() != FbQuery::State::Insert) {
            if (sqEditRoles->isEmpty())
                sqEditRoles->append();
            else
                sqEditRoles->edit();
        }
        const QString functions = PermissionsText();
        const QString description = edRoleDesc->text();
        const QString name = edRole->text();
        sqEditRoles->setFieldValue(QStringLiteral("FUNCTIONS"), functions);
        sqEditRoles->setFieldValue(QStringLiteral("DESC"), description);
        if (sqEditRoles->field(QStringLiteral("ROLENAME")).asString() != name)
            sqEditRoles->setFieldValue(QStringLiteral("ROLENAME"), name);
        sqEditRoles->post();
        // False means that Save has already shown why it stopped, so the message of success is
        // skipped.
        if (!Save())
            return;
    } catch (const std::exception& e) {
        TfmMain::AppException(ExceptionText(e));
        return;
    }
    // Save has closed and reopened the data set, so the name comes from the row it returned to.
    // With no row, the message ends after its prefix.
    const QString roleName = sqEditRoles->recNo() >= 0
                                 ? sqEditRoles->field(QStringLiteral("ROLENAME")).asString()
                                 : QString();
    prompts().message(this, ApplicationTitle::get(), AppliedPrefix + roleName);
}

// Saves only what is already in the data set. Ticks and texts changed in the panel without bbApply
// are not read, and the ShowPermissions at the end of Save replaces them with the row's values.
void TfmEditRoles::bbSaveClick()
{
    if (!HasRight(this, {&TSecurityClass::IsSysAdm}))
        return;
    try {
        Save();
    } catch (const std::exception& e) {
        TfmMain::AppException(ExceptionText(e));
    }
}

// Returns false only when an unnamed role stopped it. A database failure leaves as an exception
// after the edits have been put back, so callers need both checks.
bool TfmEditRoles::Save()
{
    // A row still being typed has to be posted first, so that the name check and the saved copy of
    // the cache include it.
    if (sqEditRoles->state() == FbQuery::State::Edit || sqEditRoles->state() == FbQuery::State::Insert)
        sqEditRoles->post();
    // Users name their role: a role without a name could never be given.
    if (RefuseUnnamedRole())
        return false;
    // Noted now because the commit closes the data set and the position is lost with it.
    const int row = sqEditRoles->recNo();
    // What the user typed, to put back if the save fails.
    const FbQuery::Cache edits = sqEditRoles->saveCache();
    // Stays true through the commit or the rollback, so the handler of the transaction's end
    // queues no reopening of its own. Each way out has to reset it, or later commits by other code
    // would leave the grid closed.
    m_saving = true;
    try {
        OpenAdminConnection();
        sqEditRoles->applyUpdates();
        if (dmData->stSuperTrans->isActive())
            dmData->stSuperTrans->commit();
    } catch (...) {
        // Undo the statements that ran, so that no later commit of the
        // administrator transaction makes half of this save permanent; the
        // rollback closes the grid, which gets the edits back for a retry.
        dmData->stSuperTrans->rollbackQuietly();
        // Must come after the rollback, since the closing it causes would take the edits away
        // again.
        sqEditRoles->restoreCache(edits);
        m_saving = false;
        throw;
    }
    m_saving = false;
    // Reads the committed rows back, so the grid shows what the database now holds.
    sqEditRoles->open();
    if (row >= 0 && sqEditRoles->recordCount() > 0)
        sqEditRoles->setRecNo(std::min(row, sqEditRoles->recordCount() - 1));
    ShowPermissions();
    return true;
}

void TfmEditRoles::BitBtn3Click()
{
    close();
}

void TfmEditRoles::closeEvent(QCloseEvent* event)
{
    // Nothing is saved and nothing is asked here: edits that are still in the cache go with the
    // data set.
    if (sqEditRoles)
        sqEditRoles->close();
    QWidget::closeEvent(event);
}
