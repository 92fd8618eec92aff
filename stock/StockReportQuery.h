#pragma once

#include <memory>

#include "FbQuery.h"
#include "Report.h"

// The document of a stock report laid out over the rows of its open query;
// the report keeps no source and the query is closed after.
inline std::shared_ptr<const rpt::LaidOutDocument> PrepareOverQuery(rpt::Report& Report, FbQuery& Query)
{
    rpt::QueryRowSource source(&Query);
    Report.Source = &source;
    auto document = std::make_shared<const rpt::LaidOutDocument>(Report.Prepare());
    Report.Source = nullptr;
    Query.close();
    return document;
}
