/*
 * Writes the remaining rows of a row source as CSV and settles the name they go to. CsvFileName
 * completes the name and asks before an existing file is replaced; ExportToCSV asks nothing, so
 * the question belongs before the export. Each cell takes its text from the caller's exact units
 * or else from the table's value, and both pass through CsvField.
 */
#include "CsvExport.h"

#include "LedgerReport.h"
#include "Money.h"
#include "PostingOptions.h"
#include "Prompts.h"
#include "Report.h"
#include "SafeFile.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString ReplaceCaption = QStringLiteral("تصدير الملف");
const QString ReplaceQuestion = QStringLiteral("الملف موجود، هل تريد إستبداله؟\n");

QString plainText(const QVariant& Value)
{
    if (!Value.isValid() || Value.isNull())
        return QString();
    switch (Value.typeId()) {
    case QMetaType::Double:
        return Ledger::PlainNumber(Value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
        return Value.toString();
    default:
        // Text a spreadsheet would run is guarded; numbers stay numbers.
        return Ledger::CsvText(Value.toString());
    }
}

} // namespace

bool CsvFileName(QWidget* Parent, QString& FileName)
{
    if (!QFileInfo(FileName).suffix().isEmpty())
        return true;
    FileName += QStringLiteral(".csv");
    // The marks U+2066 and U+2069 isolate the path as left-to-right text, so that its parts keep
    // their order inside the Arabic question.
    return !QFileInfo::exists(FileName)
           || prompts().question(Parent, ReplaceCaption, ReplaceQuestion + QChar(0x2066) + FileName + QChar(0x2069));
}

bool ExportToCSV(rpt::TableRowSource& Source, const QString& Path, const QString& FileName, const QString&,
                 QString& ErrorText, const ExactUnits& Exact)
{
    ErrorText.clear();
    // ErrorText is already empty here, which lets the caller tell a table without rows from a
    // failed write.
    if (Source.Eof())
        return false;
    QString name = FileName;
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".csv");
    // Written beside the file and put in its place only once whole: a full
    // disk leaves an older file of that name as it was.
    SafeFile file(Path + name);
    if (!file.open()) {
        ErrorText = file.errorString();
        return false;
    }
    const QStringList& fields = Source.Columns();
    auto writeLine = [&file](const QByteArray& Line) {
        return file.write(Line + '\n') == Line.size() + 1;
    };
    QByteArray names;
    for (const QString& field : fields)
        names += Ledger::CsvField(field);
    bool written = writeLine(names);
    const int decimals = PostingAmountDecimals();
    for (; written && !Source.Eof(); Source.Next()) {
        QByteArray line;
        for (int column = 0; column < fields.size(); ++column) {
            // The choice below tests whether a value is present, not its size, so an exact amount
            // of 0 units is still written from the units.
            const std::optional<qint64> units = Exact ? Exact(Source.RecNo(), column) : std::nullopt;
            line += Ledger::CsvField(units ? Money::PlainUnits(*units, decimals)
                                           : plainText(Source.Value(fields.at(column))));
        }
        written = writeLine(line);
    }
    // After a failed write commit is not reached, so an incomplete text does not take the file's
    // place.
    if (!written || !file.commit()) {
        ErrorText = file.errorString();
        return false;
    }
    return true;
}
