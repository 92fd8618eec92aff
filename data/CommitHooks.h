#pragma once

// For tests: called before each commit of TdmData::Commit (unset: nothing),
// as TdmData::afterCommitForTest is after it; a test program that runs the
// program's work in a process of its own says there when a commit begins.

#include <functional>

namespace CommitHooks {
inline std::function<void()> beforeSharedCommit;
}
