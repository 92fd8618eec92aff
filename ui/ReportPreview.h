#pragma once

// The preview window of a laid-out report: pages painted from the one
// layout, with print (the printer is made only when the user prints) and
// save as PDF.

#include "Report.h"

#include <functional>
#include <memory>

class QWidget;

class ReportPreview
{
public:
    // Shows the document. Modal: returns when the preview is closed;
    // otherwise the preview stays open on its own and frees itself.
    static void Show(std::shared_ptr<const rpt::LaidOutDocument> Document, bool Modal,
                     QWidget* Parent = nullptr);

    // Prints the document on the default printer without asking. Without a
    // printer the preview is shown instead, from which it can be saved.
    static void PrintDirect(std::shared_ptr<const rpt::LaidOutDocument> Document, QWidget* Parent = nullptr);

    // Tests: every preview request goes to the hook instead of a window
    // (empty hook: windows again).
    using Hook = std::function<void(std::shared_ptr<const rpt::LaidOutDocument> Document, bool Modal)>;
    static void SetHookForTest(Hook H);
    // Tests: every direct print goes to the hook instead of a printer.
    using PrintHook = std::function<void(std::shared_ptr<const rpt::LaidOutDocument> Document)>;
    static void SetPrintHookForTest(PrintHook H);
};
