#pragma once

// Counts the SQL statements the engine executes on one database, from the
// engine's own trace (a user trace session through the services manager, the
// way fbtracemgr runs one): every statement run, by any code of the program,
// is one EXECUTE_STATEMENT_FINISH event. Nothing of the program is asked; a
// report that ran a query per day would show it here whatever path it took.
//
// The session is read on a thread of its own while it runs; stop() ends it
// from a second service attachment and returns the events seen. Failures of
// the services manager throw Firebird::FbException.

#include "FbConnection.h"
#include "FbLibrary.h"
#include "FbQuery.h"
#include "FbTransaction.h"

#include <firebird/Interface.h>

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace bench {

class StatementCounter
{
public:
    // Starts tracing the statements on the database at Path (the embedded
    // engine of this process, as SYSDBA).
    explicit StatementCounter(const QString& Path)
    {
        m_service = attach();
        Firebird::ThrowStatusWrapper status(FbLibrary::master()->getStatus());
        Firebird::IXpbBuilder* spb = FbLibrary::util()->getXpbBuilder(&status, Firebird::IXpbBuilder::SPB_START,
                                                                       nullptr, 0);
        // The database's file name, any character but a letter, a digit or a
        // dot matched by "_" (the pattern is SIMILAR TO's).
        QString name = QFileInfo(Path).fileName();
        for (QChar& c : name)
            if (!c.isLetterOrNumber() && c != QLatin1Char('.'))
                c = QLatin1Char('_');
        const QByteArray config = QStringLiteral("database = %%1\n{\n  enabled = true\n"
                                                 "  log_statement_finish = true\n  time_threshold = 0\n"
                                                 "  max_sql_length = 400\n}\n")
                                      .arg(name)
                                      .toUtf8();
        spb->insertTag(&status, isc_action_svc_trace_start);
        spb->insertString(&status, isc_spb_trc_name, "zelkaf-bench-statements");
        spb->insertString(&status, isc_spb_trc_cfg, config.constData());
        m_service->start(&status, spb->getBufferLength(&status), spb->getBuffer(&status));
        spb->dispose();
        status.dispose();
        // The output begins by naming the session: "Trace session ID 5 started".
        QByteArray text;
        bool end = false;
        while (!text.contains('\n') && !end)
            text += readChunk(m_service, end);
        const int at = text.indexOf("Trace session ID ");
        m_sessionID = at < 0 ? 0 : text.mid(at + 17).split(' ').value(0).toInt();
        if (m_sessionID <= 0)
            throw std::runtime_error("trace session did not start: " + text.toStdString());
        m_text = text;
        m_reader = std::thread([this] {
            try {
                bool done = false;
                while (!done) {
                    const QByteArray chunk = readChunk(m_service, done);
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_text += chunk;
                }
            } catch (...) {
                // The session's end, however it comes.
            }
        });
    }

    ~StatementCounter()
    {
        if (m_reader.joinable())
            stopSession(nullptr);
    }

    StatementCounter(const StatementCounter&) = delete;
    StatementCounter& operator=(const StatementCounter&) = delete;

    // Ends the session and returns the statements executed since it started;
    // Texts gets the statements' first lines. The trace is written ahead of
    // its reader: a marker statement run on Marker (an attachment to the same
    // database) is awaited in the output first, so that every event before it
    // has been read; the marker itself is not counted.
    int stop(FbConnection& Marker, QStringList* Texts = nullptr)
    {
        {
            FbQuery marker(&Marker);
            marker.setSql(QStringLiteral("select '%1' from rdb$database").arg(QString::fromLatin1(MarkerText)));
            marker.open();
            marker.close();
            Marker.transaction()->commit();
        }
        for (int waited = 0; waited < 600; ++waited) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_text.contains(MarkerText))
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return stopSession(Texts);
    }

private:
    static constexpr const char* MarkerText = "zelkaf-bench-trace-marker";

    int stopSession(QStringList* Texts)
    {
        Firebird::IService* control = attach();
        Firebird::ThrowStatusWrapper status(FbLibrary::master()->getStatus());
        Firebird::IXpbBuilder* spb = FbLibrary::util()->getXpbBuilder(&status, Firebird::IXpbBuilder::SPB_START,
                                                                       nullptr, 0);
        spb->insertTag(&status, isc_action_svc_trace_stop);
        spb->insertInt(&status, isc_spb_trc_id, m_sessionID);
        control->start(&status, spb->getBufferLength(&status), spb->getBuffer(&status));
        spb->dispose();
        // Read the control attachment's answer to its end.
        for (bool end = false; !end;)
            readChunk(control, end);
        control->detach(&status);
        m_reader.join();
        m_service->detach(&status);
        status.dispose();

        std::lock_guard<std::mutex> lock(m_mutex);
        const QStringList lines = QString::fromUtf8(m_text).split(QLatin1Char('\n'));
        int count = 0;
        for (int i = 0; i < lines.size(); ++i) {
            if (!lines.at(i).contains(QStringLiteral("EXECUTE_STATEMENT_FINISH")))
                continue;
            // The statement's text follows the event's attachment and
            // transaction lines, after a line of dashes.
            QString text;
            for (int j = i + 1; j < lines.size() && j < i + 12; ++j) {
                if (lines.at(j).startsWith(QStringLiteral("-----"))) {
                    text = lines.value(j + 1);
                    break;
                }
            }
            if (text.contains(QLatin1String(MarkerText)))
                continue;
            ++count;
            if (Texts)
                *Texts << text.left(100);
        }
        return count;
    }

    static Firebird::IService* attach()
    {
        Firebird::ThrowStatusWrapper status(FbLibrary::master()->getStatus());
        Firebird::IXpbBuilder* spb = FbLibrary::util()->getXpbBuilder(&status, Firebird::IXpbBuilder::SPB_ATTACH,
                                                                       nullptr, 0);
        spb->insertString(&status, isc_spb_user_name, "SYSDBA");
        Firebird::IService* service = FbLibrary::master()->getDispatcher()->attachServiceManager(
            &status, "service_mgr", spb->getBufferLength(&status), spb->getBuffer(&status));
        spb->dispose();
        status.dispose();
        return service;
    }

    // What Service has written since the last call, waiting at most a second;
    // End is set once it has nothing more to write.
    static QByteArray readChunk(Firebird::IService* Service, bool& End)
    {
        Firebird::ThrowStatusWrapper status(FbLibrary::master()->getStatus());
        const unsigned char send[] = {isc_info_svc_timeout, 4, 0, 1, 0, 0, 0};
        const unsigned char items[] = {isc_info_svc_to_eof};
        unsigned char buffer[32000];
        try {
            Service->query(&status, sizeof(send), send, sizeof(items), items, sizeof(buffer), buffer);
        } catch (...) {
            status.dispose();
            throw;
        }
        status.dispose();
        QByteArray out;
        bool waiting = false;
        for (const unsigned char* p = buffer; p < buffer + sizeof(buffer) && *p != isc_info_end;) {
            const unsigned char tag = *p++;
            if (tag == isc_info_svc_to_eof || tag == isc_info_svc_line) {
                const unsigned length = unsigned(p[0]) | (unsigned(p[1]) << 8);
                out.append(reinterpret_cast<const char*>(p + 2), int(length));
                p += 2 + length;
            } else if (tag == isc_info_svc_timeout || tag == isc_info_data_not_ready || tag == isc_info_truncated) {
                waiting = true;
            } else {
                break;
            }
        }
        End = out.isEmpty() && !waiting;
        return out;
    }

    Firebird::IService* m_service = nullptr;
    int m_sessionID = 0;
    std::thread m_reader;
    std::mutex m_mutex;
    QByteArray m_text;
};

} // namespace bench
