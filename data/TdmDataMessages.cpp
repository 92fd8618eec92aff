/*
 * Keeps a message log in the Messages table through the shared sqGeneral query. Adding reports
 * failure by returning false with LastError set, while reading the newest message and clearing the
 * table let exceptions through.
 */
#include "TdmData.h"

#include "ErrorText.h"
#include "FbQuery.h"
#include "FbTransaction.h"

bool TdmData::AddMessage(const QString& Text)
{
    // size() counts UTF-16 units, so a character outside the basic plane counts as two.
    if (Text.size() > MessageLength) {
        LastError = QStringLiteral("نص الرسالة أطول من %1 حرف").arg(MessageLength);
        return false;
    }
    try {
        sqGeneral->close();
        sqGeneral->clearParams();
        sqGeneral->setSql(QStringLiteral("insert into Messages (MsgText, MsgTime, UserName) "
                                         "values (:MsgText, current_timestamp, current_user)"));
        sqGeneral->setParam(QStringLiteral("MsgText"), Text);
        sqGeneral->execSql();
        return true;
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
        sqGeneral->close();
        return false;
    }
}

QString TdmData::GetLastMessage()
{
    sqGeneral->close();
    sqGeneral->clearParams();
    sqGeneral->setSql(QStringLiteral("select first 1 MsgText from Messages order by MessageID desc"));
    sqGeneral->open();
    const QString text = sqGeneral->isEmpty() ? QString() : sqGeneral->field(0).asString();
    sqGeneral->close();
    return text;
}

void TdmData::DeleteAllMessages()
{
    sqGeneral->close();
    sqGeneral->clearParams();
    sqGeneral->setSql(QStringLiteral("delete from Messages"));
    sqGeneral->execSql();
    // Commits while keeping the transaction open for further use; AddMessage itself does not
    // commit.
    SQLTransaction1->commitRetaining();
}
