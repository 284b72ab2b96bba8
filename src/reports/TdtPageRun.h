#pragma once
// One run of a regulatory PDF writer: its layout, its document (made when the first table has
// rows) and the branch pairs, made once.
#include "reports/PdfDocument.h"
#include "reports/TdtLayout.h"
#include "reports/TdtReports.h"

#include <memory>
#include <vector>

struct CTdtReports::PageRun {
    const ReportLayout& layout;
    std::unique_ptr<PdfDocument> pdf;
    std::vector<Pair> pairs;
    int outputPoint = -1;
    int inputPoint = -1;
};
