#pragma once

namespace testdb {

// Twelve amounts around 10^12 whose exact total is 62,649,830,466,600.01
// (6,264,983,046,660,001 cents), while adding them one by one as doubles
// gives ...600.02 in either order: totals that drift show it.
inline constexpr double LargeAmounts[12] = {
    6017501995933.81, 4906945719222.06, 5002156255420.34, 7878311442820.86, 6558465804363.44, 3456766775057.92,
    4236204953545.61, 5479919222741.79, 6590195061070.56, 2873081648399.11, 5522104459064.34, 4128177128960.17};

} // namespace testdb
