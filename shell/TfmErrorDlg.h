#pragma once

#include "WidgetDeclarations.h"

#include <QDialog>
#include <QJsonObject>
#include <QString>
#include <functional>

// The shared error dialog: title and detail of a failure, copy and close.
// One instance lives in fmErrorDlg from start-up until the program ends and is
// reused for every error. Before login the login form calls ShowError on
// fmErrorDlg itself; afterwards everything goes through TfmMain::ShowError.
class TfmErrorDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TfmErrorDlg(QWidget* parent = nullptr);
    ~TfmErrorDlg() override;

    // Fills the dialog (a warning: teal title and the caption of a warning;
    // else maroon and the caption of an error), sends the forced usage report
    // and shows the dialog. Title and detail are shown and reported with the
    // data module's passwords blanked (TdmData::WithoutPasswords).
    void ShowError(const QString& Module, const QString& Title, const QString& Detail,
                   bool IsWarning);

    // The forced usage report sent every time the dialog opens, with the
    // module key and the details {"module", "title", "error": "true"}. Set by
    // the usage reports; while it is empty nothing is sent. It must neither
    // block nor show anything; whatever it throws is dropped.
    static std::function<void(const QString& Module, const QJsonObject& Details)> ForcedUsageReport;

    // How ShowError shows the dialog. Exec: modally, returning when the user
    // has closed it (the program). Open: window-modal, returning at once, so
    // that tests read and press its controls without a nested event loop.
    enum class ShowMode { Exec, Open };
    static ShowMode Mode;

    QLabel* stTitle;
    QPlainTextEdit* meDetail;
    QPushButton* BitBtn1;   // copy and close
    QPushButton* BitBtn2;   // close

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // The title as given (the label may show it with wrapping points).
    QString m_title;
    void BitBtn1Click();
    void BitBtn2Click();
};

extern TfmErrorDlg* fmErrorDlg;
