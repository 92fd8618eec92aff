#pragma once

#include "TReportProperties.h"
#include "WidgetDeclarations.h"

#include <QIcon>
#include <QList>
#include <QSet>
#include <QWidget>

class QSplitter;
class TRequest;

// The window of the accounting module, embedded in the main window: the
// journal, the entry editors, the chart, the reports, a bar of entry-template
// and report-template buttons for the current group, the administration page
// and the page of posting requests. Closing it frees it.
class TfmAccountingMod : public QWidget
{
    Q_OBJECT
public:
    explicit TfmAccountingMod(QWidget* parent = nullptr);
    ~TfmAccountingMod() override;

    // Turns a report description and its account lists (ids separated by
    // commas) into a report: shown, or written to a file. Uses no state of
    // the window, so it runs while no accounting window exists.
    static void RunReport(const QString& AccountIDs, const QString& BranchIDs,
                          const QString& AccountsCaption, TReportProperties Props);
    // Takes the settings and the rights as they are now: the voucher-number
    // button's caption, the controls the rights allow, the group and
    // template bars. Run when the window is made and whenever the main
    // window applies saved settings.
    void ApplySettings();

    // Whether the window of a report type (0 .. 7) is part of the program;
    // the controls that would run another type stay disabled.
    static bool CanRunReportType(int ReportType);

    // The images of the run-time buttons, by their place in ImageList1.
    enum ImageIndex { imgEntryForm = 0, imgOtherEntryForm = 1, imgDetailedReport = 2, imgOtherReport = 3 };

    // Page buttons along the top and the pages (tabs never shown).
    QToolButton* sbAccounting;
    QToolButton* sbSettings;
    QToolButton* sbRequests;
    QToolButton* SpeedButton1;
    QTabWidget* PageControl1;

    // Page tsAccounting.
    QWidget* tsAccounting;
    QFrame* paTemplates;
    QToolButton* sbAccountsTree;
    QToolButton* sbAddEntry;
    QToolButton* sbMultiEntry;
    QToolButton* sbVertical;
    QToolButton* sbBalance;
    QToolButton* sbGeneralReport;
    QTabWidget* PageControl2;
    QWidget* tsTrans;
    QFrame* paTrans;
    QSplitter* Splitter1;
    QFrame* paEntry;
    QToolButton* sbEntryButtons;
    QToolButton* sbReports;

    // Page tsManage.
    QWidget* tsManage;
    QPushButton* bbEditEntryForms;
    QPushButton* bbReportsManage;
    QPushButton* bbEditAccounts;
    QPushButton* bbEditGroups;
    QPushButton* bbCloseAccounts;
    QPushButton* bbSetTransNum;
    QPushButton* bbTransferAccounts;

    // Page tsRequests.
    QWidget* tsRequests;
    QLabel* laRequestState;
    QComboBox* cbRequestState;
    QPushButton* bbSearchRequests;
    QPushButton* bbApplyRequest;
    QTableWidget* sgRequests;

    QList<QIcon> ImageList1;

    // State.
    TRequest* Requests = nullptr;        // owned; only while requests exist
    int CurrentGroupID = 0;              // 0 before the group bar, -1 without groups
    QList<QToolButton*> TemplateButtons; // FormID order
    QList<QToolButton*> ReportButtons;   // ReportID order
    QList<QToolButton*> GroupButtons;    // GroupID order

    // Bars.
    void BuildGroupButtons();
    void BuildTemplateButtons();
    void BuildReportButtons();
    void ClearTemplateButtons();
    void ClearReportButtons();
    void ClearGroupButtons();
    void LayoutEntryBar();
    void LayoutReportBar();
    void TemplateButtonClick(QObject* Sender);
    void ReportButtonClick(QObject* Sender);
    // The accounts among IDs (a comma list) that the logged-in user may not
    // see, asked of the database in one statement.
    static QSet<int> hiddenAmong(const QString& IDs);
    void GroupButtonClick(QObject* Sender);

    // Event handlers.
    void FormCreate();
    void FormClose();
    void FormResize();
    void paEntryResize(int OldWidth);
    void sbAccountingClick();
    void sbSettingsClick();
    void sbRequestsClick();
    void SpeedButton1Click();
    void sbAccountsTreeClick();
    void sbAddEntryClick();
    void sbMultiEntryClick();
    void sbVerticalClick();
    void sbBalanceClick();
    void sbGeneralReportClick();
    void sbEntryButtonsClick();
    void sbReportsClick();
    void bbEditEntryFormsClick();
    void bbReportsManageClick();
    void bbEditAccountsClick();
    void bbEditGroupsClick();
    void bbCloseAccountsClick();
    void bbTransferAccountsClick();
    void bbSetTransNumClick();
    void bbSearchRequestsClick();
    void cbRequestStateChange();
    void bbApplyRequestClick();
    void sgRequestsDblClick();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void buildImages();
    void applyRights();
    void placeBarToggles();
    void rebuildBars();
    // The bar its toggle shows, read again for the current group; both bars
    // laid out.
    void refillBars();
    void refreshJournal();
    // A new closing window (mode 0 closing, 1 transfer), shown without blocking.
    void openClosingWindow(int Mode);
    QToolButton* barButton(const QString& Caption, int Tag, int Image, int Width, int Height);
    // Reads the group's rows of Sql into Buttons: caption "Title", tag IDField,
    // the first image where TypeField is 1, else the other; a button is
    // enabled when Runnable says the window of its type exists.
    void fillBar(QList<QToolButton*>& Buttons, const QString& Sql, const QString& IDField, const QString& TypeField,
                 int FirstTypeImage, int OtherImage, int Step, int RowStep,
                 void (TfmAccountingMod::*Click)(QObject*), bool (*Runnable)(int Type));
    static int tagOf(const QObject* Button);
};
