/*
 * Reads a text file of comma-separated client lines into an editable grid, then creates an account
 * and a client record for each ticked row. LoadFile passes each line through trimmedLine, notText
 * and ParseLine and fills the grid only when the whole file has passed. From then on the grid is
 * the only store, so bbAddClick checks and writes what the cells hold at that moment, the user's
 * edits included. Adding also needs a group: LoadImportGroups must have filled cbGroups and
 * GroupIDs, which share one index. The first row that fails ends the run.
 */
#include "TfmImportClients.h"

#include "ApplicationTitle.h"
#include "ArabicCodePage.h"
#include "Formatting.h"
#include "LeftToRightColumn.h"
#include "PlainLabel.h"
#include "Prompts.h"
#include "ReadOnlyCell.h"
#include "RightCheck.h"
#include "TAccount.h"
#include "TClient.h"
#include "TSecurityClass.h"
#include "TextLimit.h"
#include "FbTransaction.h"
#include "TfmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QUtf8StringView>
#include <QVBoxLayout>

namespace {

const QString ModuleKey = QStringLiteral("clients");

void tell(QWidget* Parent, const QString& Text)
{
    Prompts::instance().message(Parent, ApplicationTitle::get(), Text, Prompts::Icon::None);
}

// The tick of a row, a check box ticked at loading.
QTableWidgetItem* tickCell()
{
    auto* item = new QTableWidgetItem;
    // Without ItemIsEditable the box can be ticked but no text can be typed into the cell.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    return item;
}

// Why a line of the file is no text: a control character inside it, or
// bytes that are no UTF-8 (unless it is read in the code page). Line counts
// from 1; empty when it is text.
QString notText(const QByteArray& Line, int Number, bool CodePage)
{
    for (const char c : Line) {
        // Where char is signed, a byte such as 0xD9, which begins many Arabic letters in UTF-8,
        // would be -39 and count as a control character; the cast makes it 217.
        const auto b = static_cast<unsigned char>(c);
        // Tab is the one control character allowed inside a line. This test holds in code page
        // mode too, so a file with zero bytes between its letters is refused either way.
        if ((b < 0x20 && b != '\t') || b == 0x7F)
            return QStringLiteral("الملف ليس ملفاً نصياً: في السطر %1 محرف غير مقروء (رمز %2)").arg(Number).arg(b);
    }
    if (!CodePage && !QUtf8StringView(Line).isValidUtf8())
        return QStringLiteral("الملف ليس نصاً بترميز UTF-8: السطر %1 غير مقروء، أو اختر Non-Unicode").arg(Number);
    return QString();
}

// A line without the blanks and control characters around it.
QByteArray trimmedLine(const QByteArray& Line)
{
    // Everything up to 0x20 counts as blank, so the carriage return of a Windows line end goes too
    // and never reaches notText. " 12,Ali\r" has 8 bytes: from stops at 1, to at 7, and the 6
    // bytes "12,Ali" remain. A line of blanks only comes back empty.
    qsizetype from = 0;
    qsizetype to = Line.size();
    while (from < to && static_cast<unsigned char>(Line[from]) <= 0x20)
        ++from;
    while (to > from && static_cast<unsigned char>(Line[to - 1]) <= 0x20)
        --to;
    return Line.mid(from, to - from);
}

} // namespace

TfmImportClients::TfmImportClients(QWidget* parent) : QWidget(parent)
{
    // Closing the window also deletes it, so nothing may use a plain pointer to it afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    buildWindow();
}

void TfmImportClients::buildWindow()
{
    setObjectName(QStringLiteral("fmImportClients"));
    setWindowTitle(QStringLiteral("Import clients"));
    setLayoutDirection(Qt::RightToLeft);

    laTitle = plainLabel(this, QStringLiteral("laTitle"), QStringLiteral("إستيراد ملف عملاء"));
    QFont heading = laTitle->font();
    heading.setBold(true);
    laTitle->setFont(heading);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("X"));
    SpeedButton1->setToolTip(QStringLiteral("إغلاق"));
    cbGroups = new QComboBox(this);
    cbGroups->setObjectName(QStringLiteral("cbGroups"));
    cxNoUnicode = new QCheckBox(QStringLiteral("Non-Unicode"), this);
    cxNoUnicode->setObjectName(QStringLiteral("cxNoUnicode"));
    bbLoad = new QPushButton(QStringLiteral("تحميل الملف"), this);
    bbLoad->setObjectName(QStringLiteral("bbLoad"));
    bbAdd = new QPushButton(QStringLiteral("إضافة"), this);
    bbAdd->setObjectName(QStringLiteral("bbAdd"));
    bbAdd->setDefault(true);

    sgClients = new QTableWidget(0, 5, this);
    sgClients->setObjectName(QStringLiteral("sgClients"));
    // The labels go in by position and must stay in the order of the col constants. RowRefusal
    // quotes these header texts in its messages.
    sgClients->setHorizontalHeaderLabels({QStringLiteral("رقم مسلسل"), QStringLiteral("إختيار"), QStringLiteral("العميل"),
                                          QStringLiteral("رقم البطاقة"), QStringLiteral("رقم الهاتف")});
    sgClients->verticalHeader()->hide();
    sgClients->setColumnWidth(colNumber, 100);
    sgClients->setColumnWidth(colName, 350);
    LimitColumnText(sgClients, colName, TClient::ClientNameLength);
    // Card ids and phone numbers read left to right ("0795 123").
    LeftToRightColumn(sgClients, colCardID, TClient::CardIDLength);
    LeftToRightColumn(sgClients, colPhone, TClient::PhoneLength);

    auto* top = new QHBoxLayout;
    top->addWidget(laTitle, 1);
    top->addWidget(SpeedButton1);
    auto* controls = new QHBoxLayout;
    controls->addWidget(plainLabel(QStringLiteral("المجموعة"), this));
    controls->addWidget(cbGroups, 1);
    controls->addWidget(cxNoUnicode);
    controls->addWidget(bbLoad);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addLayout(controls);
    outer->addWidget(sgClients, 1);
    outer->addWidget(bbAdd, 0, Qt::AlignLeft);

    connect(SpeedButton1, &QToolButton::clicked, this, &QWidget::close);
    connect(bbLoad, &QPushButton::clicked, this, [this] { bbLoadClick(); });
    connect(bbAdd, &QPushButton::clicked, this, [this] { bbAddClick(); });
}

void LoadImportGroups(TfmImportClients* Window)
{
    QStringList names;
    // Names and ids are refilled together, because bbAddClick takes the id at the index chosen in
    // the combo box.
    Window->GroupIDs.clear();
    dmData->FillTableList(QStringLiteral("ClientGroups"), QStringLiteral("GroupID"), QStringLiteral("GroupName"), names,
                          Window->GroupIDs);
    Window->cbGroups->clear();
    Window->cbGroups->addItems(names);
    // A combo box selects its first item when items are added to an empty one. Clearing that makes
    // the user choose a group; bbAddClick refuses index -1.
    Window->cbGroups->setCurrentIndex(-1);
}

// Splits one line by its first two commas and returns false, leaving Client untouched, when
// nothing is left to read. A lone value is the last member, two values are the first and last, and
// three fill all of them. The braces follow the declared member order of TImportedClient, so
// reordering its members would move the values.
bool TfmImportClients::ParseLine(const QString& Line, TImportedClient& Client)
{
    QString line = Line;
    // Quotes are dropped wherever they stand, before the split, so they do not protect a comma
    // between them.
    line.remove(QLatin1Char('"'));
    line.remove(QLatin1Char('\''));
    // The Arabic comma becomes a plain one before the search, so both separate values alike.
    line.replace(QChar(0x060C), QLatin1Char(','));
    line = line.trimmed();
    if (line.isEmpty())
        return false;
    const qsizetype first = line.indexOf(QLatin1Char(','));
    // For "12,0795,Ali" first is 2 and second is 7, so the middle value is the 4 characters from
    // position 3, "0795". Later commas stay in the last value: "12,0795,Ali, Omar" ends with "Ali,
    // Omar".
    const qsizetype second = first < 0 ? -1 : line.indexOf(QLatin1Char(','), first + 1);
    if (first < 0) {
        Client = {QString(), QString(), line};
    } else if (second < 0) {
        Client = {line.left(first).trimmed(), QString(), line.mid(first + 1).trimmed()};
    } else {
        Client = {line.left(first).trimmed(), line.mid(first + 1, second - first - 1).trimmed(),
                  line.mid(second + 1).trimmed()};
    }
    // Only these two values have their digits converted; the name keeps them as written.
    Client.CardID = ArabicDigitsToLatin(Client.CardID);
    Client.Phone = ArabicDigitsToLatin(Client.Phone);
    return true;
}

// Returns false, after telling the user why, when the file cannot be opened or a line is refused;
// the grid then keeps its earlier rows.
bool TfmImportClients::LoadFile(const QString& FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        TfmMain::ShowError(ModuleKey, QStringLiteral("تعذرت قراءة الملف"), FileName);
        return false;
    }
    const QByteArray contents = file.readAll();
    const bool codePage = cxNoUnicode->isChecked();
    // Every line is read before the grid changes: a file that is not text
    // is refused whole, naming its first line that is not.
    QList<TImportedClient> clients;
    // Splitting the raw bytes is sound before decoding, since in UTF-8 the byte 0x0A never occurs
    // inside a longer character. A final line end yields one more, empty line, which ParseLine
    // skips.
    const QList<QByteArray> lines = contents.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray bytes = trimmedLine(lines[i]);
        // The byte order mark is above 0x20, so trimmedLine leaves it, and it would become part of
        // the first value. Blanks may follow it, hence the second trim.
        if (i == 0 && !codePage && bytes.startsWith("\xEF\xBB\xBF"))
            bytes = trimmedLine(bytes.mid(3));
        const QString refusal = notText(bytes, i + 1, codePage);
        if (!refusal.isEmpty()) {
            tell(this, refusal);
            return false;
        }
        TImportedClient client;
        if (ParseLine(codePage ? FromArabicCodePage(bytes) : QString::fromUtf8(bytes), client))
            clients.append(client);
    }
    sgClients->setRowCount(0);
    for (const TImportedClient& client : clients) {
        const int row = sgClients->rowCount();
        sgClients->insertRow(row);
        sgClients->setItem(row, colNumber, ReadOnlyCell(QString::number(row + 1)));
        sgClients->setItem(row, colSelect, tickCell());
        sgClients->setItem(row, colName, new QTableWidgetItem(client.Name));
        sgClients->setItem(row, colCardID, new QTableWidgetItem(client.CardID));
        sgClients->setItem(row, colPhone, new QTableWidgetItem(client.Phone));
    }
    return true;
}

bool TfmImportClients::IsTicked(int Row) const
{
    // A row without a tick item counts as not ticked.
    const QTableWidgetItem* tick = sgClients->item(Row, colSelect);
    return tick && tick->checkState() == Qt::Checked;
}

// Returns the first reason why the row cannot be added, or an empty string when it can. The file's
// values reach the grid unmeasured, so the lengths are tested here.
QString TfmImportClients::RowRefusal(int Row) const
{
    auto cell = [this, Row](int Column) {
        const QTableWidgetItem* item = sgClients->item(Row, Column);
        return item ? item->text() : QString();
    };
    const QString row = QStringLiteral("العميل رقم %1: ").arg(Row + 1);
    if (cell(colName).trimmed().isEmpty())
        return row + QStringLiteral("لابد من كتابة إسم العميل");
    const std::pair<int, int> limits[] = {{colName, TClient::ClientNameLength},
                                          {colCardID, TClient::CardIDLength},
                                          {colPhone, TClient::PhoneLength}};
    for (const auto& [column, most] : limits) {
        // Counts whole characters, not UTF-16 units, so one outside the basic plane counts once
        // where QString::size gives 2. Blanks at the ends count too, and a text of exactly the
        // limit passes.
        const int length = int(cell(column).toUcs4().size());
        if (length > most)
            return row + QStringLiteral("%1 أطول من %2 حرفاً (%3 حرفاً)")
                             .arg(sgClients->horizontalHeaderItem(column)->text())
                             .arg(most)
                             .arg(length);
    }
    return QString();
}

void TfmImportClients::bbLoadClick()
{
    const QString fileName = Prompts::instance().openFile(this, QStringLiteral("تحميل الملف"), QString(),
                                                          QStringLiteral("ملفات نصية (*.txt *.csv);;كل الملفات (*)"));
    // An empty name means no file was chosen and the grid stays as it is. The result of LoadFile
    // can be ignored because it reports its own failures.
    if (!fileName.isEmpty())
        LoadFile(fileName);
}

// Adds one row in two steps, the account first because the client record is stored with its id.
// False means the user should not be offered further rows in this run.
bool TfmImportClients::addRow(int Row, int GroupID, int BranchID)
{
    auto cell = [this, Row](int Column) {
        const QTableWidgetItem* item = sgClients->item(Row, Column);
        return item ? item->text() : QString();
    };
    const QString name = cell(colName);
    const QString cardID = cell(colCardID);
    int accountID = -1;
    // AddAccount reports its own refusal: a code another account holds, an
    // empty name.
    if (!dmData->AddAccount(1, QStringLiteral("CL-") + cardID, name, name, BranchID, 0, false, 0, accountID))
        return false;
    TClient client(dmData->IBConnection1, dmData->SQLTransaction1);
    if (!client.InsertClient(name, QString(), cardID, cell(colPhone), QString(), QString(), QString(), GroupID,
                             accountID)) {
        // Undoes whatever the shared transaction still holds uncommitted, so the next use of it
        // does not carry on from the failed insert.
        dmData->SQLTransaction1->rollbackQuietly();
        TfmMain::ShowError(ModuleKey, QStringLiteral("حدث خطأ أثناء إضافة العميل: ") + cardID, client.GetLastError());
        return false;
    }
    return true;
}

void TfmImportClients::bbAddClick()
{
    if (!HasRight(this, {&TSecurityClass::CanUseClient}))
        return;
    const int index = cbGroups->currentIndex();
    // Index -1 is the state LoadImportGroups leaves behind; the upper bound keeps the lookup in
    // GroupIDs within range.
    if (index < 0 || index >= GroupIDs.size()) {
        tell(this, QStringLiteral("لابد من إختيار مجموعة"));
        return;
    }
    const int groupID = GroupIDs[index];
    const int branchID = dmData->GetClientGroupBranchID(groupID);
    TAccount accounts(dmData->IBConnection1, dmData->SQLTransaction1);
    // The branch found for the group receives all the new accounts, so it must exist and be
    // visible to this user. Without a main window the user id passed is 0.
    if (branchID == -1 || !accounts.IsVisibleToUser(branchID, fmMain ? fmMain->UserID : 0)) {
        tell(this, QStringLiteral("لا يوجد حساب فرعي متاح لهذه المجموعة، لا يمكن إنشاء حسابات للعملاء"));
        return;
    }
    // Every ticked row is checked before the first is added.
    for (int row = 0; row < sgClients->rowCount(); ++row) {
        const QString refusal = IsTicked(row) ? RowRefusal(row) : QString();
        if (!refusal.isEmpty()) {
            tell(this, refusal);
            return;
        }
    }
    int added = 0;
    bool failed = false;
    for (int row = 0; row < sgClients->rowCount(); ++row) {
        if (!IsTicked(row))
            continue;
        if (!addRow(row, groupID, branchID)) {
            failed = true;
            break;
        }
        // Stored: a second run does not add it again.
        sgClients->item(row, colSelect)->setCheckState(Qt::Unchecked);
        ++added;
    }
    // With nothing ticked there is no message and the window stays open. A failure on the very
    // first row still reports a count of 0.
    if (added > 0 || failed)
        tell(this, QStringLiteral("تمت إضافة ") + QString::number(added) + QStringLiteral(" عميل"));
    // Closes only after a run without failure. Otherwise the failed row and those after it are
    // still ticked, ready to be corrected and added again.
    if (added > 0 && !failed)
        close();
}
