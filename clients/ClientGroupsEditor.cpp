#include "ClientGroupsEditor.h"

#include "TSecurityClass.h"
#include "TdmData.h"
#include "TfmEditTable.h"

void SetupClientGroupsEditor(TfmEditTable* Editor)
{
    Editor->WriteRights = {&TSecurityClass::IsClientAdm};
    Editor->SetupTable(QStringLiteral("تعديل مجموعات العملاء"), dmData->IBConnection1,
                       QStringLiteral("ClientGroups"), QStringLiteral("GroupID"), nullptr, nullptr);
    Editor->SetFieldLabel(QStringLiteral("GroupID"), QStringLiteral("رقم المجموعة"));
    Editor->SetFieldLabel(QStringLiteral("GroupName"), QStringLiteral("إسم المجموعة"));
    Editor->SetFieldLabel(QStringLiteral("BranchAccountID"), QStringLiteral("فرع الحساب الرئيسي"));
}
