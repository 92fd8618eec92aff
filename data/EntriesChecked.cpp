#include "EntriesChecked.h"

#include "FbQuery.h"

namespace {

// A generator's value moved by Step (0 reads it); the name from our own
// schema, not from input.
qint64 generatorValue(FbQuery* Query, const QString& Generator, qint64 Step)
{
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral("select gen_id(%1, %2) from RDB$DATABASE").arg(Generator).arg(Step));
    Query->open();
    const qint64 value = Query->field(0).asInt64();
    Query->close();
    return value;
}

} // namespace

void CheckEntriesDrawnSince(FbQuery* Query, const QString& Generator, qint64 UpTo,
                            const std::function<void(qint64 AfterEntryID, qint64 UpToEntryID)>& Check)
{
    const qint64 marks = generatorValue(Query, Generator, 0);
    qint64 drawn = generatorValue(Query, QStringLiteral("EntryIDGen"), 0);
    if (UpTo >= 0 && UpTo < drawn)
        drawn = UpTo;
    qint64 older = marks >> 32;
    qint64 newer = marks & 0xffffffffLL;
    if (marks < 0 || older > newer || newer > drawn)
        older = newer = 0;
    // Every entry number comes from EntryIDGen: none is drawn above it.
    if (older < drawn)
        Check(older, drawn);
    const qint64 next = (newer << 32) | drawn;
    if (next != marks)
        generatorValue(Query, Generator, next - marks);
}

void StartEntryChecksNow(FbQuery* Query, const QString& Generator)
{
    const qint64 drawn = generatorValue(Query, QStringLiteral("EntryIDGen"), 0);
    const qint64 marks = generatorValue(Query, Generator, 0);
    if (marks == 0 && drawn > 0)
        generatorValue(Query, Generator, (drawn << 32) | drawn);
}
