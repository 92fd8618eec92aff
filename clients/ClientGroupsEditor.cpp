/*
 * Prepares the shared table editor for the ClientGroups table and ties the picker's key to its
 * account branch column. OpenBranchPickerByKey asks IsBranchColumn at each key press, so Pick runs
 * only while a cell of that column is the current one.
 */
#include "ClientGroupsEditor.h"

#include "DBGrid.h"
#include "DataSetModel.h"
#include "PickerKey.h"

#include "TSecurityClass.h"
#include "TdmData.h"
#include "TfmEditTable.h"

#include <QHeaderView>

void SetupClientGroupsEditor(TfmEditTable* Editor)
{
    Editor->WriteRights = {&TSecurityClass::IsClientAdm};
    Editor->SetupTable(QStringLiteral("تعديل مجموعات العملاء"), dmData->IBConnection1,
                       QStringLiteral("ClientGroups"), QStringLiteral("GroupID"), nullptr, nullptr);
    Editor->SetFieldLabel(QStringLiteral("GroupID"), QStringLiteral("رقم المجموعة"));
    Editor->SetFieldLabel(QStringLiteral("GroupName"), QStringLiteral("إسم المجموعة"));
    Editor->SetFieldLabel(QStringLiteral("BranchAccountID"), QStringLiteral("فرع الحساب الرئيسي"));
}

bool IsBranchColumn(TfmEditTable* Editor, int Column)
{
    // The column is known by its field name, not its position, and case is ignored because
    // Firebird folds unquoted names to upper case. Without a data source no column matches.
    return Editor->Datasource1
           && Editor->Datasource1->fieldAt(Column).compare(QStringLiteral("BranchAccountID"), Qt::CaseInsensitive) == 0;
}

void OpenBranchPickerByKey(TfmEditTable* Editor, std::function<void()> Pick)
{
    Editor->DBGrid1->horizontalHeader()->setToolTip(PickerHint(QStringLiteral("اختيار فرع العملاء")));
    OpenPickerByKey(Editor->DBGrid1, [Editor, Pick] {
        if (!IsBranchColumn(Editor, Editor->DBGrid1->currentIndex().column()))
            return false;
        Pick();
        return true;
    });
}
