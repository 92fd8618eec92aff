/*
 * Runs SQL on an attachment and keeps the fetched rows in memory as a scrollable, editable data
 * set. A text is prepared once into an FbStatement; parameters are fitted and copied into its
 * input message, and open() reads the whole result into one flat row-by-row cache with parallel
 * vectors for row id, status and original values. Edits go to a separate buffer, post() moves them
 * into the cache and queues the row, and applyUpdates() writes the queue through the insert,
 * update and delete queries. Row ids tie the queue to the cache, and the transaction's serial
 * tells whether earlier writes still count.
 */
#include "FbQuery.h"
#include "FbConnection.h"
#include "FbError.h"
#include "FbLibrary.h"
#include "FbSqlParams.h"
#include "FbTransaction.h"

#include "FbStatus.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <cstring>
#include <optional>

using namespace Firebird;

namespace {


// ISC_DATE counts days from 1858-11-17, which is Julian day 2400001.
constexpr qint64 IscDateEpoch = 2400001;
// Columns in this character set hold raw bytes: fetchRows() keeps them as a QByteArray, without
// UTF-8 decoding and without trimming trailing blanks.
constexpr int CharsetOctets = 1;

// One column or parameter of a message, copied out of the metadata so that binding and fetching
// need no metadata call per value. offset and nullOffset are byte positions in the message buffer
// that belongs to the same metadata; a Column must be described anew when that metadata is
// replaced.
struct Column {
    QString name;
    unsigned type = 0;
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    unsigned charset = 0;
};

// Reads the layout of a message. Output columns are named by their alias, or by the field name
// when the alias is empty; input parameters are asked with useAlias false and get an empty name,
// since their names come from the parsed SQL.
std::vector<Column> describe(FbStatus* st, IMessageMetadata* meta, bool useAlias)
{
    std::vector<Column> cols;
    const unsigned n = meta->getCount(st);
    cols.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        Column c;
        const char* alias = useAlias ? meta->getAlias(st, i) : nullptr;
        const char* field = useAlias ? meta->getField(st, i) : nullptr;
        c.name = QString::fromUtf8(alias && *alias ? alias : (field ? field : ""));
        // The lowest bit of an SQL type only says that the value may be null. It is cleared here
        // so that the type can be compared with the plain SQL_ constants.
        c.type = meta->getType(st, i) & ~1u;
        c.subType = meta->getSubType(st, i);
        c.scale = meta->getScale(st, i);
        c.length = meta->getLength(st, i);
        c.offset = meta->getOffset(st, i);
        c.nullOffset = meta->getNullOffset(st, i);
        c.charset = meta->getCharSet(st, i);
        cols.push_back(c);
    }
    return cols;
}

// Powers for the decimal scale of NUMERIC and DECIMAL values: a scale of -2 is turned into
// pow10(2) = 100. The table covers 0 to 18, and other exponents go through std::pow.
double pow10(int n)
{
    static const double table[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10,
                                   1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    return n >= 0 && n <= 18 ? table[n] : std::pow(10.0, n);
}

// Turns a value into a date and time. A date alone becomes midnight of that day; a text is tried
// as ISO with milliseconds, then as "yyyy-MM-dd HH:mm:ss", then as an ISO date. When nothing fits,
// the result is invalid, which bindValues() refuses for date and timestamp parameters.
QDateTime toDateTime(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
        if (!dt.isValid())
            dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid()) {
            const QDate d = QDate::fromString(s, Qt::ISODate);
            if (d.isValid())
                dt = QDateTime(d, QTime(0, 0));
        }
        return dt;
    }
    return v.toDateTime();
}

// The bytes a text parameter receives for a value.
QByteArray textBytes(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        return v.toByteArray();
    // 17 significant digits are enough to read the same double back, unlike the 15 of
    // FbField::asString(), which is meant for display: 0.1 is sent as 0.10000000000000001.
    case QMetaType::Double:
        return QByteArray::number(v.toDouble(), 'g', 17);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
    default:
        return v.toString().toUtf8();
    }
}

// Parameter names are kept upper-case. Callers set the same few ASCII names
// row after row: those are folded into buf without the Unicode case tables
// and without allocating. False when the name needs QString::toUpper().
constexpr qsizetype ParamKeyMax = 64;
// Writes the folded name to buf, which must have room for ParamKeyMax characters; "qty1" becomes
// "QTY1". A name that is longer or not ASCII returns false, and buf may then be partly written and
// must not be used.
bool foldParamName(const QString& name, QChar* buf)
{
    const qsizetype n = name.size();
    if (n > ParamKeyMax)
        return false;
    const QChar* p = name.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c >= 0x80)
            return false;
        buf[i] = QChar(c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c);
    }
    return true;
}

// True when name, upper-cased, is upper (an upper-case ASCII name); false
// when it is not, or when that takes the Unicode case tables.
bool isParamName(const QString& name, const QString& upper)
{
    const qsizetype n = name.size();
    if (n != upper.size())
        return false;
    const QChar* p = name.constData();
    const QChar* u = upper.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c >= 0x80 || (c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c) != u[i].unicode())
            return false;
    }
    return true;
}

// Days are shifted by the epoch: 2000-01-01 is Julian day 2451545, so it is sent as 51544, and
// decodeDate() adds the epoch back.
ISC_DATE encodeDate(const QDate& d) { return ISC_DATE(d.toJulianDay() - IscDateEpoch); }
QDate decodeDate(ISC_DATE d) { return QDate::fromJulianDay(qint64(d) + IscDateEpoch); }
// ISC_TIME counts ten-thousandths of a second: 00:00:01.500 is 1500 ms and is sent as 15000.
// decodeTime() divides by 10, so a digit below the millisecond is dropped on reading.
ISC_TIME encodeTime(const QTime& t) { return ISC_TIME(qint64(t.msecsSinceStartOfDay()) * 10); }
QTime decodeTime(ISC_TIME t) { return QTime::fromMSecsSinceStartOfDay(int(t / 10)); }

// Ends a bind when a value does not fit the parameter's type. The value shown in the message is
// cut to 100 characters so that a long text cannot flood it.
[[noreturn]] void conversionError(const QString& param, const QVariant& v)
{
    throw FbError(QStringLiteral("لا يمكن تحويل القيمة \"%1\" إلى نوع المعامل %2")
                      .arg(v.toString().left(100), param));
}

} // namespace

// The prepared statement and its message buffers.
struct FbStatement {
    // The statement and both metadata objects are owned here and let go in release(). widenInput()
    // may replace inMeta, so code must read it from here at execution time and not keep a copy of
    // the pointer.
    IStatement* stmt = nullptr;
    IMessageMetadata* inMeta = nullptr;
    IMessageMetadata* outMeta = nullptr;
    // in belongs to inMeta and inBuf, out to outMeta and outBuf: the offsets in the columns are
    // valid for those buffers only, so the three must change together.
    std::vector<Column> in, out;
    std::vector<unsigned char> inBuf, outBuf;
    QStringList paramNames;     // one per marker
    unsigned type = 0;
    // Set after a successful execute. The count costs a call, so it is asked only when
    // rowsAffected() is called or just before the statement is dropped.
    bool affectedPending = false;   // rowsAffected() still to be asked
    std::vector<int> markerParam;   // marker -> the query's parameter slot (-1: none)
    // The query's parameter layout that markerParam was made for. bindOwnParams() rebuilds the map
    // when the two differ, which happens after a new parameter name or clearParams().
    quint64 markerLayout = ~quint64(0);
    // Per text marker, the last text bound and its bytes: a text that stays
    // the same row after row (a login name) is converted once, and so is a
    // text bound to several markers at once (the details of a block's
    // lines).
    struct LastText { QString text; QByteArray bytes; };
    // Indexed by marker and sized at the first bind of a QString. It lives as long as the prepared
    // statement, which is what lets a text be reused from one execution to the next.
    std::vector<LastText> lastText;
    // Per marker, the characters its column holds (0: not a text). Text
    // markers bound with more characters than that, with their count, for
    // the message when the server refuses them.
    std::vector<unsigned> declaredChars;
    struct OverLong { size_t index; qsizetype chars; };
    // Refilled by each bindValues(), so refuseLongTexts() must run right after the bind whose
    // texts it is to explain.
    std::vector<OverLong> overLong;
    // The status of the statement's calls, made once (every call clears it).
    std::optional<FbStatus> callStatus;
    FbStatus* status()
    {
        if (!callStatus)
            callStatus.emplace();
        return &*callStatus;
    }

    ~FbStatement() { release(); }
    // Can run more than once: the pointers are set to null after use. It is noexcept because the
    // destructor calls it, so the free of the statement goes through fbEndQuietly.
    void release() noexcept
    {
        callStatus.reset();
        if (inMeta) inMeta->release();
        if (outMeta) outMeta->release();
        inMeta = outMeta = nullptr;
        fbEndQuietly(stmt, [](auto* s, auto* st) { s->free(st); });
        stmt = nullptr;
    }
    // True for the two select kinds, which open() reads through a cursor. Another statement with
    // output columns is executed directly and delivers its single output message at once.
    bool returnsCursor() const
    {
        return type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
    }
};

namespace {

// A parameter by its name, or by its position when the text has no names.
QString paramLabel(const FbStatement& s, size_t index)
{
    const QString& name = s.paramNames.value(qsizetype(index));
    return name.isEmpty() ? QStringLiteral("#%1").arg(index + 1) : name;
}

// One caption function for the whole process, held in a local static so that it exists from its
// first use. It stays empty until FbQuery::setFieldCaptions() is called, and fieldCaption() then
// falls back to the parameter's own name or position.
std::function<QString(const QString&)>& fieldCaptions()
{
    static std::function<QString(const QString&)> captions;
    return captions;
}

// The field of a parameter as the user knows it.
QString fieldCaption(const FbStatement& s, size_t index)
{
    const QString name = s.paramNames.value(qsizetype(index));
    const QString caption = fieldCaptions() && !name.isEmpty() ? fieldCaptions()(name) : QString();
    return caption.isEmpty() ? paramLabel(s, index) : caption;
}

// Characters (code points) of a text.
qsizetype characters(const QString& text)
{
    // QString counts UTF-16 units, while a column's limit counts characters. A character outside
    // the basic plane takes a pair of units, so its low half is subtracted: a text of one emoji
    // has size 2 and counts as 1.
    qsizetype n = text.size();
    for (const QChar c : text)
        n -= c.isLowSurrogate() ? 1 : 0;
    return n;
}

// The characters a text column of this metadata holds.
unsigned columnCharacters(unsigned length, unsigned charset)
{
    // The low byte is the character set and the high byte the collation. The length is in bytes,
    // reserved for the widest character: a UTF8 parameter of 40 bytes holds 40 / 4 = 10
    // characters.
    const unsigned id = charset & 0xFF;
    const unsigned perChar = id == 4 ? 4 : id == 3 ? 3 : 1;   // UTF8, UNICODE_FSS, single-byte sets
    return length / perChar;
}

FbError tooLongError(const FbStatement& s, size_t index, qsizetype chars)
{
    // The message names the limit only when the text really exceeds the declared characters.
    // Otherwise the text hit the byte limit of a text parameter, and only its own length is told.
    const unsigned limit = index < s.declaredChars.size() ? s.declaredChars[index] : 0;
    if (limit > 0 && chars > qsizetype(limit))
        return FbError(QStringLiteral("نص «%1» أطول من المسموح به: %2 حرفاً، والحد الأقصى %3 حرفاً")
                           .arg(fieldCaption(s, index)).arg(chars).arg(limit));
    return FbError(QStringLiteral("نص «%1» أطول مما يمكن حفظه: %2 حرفاً").arg(fieldCaption(s, index)).arg(chars));
}

// Refuses a text before any byte of it is copied.
[[noreturn]] void textTooLong(const FbStatement& s, size_t index, const QVariant& value)
{
    throw tooLongError(s, index, characters(value.toString()));
}

// The server's refusal of a text longer than its column, told as the field
// and its characters when one of the texts bound is the cause.
template <class F>
void refuseLongTexts(const FbStatement& s, F&& run)
{
    // The server's message does not name the parameter, so the texts recorded in overLong are used
    // to find it: the first one longer than its column is reported. When none was recorded, the
    // truncation has another cause and the server's own error goes on unchanged, as do errors of
    // other kinds.
    try {
        run();
    } catch (const FbError& e) {
        if (!e.message().contains(QLatin1String("string right truncation")))
            throw;
        for (const FbStatement::OverLong& o : s.overLong) {
            if (o.index < s.declaredChars.size() && o.chars > qsizetype(s.declaredChars[o.index]))
                throw tooLongError(s, o.index, o.chars);
        }
        throw;
    }
}

// The most a text parameter can carry: a VARCHAR's 16-bit length, less the
// two bytes that hold it.
constexpr unsigned MaxTextBytes = 32765;

// Widens a text parameter that received a longer value than the statement
// declared, so that the comparison or the server's own length check decides.
// The value has been checked against MaxTextBytes.
void widenInput(FbStatus* st, FbStatement& s, unsigned index, unsigned bytes)
{
    // The new metadata and columns are completed before s is touched, so a failing call leaves the
    // statement with its former, matching layout. The widened layout then stays for later
    // executions of the same statement.
    FbReleased<IMessageMetadata> m;
    {
        const FbReleased<IMetadataBuilder> b(s.inMeta->getBuilder(st));
        // The added 1 marks the parameter as nullable, the bit that describe() strips. A
        // fixed-length text becomes a VARCHAR here, so bindValues() must look at the new column
        // type when it copies.
        b->setType(st, index, SQL_VARYING + 1);
        b->setLength(st, index, std::max(bytes, 1u));
        m.reset(b->getMetadata(st));
    }
    std::vector<Column> in = describe(st, m.get(), false);
    const unsigned length = m->getMessageLength(st);
    s.inMeta->release();
    s.inMeta = m.release();
    s.in = std::move(in);
    // Widening one parameter can move the offsets of the others, so the buffer starts again from
    // zeros. This is why bindValues() fits every text first and writes values only afterwards.
    s.inBuf.assign(length, 0);
}

// Creates a blob in the given transaction and fills id, which the caller then places in the
// message. The statement that uses the id must run in the same transaction.
void writeBlob(FbStatus* st, IAttachment* att, ITransaction* tra, ISC_QUAD* id, const QByteArray& data)
{
    IBlob* blob = att->createBlob(st, tra, id, 0, nullptr);
    try {
        const char* p = data.constData();
        qsizetype left = data.size();
        while (left > 0) {
            // A segment's length is limited, so the data goes out in pieces: 70000 bytes become
            // 32767, 32767 and 4466. Empty data writes no segment and leaves an empty blob, which
            // is not null.
            const unsigned chunk = unsigned(std::min<qsizetype>(left, 32767));
            blob->putSegment(st, chunk, p);
            p += chunk;
            left -= chunk;
        }
        blob->close(st);
    } catch (...) {
        // Cancelling discards a half-written blob. It is done quietly so that the first error is
        // the one the caller sees.
        fbEndQuietly(blob, [](auto* b, auto* s) { b->cancel(s); });
        throw;
    }
}

// Reads a whole blob into memory. The pieces are joined as they come, whether a piece is a full
// segment or part of one, until the call reports that no data is left.
QByteArray readBlob(FbStatus* st, IAttachment* att, ITransaction* tra, ISC_QUAD* id)
{
    IBlob* blob = att->openBlob(st, tra, id, 0, nullptr);
    try {
        QByteArray data;
        char buf[65535];
        for (;;) {
            unsigned got = 0;
            const int r = blob->getSegment(st, sizeof buf, buf, &got);
            if (r == IStatus::RESULT_NO_DATA)
                break;
            data.append(buf, got);
        }
        blob->close(st);
        return data;
    } catch (...) {
        fbEndQuietly(blob, [](auto* b, auto* s) { b->close(s); });
        throw;
    }
}

} // namespace

// ---------------------------------------------------------------- FbField

QString FbField::name() const
{
    return m_query->fieldName(m_index);
}

// Goes through value(), so a calculated field, a value being typed and an empty data set are
// judged the same way as a fetched one. Without a current row a database field is null.
bool FbField::isNull() const
{
    return value().isNull();
}

// The order of the tests matters: calculated fields have no place in the edit buffer or the cache,
// and an edited row must show what has been typed, not what the cache still holds.
QVariant FbField::value() const
{
    m_query->checkColumn(m_index);
    if (m_query->isCalculated(m_index))
        return m_query->m_calcDefs[size_t(m_index - m_query->m_dbFieldCount)].fn(*m_query);
    if (m_query->m_state == FbQuery::State::Edit || m_query->m_state == FbQuery::State::Insert)
        return m_query->m_editBuffer[size_t(m_index)];
    if (m_query->m_cur < 0)
        return QVariant();
    return m_query->cell(m_query->m_cur, m_index);
}

int FbField::asInteger() const
{
    // Scaled numbers are cached as double, so they are rounded, not cut: 2.5 gives 3 and -2.5
    // gives -3. A text must be a whole number once trimmed: " 42 " gives 42, while "4.5" gives 0.
    const QVariant v = value();
    if (v.typeId() == QMetaType::Double)
        return int(std::llround(v.toDouble()));
    if (v.typeId() == QMetaType::QString)
        return v.toString().trimmed().toInt();
    return v.toInt();
}

qint64 FbField::asInt64() const
{
    const QVariant v = value();
    if (v.typeId() == QMetaType::Double)
        return std::llround(v.toDouble());
    return v.toLongLong();
}

double FbField::asDouble() const
{
    return value().toDouble();
}

bool FbField::asBoolean() const
{
    const QVariant v = value();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    return v.toLongLong() != 0;
}

QString FbField::asString() const
{
    const QVariant v = value();
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::Double:
        // 15 digits hide the noise of binary fractions: 0.30000000000000004 is shown as 0.3. A
        // bind uses 17 digits instead, so a number should be passed on as a value and not through
        // this text.
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

QDateTime FbField::asDateTime() const
{
    return toDateTime(value());
}

QDate FbField::asDate() const
{
    return toDateTime(value()).date();
}

QByteArray FbField::asBlob() const
{
    const QVariant v = value();
    // Text blobs are cached as a QString and binary ones as bytes; the text is turned back into
    // UTF-8 so that the caller gets bytes in both cases.
    if (v.typeId() == QMetaType::QString)
        return v.toString().toUtf8();
    return v.toByteArray();
}

void FbField::setValue(const QVariant& v) const
{
    // A field is handed out by the const method field() and so holds a const query. Writing
    // through it changes the query all the same, and puts a browsing data set into edit mode.
    const_cast<FbQuery*>(m_query)->setFieldValue(m_index, v);
}

// ---------------------------------------------------------------- FbQuery

FbQuery::FbQuery(FbConnection* connection, FbTransaction* transaction, QObject* parent)
    : QObject(parent), m_connection(connection),
      m_transaction(transaction ? transaction : connection ? connection->transaction() : nullptr),
      m_hasConnection(connection != nullptr)
{
}

FbQuery::FbQuery(FbConnection* connection, const QString& sql)
    : FbQuery(connection, nullptr, nullptr)
{
    m_sql = sql;
}

FbQuery::~FbQuery()
{
    // Either may be gone already: the connection took our statement with it
    // and the transaction closed us when it went.
    if (m_transaction)
        m_transaction->unregisterDataSet(this);
    if (m_connection)
        m_connection->unregisterQuery(this);
}

// The gate before work with the database. The pointers can have become null since construction;
// m_hasConnection remembers whether there was a connection at all, so that the two cases get
// different messages.
FbConnection* FbQuery::usableConnection() const
{
    if (!m_connection) {
        throw FbError(m_hasConnection ? QStringLiteral("اتصال الاستعلام بقاعدة البيانات لم يعد موجوداً")
                                      : QStringLiteral("الاستعلام غير مرتبط باتصال بقاعدة البيانات"));
    }
    if (!m_transaction)
        throw FbError(QStringLiteral("معاملة الاستعلام لم تعد موجودة"));
    return m_connection;
}

void FbQuery::setSql(const QString& sql)
{
    // Setting the same text again keeps the prepared statement and the open rows. A new text
    // closes the data set before the old statement is dropped; the parameter values set so far are
    // kept.
    if (sql == m_sql)
        return;
    close();
    unprepare();
    m_sql = sql;
}

void FbQuery::setParams(const QList<QPair<QString, QVariant>>& params)
{
    for (const auto& p : params)
        setParam(p.first, p.second);
}

void FbQuery::setParam(const QString& name, const QVariant& value)
{
    // The hint guesses that parameters are set in the same order for each row. After A, B and C it
    // stands at 3, past the end, so the next row's A starts at 0 again and is found without a hash
    // lookup.
    if (m_paramHint >= m_params.size())
        m_paramHint = 0;
    if (m_paramHint < m_params.size() && isParamName(name, m_params[m_paramHint].name)) {
        m_params[m_paramHint++].value = value;
        return;
    }
    QChar buf[ParamKeyMax];
    QString slow;
    const bool folded = foldParamName(name, buf);
    if (!folded)
        slow = name.toUpper();
    const QStringView key = folded ? QStringView(buf, name.size()) : QStringView(slow);
    // The raw string only borrows buf for the lookup and copies nothing. The key kept for a new
    // parameter is made with toString() below, which owns its characters; storing the borrowed one
    // would leave it pointing into this call's stack.
    const auto it = m_paramIndex.constFind(folded ? QString::fromRawData(buf, name.size()) : slow);
    if (it != m_paramIndex.cend()) {
        m_params[size_t(*it)].value = value;
        m_paramHint = size_t(*it) + 1;
        return;
    }
    m_params.push_back({key.toString(), value});
    m_paramIndex.insert(m_params.back().name, int(m_params.size()) - 1);
    m_paramHint = m_params.size();
    // A new name may belong to a marker that had no slot until now, so the marker map must be
    // rebuilt. Changing a value keeps the slots where they are and does not count as a new layout.
    ++m_paramLayout;
}

// Gives a pointer into m_params, or null for an unknown name. Adding or clearing parameters can
// invalidate it, so it must be used at once.
const QVariant* FbQuery::paramSlot(const QString& upperName) const
{
    const auto it = m_paramIndex.constFind(upperName);
    return it == m_paramIndex.cend() ? nullptr : &m_params[size_t(*it)].value;
}

QVariant FbQuery::paramValue(const QString& name) const
{
    const QVariant* v = paramSlot(name.toUpper());
    return v ? *v : QVariant();
}

QStringList FbQuery::paramNames() const
{
    QStringList names;
    // The text is parsed again on each call, so the names are known before the query is prepared.
    // A name used by several markers is listed once, at its first appearance.
    for (const QString& n : fbRewriteParams(m_sql).names)
        if (!names.contains(n))
            names << n;
    return names;
}

void FbQuery::clearParams()
{
    m_params.clear();
    m_paramIndex.clear();
    m_paramHint = 0;
    ++m_paramLayout;
}

bool FbQuery::isPrepared() const
{
    return m_stmt && m_stmt->stmt;
}

qint64 FbQuery::rowsAffected() const
{
    if (m_stmt && m_stmt->affectedPending) {
        // Cleared before the call, so that a failing request is not repeated the next time the
        // count is read.
        m_stmt->affectedPending = false;
        m_rowsAffected = qint64(m_stmt->stmt->getAffectedRecords(m_stmt->status()));
    }
    return m_rowsAffected;
}

void FbQuery::unprepare()
{
    if (m_stmt) {
        // The count is read from the statement: take it while it exists.
        try {
            rowsAffected();
        } catch (const FbError&) {
            m_rowsAffected = 0;
        }
        // Frees the statement while the attachment may still be there, and then leaves the
        // connection's list. The rows already fetched stay usable, because they are copies in the
        // cache.
        m_stmt.reset();
        if (m_connection)
            m_connection->unregisterQuery(this);
    }
    // The insert, update and delete queries hold statements of their own on the same attachment,
    // so they have to let go as well.
    for (auto& q : m_modifyQuery)
        if (q)
            q->unprepare();
}

void FbQuery::prepare()
{
    ensurePrepared();
}

// Prepares the text unless a statement is already there. The new statement stays in a local owner
// until the end, so a failure at any step frees it and leaves the query unprepared and
// unregistered.
void FbQuery::ensurePrepared()
{
    if (isPrepared())
        return;
    if (m_sql.trimmed().isEmpty())
        throw FbError(QStringLiteral("لا يوجد نص للاستعلام"));
    FbConnection* connection = usableConnection();
    IAttachment* att = connection->handle();
    ITransaction* tra = m_transaction->handle();
    auto s = std::make_unique<FbStatement>();
    QString text = m_sql;
    if (m_paramCheck) {
        FbParsedSql parsed = fbRewriteParams(m_sql);
        text = parsed.sql;
        s->paramNames = parsed.names;
    }
    FbStatus st;
    const QByteArray utf8 = text.toUtf8();
    s->stmt = att->prepare(&st, tra, unsigned(utf8.size()), utf8.constData(), 3,
                           IStatement::PREPARE_PREFETCH_METADATA);
    s->type = s->stmt->getType(&st);
    s->inMeta = s->stmt->getInputMetadata(&st);
    s->outMeta = s->stmt->getOutputMetadata(&st);
    s->in = describe(&st, s->inMeta, false);
    s->out = describe(&st, s->outMeta, true);
    // Recorded from the layout the server declared, before a bind can widen a parameter: the limit
    // shown to the user has to remain the column's own.
    s->declaredChars.assign(s->in.size(), 0);
    for (size_t i = 0; i < s->in.size(); ++i) {
        const Column& c = s->in[i];
        if (c.type == SQL_VARYING || c.type == SQL_TEXT)
            s->declaredChars[i] = columnCharacters(c.length, c.charset);
    }
    s->inBuf.assign(s->inMeta->getMessageLength(&st), 0);
    s->outBuf.assign(s->outMeta->getMessageLength(&st), 0);
    // Without parameter checking the text goes out unchanged and its markers have no names. Empty
    // names keep one entry per marker, and messages then call them "#1", "#2" and so on.
    if (!m_paramCheck) {
        for (size_t i = 0; i < s->in.size(); ++i)
            s->paramNames << QString();
    }
    // Values are matched to markers by position, so a different count would put them into the
    // wrong parameters. The query is refused before anything is bound.
    if (qsizetype(s->in.size()) != s->paramNames.size())
        throw FbError(QStringLiteral("عدد معاملات الاستعلام لا يطابق النص"));
    if (planWatch()) {
        const char* plan = s->stmt->getPlan(&st, false);
        planWatch()(m_sql, plan ? QString::fromUtf8(plan).trimmed() : QString());
    }
    // From here on the statement belongs to the query, and the connection must know of it so that
    // it can be released before the attachment goes.
    m_stmt = std::move(s);
    connection->registerQuery(this);
}

std::function<void(const QString&, const QString&)>& FbQuery::planWatch()
{
    static std::function<void(const QString&, const QString&)> watch;
    return watch;
}

void FbQuery::setPlanWatchForTest(std::function<void(const QString& Sql, const QString& Plan)> Watch)
{
    planWatch() = std::move(Watch);
}

void FbQuery::bindOwnParams()
{
    FbStatement& s = *m_stmt;
    const size_t count = s.in.size();
    // Looks the names up once per layout and remembers the slots, so that executing the same
    // statement for many rows does no hashing. A name that was not set gets -1 and is bound as
    // null; a name used twice gives both markers the same slot.
    if (s.markerLayout != m_paramLayout || s.markerParam.size() != count) {
        s.markerParam.assign(count, -1);
        for (size_t i = 0; i < count; ++i)
            s.markerParam[i] = m_paramIndex.value(s.paramNames[qsizetype(i)], -1);
        s.markerLayout = m_paramLayout;
    }
    QVarLengthArray<const QVariant*, 16> values(static_cast<qsizetype>(count));
    for (size_t i = 0; i < count; ++i) {
        const int slot = s.markerParam[i];
        values[qsizetype(i)] = slot < 0 ? nullptr : &m_params[size_t(slot)].value;
    }
    bindValues(values.constData());
}

// Binds values computed by name, as runModify() needs for a cached row. The results are kept in
// held until bindValues() returns, because that method works on pointers.
void FbQuery::bindParams(const std::function<QVariant(const QString&)>& valueOf)
{
    const FbStatement& s = *m_stmt;
    const size_t count = s.in.size();
    QVarLengthArray<QVariant, 16> held(static_cast<qsizetype>(count));
    QVarLengthArray<const QVariant*, 16> values(static_cast<qsizetype>(count));
    for (size_t i = 0; i < count; ++i) {
        held[qsizetype(i)] = valueOf(s.paramNames[qsizetype(i)]);
        values[qsizetype(i)] = &held[qsizetype(i)];
    }
    bindValues(values.constData());
}

// Fills the input message in two passes. The first converts the texts and widens parameters that
// are too short, which may replace the buffer and its offsets; the second writes the values.
// Joining the passes would lose values written before a widening. A null pointer in values stands
// for a null value.
void FbQuery::bindValues(const QVariant* const* values)
{
    FbStatement& s = *m_stmt;
    // A status object only for the calls that need one (widening, blobs).
    std::optional<FbStatus> stHolder;
    auto status = [&stHolder]() -> FbStatus* {
        if (!stHolder)
            stHolder.emplace();
        return &*stHolder;
    };
    static const QVariant null;
    const size_t count = s.in.size();
    QVarLengthArray<QByteArray, 16> texts(static_cast<qsizetype>(count));   // of text parameters
    s.overLong.clear();
    const FbStatement::LastText* converted = nullptr;   // the text converted last in this bind
    for (size_t i = 0; i < count; ++i) {
        const QVariant& v = values[i] ? *values[i] : null;
        // A text value longer than the declared parameter: widen it, up to
        // what a text parameter can carry at all; beyond that, refuse.
        if (!v.isNull() && (s.in[i].type == SQL_VARYING || s.in[i].type == SQL_TEXT)) {
            QByteArray& bytes = texts[qsizetype(i)];
            if (v.metaType() == QMetaType::fromType<QString>()) {
                if (s.lastText.size() != count)
                    s.lastText.assign(count, {});
                FbStatement::LastText& last = s.lastText[i];
                const QString& text = *static_cast<const QString*>(v.constData());
                // Converts only when the text differs from the one last bound to this marker. If
                // the marker converted just before had the same text, its bytes are shared, so a
                // text bound to several markers in a row is converted once.
                if (last.bytes.isNull() || text != last.text) {
                    last.text = text;
                    last.bytes = converted && converted->text == text ? converted->bytes : text.toUtf8();
                }
                bytes = last.bytes;
                converted = &last;
            } else {
                bytes = textBytes(v);
            }
            if (bytes.size() > qsizetype(MaxTextBytes))
                textTooLong(s, i, v);
            // No more bytes than the column's characters: no more characters.
            if (unsigned(bytes.size()) > s.declaredChars[i] && v.metaType() == QMetaType::fromType<QString>()) {
                // Counted only when the bytes exceed the declared characters, as a text cannot
                // have more characters than bytes. For 10 characters of UTF8, 12 Latin letters are
                // counted and recorded; 8 Arabic letters take 16 bytes, are counted, and pass.
                const qsizetype chars = characters(*static_cast<const QString*>(v.constData()));
                if (chars > qsizetype(s.declaredChars[i]))
                    s.overLong.push_back({i, chars});
            }
            // Compares bytes, not characters: with 40 bytes declared, a text of 45 bytes widens
            // the parameter to 45, while one of 12 letters fits the message even if the column
            // holds only 10 characters.
            if (unsigned(bytes.size()) > s.in[i].length)
                widenInput(status(), s, unsigned(i), unsigned(bytes.size()));
        }
    }
    // Taken after the first pass on purpose, since widening assigns the buffer again and an
    // earlier pointer could be stale.
    unsigned char* buf = s.inBuf.data();
    for (size_t i = 0; i < count; ++i) {
        const Column& c = s.in[i];
        const QVariant& v = values[i] ? *values[i] : null;
        short* nullFlag = reinterpret_cast<short*>(buf + c.nullOffset);
        unsigned char* p = buf + c.offset;
        if (v.isNull() || !v.isValid()) {
            *nullFlag = -1;
            continue;
        }
        *nullFlag = 0;
        bool ok = true;
        const int type = v.typeId();
        switch (c.type) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            qint64 n = 0;
            // A scaled column stores a whole number of its smallest unit: with scale -2, 12.34 is
            // sent as 1234. Rounding is needed because 0.29 * 100 is 28.999999999999996 as a
            // double and would be cut to 28.
            if (c.scale < 0) {
                const double d = type == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
                n = std::llround(d * pow10(-c.scale));
            } else if (type == QMetaType::Double || type == QMetaType::Float) {
                n = std::llround(v.toDouble());
            } else if (type == QMetaType::Bool) {
                n = v.toBool() ? 1 : 0;
            } else if (type == QMetaType::QString) {
                n = v.toString().trimmed().toLongLong(&ok);
            } else {
                n = v.toLongLong(&ok);
            }
            if (!ok)
                conversionError(paramLabel(s, i), v);
            if (c.type == SQL_SHORT) {
                // The range is checked after scaling: with scale -2 a SMALLINT takes 327.67, sent
                // as 32767, and refuses 327.68. Without the check the narrowing below would store
                // a different number.
                if (n < -32768 || n > 32767)
                    conversionError(paramLabel(s, i), v);
                const qint16 x = qint16(n);
                std::memcpy(p, &x, sizeof x);
            } else if (c.type == SQL_LONG) {
                if (n < INT32_MIN || n > INT32_MAX)
                    conversionError(paramLabel(s, i), v);
                const qint32 x = qint32(n);
                std::memcpy(p, &x, sizeof x);
            } else {
                std::memcpy(p, &n, sizeof n);
            }
            break;
        }
        case SQL_FLOAT: {
            const float x = float(v.toDouble(&ok));
            if (!ok)
                conversionError(paramLabel(s, i), v);
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            const double x = type == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
            if (!ok)
                conversionError(paramLabel(s, i), v);
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_TYPE_DATE: {
            const QDateTime dt = toDateTime(v);
            if (!dt.isValid())
                conversionError(paramLabel(s, i), v);
            const ISC_DATE d = encodeDate(dt.date());
            std::memcpy(p, &d, sizeof d);
            break;
        }
        case SQL_TYPE_TIME: {
            // A QTime is taken as it is, while other values go through toDateTime(), which expects
            // a date with the time.
            QTime t = type == QMetaType::QTime ? v.toTime() : toDateTime(v).time();
            if (!t.isValid())
                conversionError(paramLabel(s, i), v);
            const ISC_TIME x = encodeTime(t);
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_TIMESTAMP: {
            const QDateTime dt = toDateTime(v);
            if (!dt.isValid())
                conversionError(paramLabel(s, i), v);
            ISC_TIMESTAMP ts;
            ts.timestamp_date = encodeDate(dt.date());
            ts.timestamp_time = encodeTime(dt.time());
            std::memcpy(p, &ts, sizeof ts);
            break;
        }
        case SQL_BOOLEAN: {
            const unsigned char b = v.toBool() ? 1 : 0;
            *p = b;
            break;
        }
        case SQL_TEXT:
        case SQL_VARYING: {
            const QByteArray& bytes = texts[qsizetype(i)];   // made (and fitted) above
            if (bytes.size() > qsizetype(c.length))
                textTooLong(s, i, v);   // never copied past the buffer
            if (c.type == SQL_VARYING) {
                // A VARCHAR travels as a two-byte length followed by its bytes. The length field
                // of the column does not count those two bytes, so the check above compares the
                // text alone.
                const quint16 len = quint16(bytes.size());
                std::memcpy(p, &len, sizeof len);
                std::memcpy(p + 2, bytes.constData(), size_t(len));
            } else {
                // A CHAR is sent at its full length, so the rest is filled with blanks; this also
                // overwrites what an earlier execution left there.
                std::memset(p, ' ', c.length);
                std::memcpy(p, bytes.constData(), size_t(bytes.size()));
            }
            break;
        }
        case SQL_BLOB: {
            // Bytes are stored unchanged and other values as UTF-8 text. The blob is written
            // during the bind, before the statement runs, and the message carries only its id.
            const QByteArray bytes = type == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
            ISC_QUAD id;
            writeBlob(status(), usableConnection()->handle(), m_transaction->handle(), &id, bytes);
            std::memcpy(p, &id, sizeof id);
            break;
        }
        // This parameter type carries no data: the null flag written above is all the server looks
        // at.
        case SQL_NULL:
            break;
        default:
            throw FbError(QStringLiteral("نوع معامل غير مدعوم: %1").arg(c.type));
        }
    }
}

void FbQuery::open()
{
    // Closing first posts nothing: an edit in progress and unapplied changes are discarded. It
    // also leaves the state inactive, so a failure before the end of open() does not leave a data
    // set that looks open.
    close();
    ensurePrepared();
    ITransaction* tra = m_transaction->handle();
    bindOwnParams();
    FbStatement& s = *m_stmt;
    FbStatus* st = s.status();
    s.affectedPending = false;
    m_rowsAffected = 0;

    m_fieldNames.clear();
    m_fieldIndex.clear();
    for (const Column& c : s.out)
        m_fieldNames << c.name;
    // Calculated fields come after the database columns, so an index from m_dbFieldCount upward is
    // a calculated one. The row width of the cache is m_dbFieldCount and leaves them out.
    m_dbFieldCount = int(m_fieldNames.size());
    for (const CalcDef& d : m_calcDefs)
        m_fieldNames << d.name;
    for (int i = int(m_fieldNames.size()) - 1; i >= 0; --i)
        m_fieldIndex.insert(m_fieldNames[i].toUpper(), i);   // first of equal names wins

    m_values.clear();
    m_rowIds.clear();
    m_status.clear();
    m_original.clear();
    m_rowCount = 0;

    if (s.returnsCursor()) {
        IResultSet* rs = nullptr;
        refuseLongTexts(s, [&] { rs = s.stmt->openCursor(st, tra, s.inMeta, s.inBuf.data(), s.outMeta, 0); });
        try {
            // The whole result is read and the cursor closed before the data set is reported as
            // open, so moving about later needs no call to the server.
            while (rs->fetchNext(st, s.outBuf.data()) == IStatus::RESULT_OK)
                fetchRows();
            rs->close(st);
        } catch (...) {
            // A failed fetch, or a failed close: the cursor goes either way.
            fbEndQuietly(rs, [](auto* r, auto* st2) { r->close(st2); });
            throw;
        }
        m_rowsAffected = m_rowCount;
    } else {
        refuseLongTexts(s, [&] {
            s.stmt->execute(st, tra, s.inMeta, s.inBuf.data(), s.outMeta,
                            s.out.empty() ? nullptr : s.outBuf.data());
        });
        if (!s.out.empty())
            fetchRows();
        s.affectedPending = true;
    }
    m_state = State::Browse;
    // Lets the transaction find this data set when it ends; closeFromTransaction() is the other
    // side of this.
    m_transaction->registerDataSet(this);
    m_cur = -1;
    // On the first row, as first() leaves it: eof() only when there is none.
    m_bof = true;
    m_eof = m_rowCount == 0;
    emit opened();
    emit rowsReset();
    // Forced, so that the row signal and afterScroll also come for an empty result, where the
    // position goes from -1 to -1 and would not count as a move.
    setCurrent(m_rowCount > 0 ? 0 : -1, true);
    if (afterOpen)
        afterOpen(*this);
}

// Appends the message in outBuf to the cache as one row. Each branch must add exactly one value,
// null included: the cache is addressed by row and column arithmetic, and a skipped value would
// shift everything behind it.
void FbQuery::fetchRows()
{
    const FbStatement& s = *m_stmt;
    const unsigned char* buf = s.outBuf.data();
    // A text the same as its column's in the row before shares that one's
    // memory: an account's name or a user's on every line of a statement.
    const size_t before = m_rowCount > 0 ? m_values.size() - size_t(m_dbFieldCount) : 0;
    size_t column = 0;
    const auto text = [&](QString value) {
        if (m_rowCount > 0) {
            const QVariant& above = m_values[before + column];
            if (above.metaType() == QMetaType::fromType<QString>()
                && *static_cast<const QString*>(above.constData()) == value) {
                // The copy is made before the push because above refers into the same container,
                // which may move its elements when it grows.
                QVariant shared = above;
                m_values.push_back(std::move(shared));
                return;
            }
        }
        m_values.emplace_back(std::move(value));
    };
    for (; column < s.out.size(); ++column) {
        const Column& c = s.out[column];
        const short nullFlag = *reinterpret_cast<const short*>(buf + c.nullOffset);
        const unsigned char* p = buf + c.offset;
        if (nullFlag) {
            m_values.emplace_back();
            continue;
        }
        switch (c.type) {
        case SQL_SHORT: {
            qint16 x;
            std::memcpy(&x, p, sizeof x);
            // A scaled number is turned back into a decimal as a double: 1234 with scale -2 gives
            // 12.34. An unscaled one stays an integer.
            m_values.emplace_back(c.scale < 0 ? QVariant(x / pow10(-c.scale)) : QVariant(int(x)));
            break;
        }
        case SQL_LONG: {
            qint32 x;
            std::memcpy(&x, p, sizeof x);
            m_values.emplace_back(c.scale < 0 ? QVariant(x / pow10(-c.scale)) : QVariant(int(x)));
            break;
        }
        case SQL_INT64: {
            qint64 x;
            std::memcpy(&x, p, sizeof x);
            m_values.emplace_back(c.scale < 0 ? QVariant(double(x) / pow10(-c.scale)) : QVariant(qlonglong(x)));
            break;
        }
        case SQL_FLOAT: {
            float x;
            std::memcpy(&x, p, sizeof x);
            m_values.emplace_back(double(x));
            break;
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            double x;
            std::memcpy(&x, p, sizeof x);
            m_values.emplace_back(x);
            break;
        }
        case SQL_TYPE_DATE: {
            ISC_DATE d;
            std::memcpy(&d, p, sizeof d);
            m_values.emplace_back(decodeDate(d));
            break;
        }
        case SQL_TYPE_TIME: {
            ISC_TIME t;
            std::memcpy(&t, p, sizeof t);
            m_values.emplace_back(decodeTime(t));
            break;
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP ts;
            std::memcpy(&ts, p, sizeof ts);
            m_values.emplace_back(QDateTime(decodeDate(ts.timestamp_date), decodeTime(ts.timestamp_time)));
            break;
        }
        case SQL_BOOLEAN:
            m_values.emplace_back(bool(*p));
            break;
        case SQL_TEXT: {
            int len = int(c.length);
            // A CHAR arrives padded with blanks to its full length, so trailing blanks are dropped
            // and 'AB' from a CHAR(10) becomes "AB". Blanks that were stored on purpose at the end
            // cannot be told apart and go too.
            while (len > 0 && p[len - 1] == ' ')
                --len;
            const char* cp = reinterpret_cast<const char*>(p);
            if (c.charset == CharsetOctets)
                m_values.emplace_back(QByteArray(cp, int(c.length)));
            else
                text(QString::fromUtf8(cp, len));
            break;
        }
        case SQL_VARYING: {
            quint16 len;
            std::memcpy(&len, p, sizeof len);
            const char* cp = reinterpret_cast<const char*>(p + 2);
            if (c.charset == CharsetOctets)
                m_values.emplace_back(QByteArray(cp, len));
            else
                text(QString::fromUtf8(cp, len));
            break;
        }
        case SQL_BLOB: {
            ISC_QUAD id;
            std::memcpy(&id, p, sizeof id);
            FbStatus st;
            // The content is fetched together with the row, so the cached value does not depend on
            // the blob id later, when the transaction may have ended.
            const QByteArray data = readBlob(&st, usableConnection()->handle(), m_transaction->handle(), &id);
            if (c.subType == 1)
                m_values.emplace_back(QString::fromUtf8(data));
            else
                m_values.emplace_back(data);
            break;
        }
        default:
            m_values.emplace_back();
            break;
        }
    }
    // The id, status and original vectors grow in step with the values; an empty original means
    // that the row has not been changed. Ids are not reused on a later open, so a larger id means
    // a row made later.
    m_rowIds.push_back(m_nextRowId++);
    m_status.push_back(RowStatus::Unchanged);
    m_original.emplace_back();
    ++m_rowCount;
}

void FbQuery::setFieldCaptions(std::function<QString(const QString&)> Captions)
{
    fieldCaptions() = std::move(Captions);
}

// Runs a statement without touching the cached rows. One that returns rows is handed to open()
// instead, so its result can be read as a data set.
void FbQuery::execSql()
{
    ensurePrepared();
    if (m_stmt->returnsCursor() || !m_stmt->out.empty()) {
        open();
        return;
    }
    ITransaction* tra = m_transaction->handle();
    bindOwnParams();
    FbStatement& s = *m_stmt;
    s.affectedPending = false;
    m_rowsAffected = 0;
    refuseLongTexts(s, [&] { s.stmt->execute(s.status(), tra, s.inMeta, s.inBuf.data(), nullptr, nullptr); });
    // Reached only when the execution succeeded; after a failure the count stays at 0 and nothing
    // is asked of the statement.
    s.affectedPending = true;
}

// Drops the rows, the edit buffer and the pending changes without writing them. The prepared
// statement and the parameters stay, so a following open() skips the preparation.
void FbQuery::close()
{
    if (m_state == State::Inactive)
        return;
    if (m_transaction)
        m_transaction->unregisterDataSet(this);
    m_state = State::Inactive;
    m_values.clear();
    m_values.shrink_to_fit();
    m_rowIds.clear();
    m_status.clear();
    m_original.clear();
    m_deleted.clear();
    m_pending.clear();
    m_editBuffer.clear();
    m_rowCount = 0;
    m_cur = -1;
    m_eof = m_bof = true;
    emit closed();
    emit rowsReset();
}

// Called when the transaction lets go of its data sets. If it ended while something was being
// edited or was still unapplied, and edits are to be kept, the cache is saved and restored: this
// registers the data set again and marks rows written by a partial apply as unwritten. Otherwise
// the data set closes.
void FbQuery::closeFromTransaction(bool Ended)
{
    const bool editing = m_state == State::Edit || m_state == State::Insert;
    if (Ended && m_keepEdits && (editing || hasPendingUpdates())) {
        const Cache kept = saveCache();
        try {
            restoreCache(kept);
            return;
        } catch (const std::exception&) {
            // No connection to keep them for.
        }
    }
    // After a failed restore this does nothing more, because restoreCache() closes the data set
    // before it looks for the connection.
    close();
}

void FbQuery::refresh()
{
    // The position is kept by row number and not by record: if the new result has rows added or
    // removed before it, another record becomes current. A number past the end leaves the first
    // row current.
    const int row = m_cur;
    open();
    if (row >= 0 && row < m_rowCount)
        setCurrent(row);
}

// ---------------------------------------------------------------- navigation

int FbQuery::recordCount() const
{
    return m_rowCount;
}

// The one way to change the current row with notice. An edit in progress is posted first, while
// m_cur still names the edited row. The eof and bof marks are not touched here, so callers set
// them before.
void FbQuery::setCurrent(int row, bool force)
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    const bool moved = row != m_cur || force;
    m_cur = row;
    if (moved) {
        emit currentRowChanged(row);
        if (afterScroll && m_state != State::Inactive)
            afterScroll(*this);
    }
}

void FbQuery::first()
{
    m_bof = true;
    m_eof = m_rowCount == 0;
    setCurrent(m_rowCount > 0 ? 0 : -1);
}

void FbQuery::last()
{
    m_eof = true;
    m_bof = m_rowCount == 0;
    setCurrent(m_rowCount - 1);
}

// On the last row only eof is set and the position stays. With 3 rows, two calls lead from row 0
// to row 2 and a third ends a loop that tests eof(), with row 2 still current.
void FbQuery::next()
{
    if (m_cur + 1 < m_rowCount) {
        m_bof = false;
        m_eof = false;
        setCurrent(m_cur + 1);
    } else {
        m_eof = true;
    }
}

void FbQuery::prior()
{
    if (m_cur > 0) {
        m_eof = false;
        m_bof = false;
        setCurrent(m_cur - 1);
    } else {
        m_bof = true;
    }
}

// A number outside the rows is ignored without an error. bof becomes true for row 0, and eof is
// cleared even on the last row, since it marks an attempt to go past it.
void FbQuery::setRecNo(int row)
{
    if (row < 0 || row >= m_rowCount)
        return;
    m_bof = row == 0;
    m_eof = false;
    setCurrent(row);
}

// Searches from the first row and moves to the first match; when there is none, the position and
// any edit in progress stay as they were. Database columns are compared by their cached values, so
// a text still being typed is not found.
bool FbQuery::locate(const QString& fieldName, const QVariant& value, bool caseInsensitive, bool partialKey)
{
    const int col = fieldIndex(fieldName);
    if (col < 0)
        throw FbError(QStringLiteral("الحقل %1 غير موجود").arg(fieldName));
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool textual = value.typeId() == QMetaType::QString;
    const int saved = m_cur;
    for (int r = 0; r < m_rowCount; ++r) {
        QVariant v;
        if (isCalculated(col)) {
            // A calculated field reads the current row: move there for the
            // call, and come back also when it throws.
            m_cur = r;
            try {
                v = field(col).value();
            } catch (...) {
                m_cur = saved;
                throw;
            }
            m_cur = saved;
        } else {
            v = cell(r, col);
        }
        bool match;
        if (v.isNull() || value.isNull()) {
            // Null matches null and nothing else, unlike SQL, where such a comparison is unknown.
            match = v.isNull() && value.isNull();
        } else if (textual || partialKey || caseInsensitive) {
            // A text key or either option compares the values as texts, so the key "12" finds the
            // number 12. With partialKey, "Ab" finds values that begin with it.
            const QString a = v.toString();
            const QString b = value.toString();
            match = partialKey ? a.startsWith(b, cs) : a.compare(b, cs) == 0;
        } else if (v.typeId() == QMetaType::Double || value.typeId() == QMetaType::Double) {
            match = v.toDouble() == value.toDouble();
        } else if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate) {
            match = toDateTime(v) == toDateTime(value);
        } else {
            bool ok1 = false, ok2 = false;
            const qlonglong a = v.toLongLong(&ok1), b = value.toLongLong(&ok2);
            match = ok1 && ok2 ? a == b : v == value;
        }
        if (match) {
            // The old position is put back before setCurrent(), which has to post an edit to the
            // row it belongs to and to see that the row really changes.
            m_cur = saved;
            m_bof = r == 0;
            m_eof = false;
            setCurrent(r);
            return true;
        }
    }
    m_cur = saved;
    return false;
}

// ---------------------------------------------------------------- fields

int FbQuery::fieldIndex(const QString& name) const
{
    return m_fieldIndex.value(name.toUpper(), -1);
}

FbField FbQuery::field(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw FbError(QStringLiteral("الحقل %1 غير موجود").arg(name));
    return FbField(this, i);
}

// Accepts calculated fields as well as database columns. Code that indexes the cache must also
// rule out calculated ones, since they have no value there.
void FbQuery::checkColumn(int index) const
{
    if (index < 0 || index >= int(m_fieldNames.size()))
        throw FbError(QStringLiteral("رقم الحقل %1 غير صحيح").arg(index));
}

QVariant FbQuery::cell(int row, int col) const
{
    // The cache is one flat sequence: with 5 database columns, row 2 and column 3 are at 2 * 5 + 3
    // = 13. Neither index is checked here; callers do that.
    return m_values[size_t(row) * size_t(m_dbFieldCount) + size_t(col)];
}

void FbQuery::setCell(int row, int col, const QVariant& v)
{
    m_values[size_t(row) * size_t(m_dbFieldCount) + size_t(col)] = v;
}

QVariant FbQuery::valueAt(int row, int column) const
{
    if (row < 0 || row >= m_rowCount)
        return QVariant();
    checkColumn(column);
    if (row == m_cur && (m_state == State::Edit || m_state == State::Insert) && !isCalculated(column))
        return m_editBuffer[size_t(column)];
    if (isCalculated(column)) {
        FbQuery* self = const_cast<FbQuery*>(this);
        const int saved = self->m_cur;
        const State savedState = self->m_state;
        // A calculated field reads the current row, so m_cur is moved for the call without
        // signals. For another row the state is set to Browse as well, or the function would see
        // the edit buffer of the row being edited. Both are restored, also after an exception.
        self->m_cur = row;
        if (row != saved)
            self->m_state = State::Browse;
        QVariant v;
        try {
            v = m_calcDefs[size_t(column - m_dbFieldCount)].fn(*this);
        } catch (...) {
            self->m_cur = saved;
            self->m_state = savedState;
            throw;
        }
        self->m_cur = saved;
        self->m_state = savedState;
        return v;
    }
    return cell(row, column);
}

QVariant FbQuery::originalValueAt(int row, int column) const
{
    if (row < 0 || row >= m_rowCount)
        return QVariant();
    checkColumn(column);
    if (isCalculated(column))
        return QVariant();   // a calculated field has no fetched value
    const auto& orig = m_original[size_t(row)];
    // Originals are stored only for changed rows, so an empty one means that the cached value is
    // still the one the database gave.
    return orig.empty() ? cell(row, column) : orig[size_t(column)];
}

void FbQuery::addCalculatedField(const QString& name, std::function<QVariant(const FbQuery&)> fn)
{
    m_calcDefs.push_back({name, std::move(fn)});
    // On an open data set the field is usable at once. On a closed one the definition waits for
    // open(), which builds the names from m_calcDefs.
    if (m_state != State::Inactive) {
        m_fieldNames << name;
        m_fieldIndex.insert(name.toUpper(), int(m_fieldNames.size()) - 1);
    }
}

// ---------------------------------------------------------------- editing

int FbQuery::rowOfId(int rowId) const
{
    // Rows move when the data set is sorted or rows are removed, so the pending list refers to
    // ids. The search is linear, as ids need not be in order after a sort.
    for (int r = 0; r < m_rowCount; ++r)
        if (m_rowIds[size_t(r)] == rowId)
            return r;
    return -1;
}

FbQuery::RowStatus FbQuery::rowStatus(int row) const
{
    if (row < 0 || row >= m_rowCount)
        return RowStatus::Unchanged;
    return m_status[size_t(row)];
}

// A row has at most one pending entry of a kind: posting the same row twice is written once, with
// the values it holds when applied. New entries go to the end, which keeps the order of the
// changes.
void FbQuery::addPending(RowStatus kind, int rowId)
{
    for (const Pending& p : m_pending)
        if (p.rowId == rowId && p.kind == kind)
            return;
    m_pending.push_back({kind, rowId});
}

FbQuery::Pending* FbQuery::appliedPendingOf(int rowId)
{
    for (Pending& p : m_pending)
        if (p.rowId == rowId && p.applied)
            return &p;
    return nullptr;
}

void FbQuery::forgetStaleApplied()
{
    // Rows written by a partial apply stay written only while that
    // transaction lasts; after it ended they must all be written again.
    if (m_transaction && m_transaction->isActive() && m_transaction->serial() == m_appliedSerial)
        return;
    for (Pending& p : m_pending)
        p.applied = false;
}

// Adds an empty row to the cache and starts editing it. It is queued only by post(); until then
// cancel() removes it without a trace. onNewRecord comes last, when the row is current and in
// insert state, so that it can set default values.
void FbQuery::append()
{
    if (m_state == State::Inactive)
        throw FbError(QStringLiteral("مجموعة البيانات مغلقة"));
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    m_values.resize(m_values.size() + size_t(m_dbFieldCount));
    m_rowIds.push_back(m_nextRowId++);
    m_status.push_back(RowStatus::Inserted);
    m_original.emplace_back();
    ++m_rowCount;
    emit rowInserted(m_rowCount - 1);
    m_cur = m_rowCount - 1;
    m_eof = false;
    m_bof = false;
    m_editBuffer.assign(size_t(m_dbFieldCount), QVariant());
    m_state = State::Insert;
    emit currentRowChanged(m_cur);
    if (onNewRecord)
        onNewRecord(*this);
}

void FbQuery::edit()
{
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (m_state == State::Inactive || m_cur < 0)
        throw FbError(QStringLiteral("لا يوجد سجل للتعديل"));
    // Editing works on a copy of the row. The cache keeps the old values until post(), which
    // compares the two to find out whether something changed, and cancel() simply throws the copy
    // away.
    m_editBuffer.assign(m_values.begin() + qptrdiff(size_t(m_cur) * size_t(m_dbFieldCount)),
                        m_values.begin() + qptrdiff(size_t(m_cur + 1) * size_t(m_dbFieldCount)));
    m_state = State::Edit;
}

void FbQuery::setFieldValue(const QString& name, const QVariant& v)
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw FbError(QStringLiteral("الحقل %1 غير موجود").arg(name));
    setFieldValue(i, v);
}

void FbQuery::setFieldValue(int index, const QVariant& v)
{
    checkColumn(index);
    if (isCalculated(index))
        throw FbError(QStringLiteral("لا يمكن تعديل الحقل المحسوب %1").arg(fieldName(index)));
    // Writing to a browsing data set starts the edit by itself. This fails when there is no
    // current row.
    if (m_state == State::Browse)
        edit();
    if (m_state != State::Edit && m_state != State::Insert)
        throw FbError(QStringLiteral("مجموعة البيانات ليست في وضع التعديل"));
    m_editBuffer[size_t(index)] = v;
}

void FbQuery::post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    const int row = m_cur;
    const bool inserting = m_state == State::Insert;
    const size_t base = size_t(row) * size_t(m_dbFieldCount);
    // A new row counts as changed even if no field was set. An edited row that ends with the same
    // values is not queued and causes no update.
    bool changed = inserting;
    for (int c = 0; c < m_dbFieldCount && !changed; ++c)
        changed = m_values[base + size_t(c)] != m_editBuffer[size_t(c)];
    Pending* written = nullptr;
    if (changed && !inserting) {
        forgetStaleApplied();
        written = appliedPendingOf(m_rowIds[size_t(row)]);
    }
    // The original is taken at the first change only. Fetched 5, posted 7, then 9: it stays 5,
    // which is what the update's WHERE must find. If a partial apply has already written the 7,
    // the database holds 7, and that becomes the original for the 9.
    if (written || (changed && !inserting && m_status[size_t(row)] == RowStatus::Unchanged)) {
        // The values the database holds for the row: as fetched, or, when a
        // partial apply has written the row already, as written.
        m_original[size_t(row)].assign(m_values.begin() + qptrdiff(base),
                                       m_values.begin() + qptrdiff(base + size_t(m_dbFieldCount)));
    }
    if (written) {
        // The row now exists in the database for this transaction, so the entry is turned into an
        // update and opened again, even if it began as an insert.
        m_status[size_t(row)] = RowStatus::Modified;
        written->kind = RowStatus::Modified;
        written->applied = false;
    }
    for (int c = 0; c < m_dbFieldCount; ++c)
        m_values[base + size_t(c)] = m_editBuffer[size_t(c)];
    // Set before the signals and afterPost, so that handlers see a posted row and may start
    // another edit.
    m_state = State::Browse;
    m_editBuffer.clear();
    if (changed) {
        if (m_status[size_t(row)] == RowStatus::Unchanged)
            m_status[size_t(row)] = RowStatus::Modified;
        addPending(m_status[size_t(row)], m_rowIds[size_t(row)]);
    }
    emit rowChanged(row);
    if (afterPost)
        afterPost(*this);
}

void FbQuery::cancel()
{
    if (m_state == State::Insert) {
        const int row = m_cur;
        m_state = State::Browse;
        m_editBuffer.clear();
        dropCachedRow(row);
        setCurrent(std::min(row, m_rowCount - 1));
    } else if (m_state == State::Edit) {
        m_state = State::Browse;
        m_editBuffer.clear();
        emit rowChanged(m_cur);
    }
}

// Removes a row from the cache and the vectors beside it, which must keep the same length. m_cur
// becomes -1, so that the caller's setCurrent() counts as a move even when the next record takes
// the same row number.
void FbQuery::dropCachedRow(int row)
{
    const size_t base = size_t(row) * size_t(m_dbFieldCount);
    m_values.erase(m_values.begin() + qptrdiff(base), m_values.begin() + qptrdiff(base + size_t(m_dbFieldCount)));
    m_rowIds.erase(m_rowIds.begin() + row);
    m_status.erase(m_status.begin() + row);
    m_original.erase(m_original.begin() + row);
    --m_rowCount;
    emit rowRemoved(row);
    m_cur = -1;
}

void FbQuery::deleteRow()
{
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit)
        cancel();
    if (m_state != State::Browse || m_cur < 0)
        throw FbError(QStringLiteral("لا يوجد سجل للحذف"));
    const int row = m_cur;
    const size_t base = size_t(row) * size_t(m_dbFieldCount);
    const int id = m_rowIds[size_t(row)];
    const RowStatus was = m_status[size_t(row)];
    forgetStaleApplied();
    // Written by a partial apply: the database holds the row as it stands.
    const bool written = appliedPendingOf(id) != nullptr;
    // A row inserted in this batch (and not yet written) is simply forgotten.
    std::erase_if(m_pending, [id](const Pending& p) { return p.rowId == id; });
    if (was != RowStatus::Inserted || written) {
        DeletedRow d;
        d.rowId = id;
        d.values.assign(m_values.begin() + qptrdiff(base), m_values.begin() + qptrdiff(base + size_t(m_dbFieldCount)));
        // For a row that a partial apply has written, the cached values are what the database
        // holds. Leaving the original empty makes runModify() use them for the OLD_ parameters.
        if (!written)
            d.original = m_original[size_t(row)];
        d.was = was;
        m_deleted.push_back(std::move(d));
        m_pending.push_back({RowStatus::Deleted, id});
    }
    dropCachedRow(row);
    // The following record moves up into the freed place and becomes current: deleting row 2 of 5
    // leaves 2, deleting row 4 goes to 3, and deleting the only row gives -1.
    const int next = std::min(row, m_rowCount - 1);
    m_eof = m_rowCount == 0;
    setCurrent(next);
}

QList<QVariant> FbQuery::deletedValuesAt(int column) const
{
    checkColumn(column);
    QList<QVariant> values;
    if (isCalculated(column))
        return values;
    for (const DeletedRow& d : m_deleted) {
        // The database's values are preferred to edited ones: a row changed from 5 to 7 and then
        // deleted reports 5. restoreDeleted() searches by the same rule, so a value from this list
        // can be handed to it.
        const std::vector<QVariant>& row = d.original.empty() ? d.values : d.original;
        values.append(row[size_t(column)]);
    }
    return values;
}

// Brings back the first deleted row whose value in the column matches, makes it current, and
// removes its pending delete. False means that nothing matched, the data set is closed, or the
// field is calculated.
bool FbQuery::restoreDeleted(int column, const QVariant& value)
{
    checkColumn(column);
    if (m_state == State::Inactive || isCalculated(column))
        return false;
    const auto found = std::find_if(m_deleted.begin(), m_deleted.end(), [&](const DeletedRow& d) {
        const std::vector<QVariant>& row = d.original.empty() ? d.values : d.original;
        return row[size_t(column)] == value;
    });
    if (found == m_deleted.end())
        return false;
    if (m_state != State::Browse)
        post();
    DeletedRow d = std::move(*found);
    m_deleted.erase(found);
    std::erase_if(m_pending, [&d](const Pending& p) { return p.rowId == d.rowId && p.kind == RowStatus::Deleted; });
    // Before the first row fetched or made after it.
    int row = 0;
    // Ids grow in the order rows were fetched or made, so they give the old place: with ids 1, 2,
    // 4 and 5 left, a deleted 3 goes back to row 2.
    while (row < m_rowCount && m_rowIds[size_t(row)] < d.rowId)
        ++row;
    const size_t base = size_t(row) * size_t(m_dbFieldCount);
    m_values.insert(m_values.begin() + qptrdiff(base), d.values.begin(), d.values.end());
    m_rowIds.insert(m_rowIds.begin() + row, d.rowId);
    m_status.insert(m_status.begin() + row, d.was);
    m_original.insert(m_original.begin() + row, std::move(d.original));
    ++m_rowCount;
    // Its own change, if it had one, is pending again.
    if (d.was != RowStatus::Unchanged)
        addPending(d.was, d.rowId);
    // Rows from the insertion point on have moved down by one, so the current position follows its
    // record before setCurrent() leaves it.
    if (m_cur >= row)
        ++m_cur;
    m_eof = false;
    emit rowInserted(row);
    setCurrent(row);
    return true;
}

QString FbQuery::RowChangedText()
{
    return QStringLiteral("تم تعديل السجل أو حذفه في هذه الأثناء");
}

// Writes one row through the query kept for its kind. original holds the values the database has,
// or is empty when values are those already. It does not touch the pending list; the caller marks
// the row as written when no exception came.
void FbQuery::runModify(RowStatus kind, const std::vector<QVariant>& values,
                        const std::vector<QVariant>& original)
{
    const int slot = kind == RowStatus::Inserted ? 0 : kind == RowStatus::Modified ? 1 : 2;
    const QString& sql = slot == 0 ? m_insertSql : slot == 1 ? m_updateSql : m_deleteSql;
    if (sql.isEmpty())
        throw FbError(slot == 0 ? QStringLiteral("لا يمكن إضافة سجلات إلى مجموعة البيانات هذه")
                      : slot == 1 ? QStringLiteral("لا يمكن تعديل سجلات مجموعة البيانات هذه")
                                  : QStringLiteral("لا يمكن حذف سجلات مجموعة البيانات هذه"));
    auto& q = m_modifyQuery[slot];
    // The helper query stays prepared from row to row and is made anew when the SQL, the
    // connection or the transaction is no longer the one it was built for.
    if (!q || q->sql() != sql || q->connection() != m_connection || q->transaction() != m_transaction) {
        q = std::make_unique<FbQuery>(usableConnection(), m_transaction.data());
        q->setSql(sql);
    }
    q->ensurePrepared();
    const std::vector<QVariant>& old = original.empty() ? values : original;
    q->bindParams([&](const QString& name) -> QVariant {
        // OLD_ names take the value the database holds and plain names the new one, so "SET NAME =
        // :NAME WHERE ID = :OLD_ID" finds the row even after its ID was edited. A name that is no
        // column is looked up among this query's own parameters, and is null when not set there.
        if (name.startsWith(QLatin1String("OLD_"))) {
            const int c = m_fieldIndex.value(name.mid(4), -1);
            if (c >= 0 && c < m_dbFieldCount)
                return old[size_t(c)];
        }
        const int c = m_fieldIndex.value(name, -1);
        if (c >= 0 && c < m_dbFieldCount)
            return values[size_t(c)];
        const QVariant* param = paramSlot(name);
        return param ? *param : QVariant();
    });
    FbStatement& s = *q->m_stmt;
    FbStatus* st = s.status();
    s.affectedPending = false;
    refuseLongTexts(s, [&] { s.stmt->execute(st, m_transaction->handle(), s.inMeta, s.inBuf.data(), nullptr, nullptr); });
    // The server finds nothing wrong with an update or a delete that matches
    // no row: the row it was meant for was changed or deleted meanwhile.
    if (kind != RowStatus::Inserted && s.stmt->getAffectedRecords(st) == 0)
        throw FbError(RowChangedText());
}

// Writes the pending changes in the order they were made; committing is left to the caller. With
// three entries and a failure in the second, the first stays marked: a retry in the same
// transaction goes on with the second, while after a rollback all three are written again.
void FbQuery::applyUpdates()
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    forgetStaleApplied();
    for (Pending& p : m_pending) {
        if (p.applied)
            continue;   // written by an earlier, partial apply in this transaction
        if (p.kind == RowStatus::Deleted) {
            const auto it = std::find_if(m_deleted.begin(), m_deleted.end(),
                                         [&](const DeletedRow& d) { return d.rowId == p.rowId; });
            if (it != m_deleted.end())
                runModify(RowStatus::Deleted, it->values, it->original);
        } else {
            const int row = rowOfId(p.rowId);
            if (row < 0)
                continue;
            const size_t base = size_t(row) * size_t(m_dbFieldCount);
            const std::vector<QVariant> values(m_values.begin() + qptrdiff(base),
                                               m_values.begin() + qptrdiff(base + size_t(m_dbFieldCount)));
            // The row's present status decides, not the queued kind: a row added and then edited
            // before the apply is a single insert with its latest values.
            runModify(m_status[size_t(row)] == RowStatus::Inserted ? RowStatus::Inserted : RowStatus::Modified,
                      values, m_original[size_t(row)]);
        }
        p.applied = true;
        // Stored after each write, so that a failure on the next row still leaves the serial under
        // which the earlier ones count as written.
        m_appliedSerial = m_transaction->serial();
    }
    // Reached only when no write failed. The cached values now count as the database's own, so the
    // originals and the deleted rows are no longer needed.
    m_pending.clear();
    m_deleted.clear();
    for (int r = 0; r < m_rowCount; ++r) {
        m_status[size_t(r)] = RowStatus::Unchanged;
        m_original[size_t(r)].clear();
    }
}

// Returns the cache to the values last known from the database and empties the queue, without a
// call to the server. Rows are erased without rowRemoved, which the final rowsReset makes up for.
void FbQuery::cancelUpdates()
{
    if (m_state == State::Edit || m_state == State::Insert)
        cancel();
    // Drop inserted rows, restore modified ones, bring deleted rows back at the end.
    for (int r = m_rowCount - 1; r >= 0; --r) {
        // The loop runs from the last row to the first, so erasing a row does not shift the ones
        // still to be visited.
        const size_t base = size_t(r) * size_t(m_dbFieldCount);
        if (m_status[size_t(r)] == RowStatus::Inserted) {
            m_values.erase(m_values.begin() + qptrdiff(base), m_values.begin() + qptrdiff(base + size_t(m_dbFieldCount)));
            m_rowIds.erase(m_rowIds.begin() + r);
            m_status.erase(m_status.begin() + r);
            m_original.erase(m_original.begin() + r);
            --m_rowCount;
        } else if (m_status[size_t(r)] == RowStatus::Modified) {
            for (int c = 0; c < m_dbFieldCount; ++c)
                m_values[base + size_t(c)] = m_original[size_t(r)][size_t(c)];
            m_status[size_t(r)] = RowStatus::Unchanged;
            m_original[size_t(r)].clear();
        }
    }
    for (DeletedRow& d : m_deleted) {
        const std::vector<QVariant>& v = d.original.empty() ? d.values : d.original;
        m_values.insert(m_values.end(), v.begin(), v.end());
        m_rowIds.push_back(d.rowId);
        m_status.push_back(RowStatus::Unchanged);
        m_original.emplace_back();
        ++m_rowCount;
    }
    m_deleted.clear();
    m_pending.clear();
    emit rowsReset();
    m_cur = -1;
    setCurrent(m_rowCount > 0 ? 0 : -1);
}

// Takes copies of the rows, the pending changes and the edit in progress, so the result is
// independent of what happens to the query afterwards. The definitions of calculated fields and
// the parameters are not included.
FbQuery::Cache FbQuery::saveCache() const
{
    Cache c;
    c.state = m_state;
    if (m_state == State::Inactive)
        return c;
    c.fieldNames = m_fieldNames;
    c.fieldIndex = m_fieldIndex;
    c.dbFieldCount = m_dbFieldCount;
    c.values = m_values;
    c.rowCount = m_rowCount;
    c.rowIds = m_rowIds;
    c.status = m_status;
    c.original = m_original;
    c.deleted = m_deleted;
    c.pending = m_pending;
    c.appliedSerial = m_appliedSerial;
    c.editBuffer = m_editBuffer;
    c.cur = m_cur;
    return c;
}

// Rebuilds an open data set from a saved cache without running the query. The connection is
// checked before anything is copied, so a failure leaves the query closed and empty. An inactive
// cache just closes it.
void FbQuery::restoreCache(const Cache& c)
{
    close();
    if (!c.isOpen())
        return;
    usableConnection();
    m_fieldNames = c.fieldNames;
    m_fieldIndex = c.fieldIndex;
    m_dbFieldCount = c.dbFieldCount;
    m_values = c.values;
    m_rowCount = c.rowCount;
    m_rowIds = c.rowIds;
    m_status = c.status;
    m_original = c.original;
    m_deleted = c.deleted;
    m_pending = c.pending;
    m_appliedSerial = c.appliedSerial;
    // The saved entries may be marked as written by a transaction that has ended since; those must
    // be written again at the next apply.
    forgetStaleApplied();
    m_state = State::Browse;
    m_transaction->registerDataSet(this);
    m_cur = -1;
    m_bof = c.cur <= 0;
    m_eof = m_rowCount == 0;
    emit opened();
    emit rowsReset();
    // Moves while the state is still Browse. With the edit state already set, setCurrent() would
    // post the unfinished edit, so the buffer and state are put back only afterwards.
    setCurrent(c.cur, true);
    if (c.state == State::Edit || c.state == State::Insert) {
        m_editBuffer = c.editBuffer;
        m_state = c.state;
        // What is being typed is shown again.
        emit rowChanged(m_cur);
        emit currentRowChanged(m_cur);
    }
}

// Sorts the cached rows by one database column and keeps the current record current. Calculated
// columns and unknown indexes are ignored. Pending changes need no adjustment, because they refer
// to row ids.
void FbQuery::sortRows(int column)
{
    if (m_state == State::Inactive || column < 0 || column >= m_dbFieldCount)
        return;
    if (m_state != State::Browse)
        post();
    std::vector<int> order(static_cast<size_t>(m_rowCount));
    std::iota(order.begin(), order.end(), 0);
    // Row numbers are sorted first and the rows moved once afterwards. Nulls come first and equal
    // values keep their order: the values 3, null, 1 give the order 1, 2, 0.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const QVariant x = cell(a, column);
        const QVariant y = cell(b, column);
        if (x.isNull() || y.isNull())
            return x.isNull() && !y.isNull();
        return QVariant::compare(x, y) == QPartialOrdering::Less;
    });
    // The row number is about to lose its meaning, so the record is remembered by id and looked up
    // again after the move.
    const int currentId = m_cur >= 0 && m_cur < m_rowCount ? m_rowIds[size_t(m_cur)] : -1;
    const size_t width = size_t(m_dbFieldCount);
    ValueCache values;
    std::vector<int> rowIds;
    std::vector<RowStatus> status;
    std::vector<std::vector<QVariant>> original;
    for (const int r : order) {
        // Values are moved out of the old cache, which is allowed because each row occurs once in
        // order; the emptied containers are replaced right after the loop.
        for (size_t c = 0; c < width; ++c)
            values.push_back(std::move(m_values[size_t(r) * width + c]));
        rowIds.push_back(m_rowIds[size_t(r)]);
        status.push_back(m_status[size_t(r)]);
        original.push_back(std::move(m_original[size_t(r)]));
    }
    m_values = std::move(values);
    m_rowIds = std::move(rowIds);
    m_status = std::move(status);
    m_original = std::move(original);
    emit rowsReset();
    const int current = currentId >= 0 ? rowOfId(currentId) : -1;
    m_cur = -1;
    if (current >= 0)
        setCurrent(current, true);
}
