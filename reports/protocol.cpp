/*
 * Moves one set of rows into a fresh input, without variables or barcodes, for prepareForDisplay
 * to lay out.
 */
#include "reports/protocol.h"

#include "platform/paths.h"

namespace trelon::report::protocol {

std::optional<PreparedReport> prepare(Dataset rows) {
    ReportInput input;
    rows.name = DatasetName;
    input.datasets.append(std::move(rows));
    return prepareForDisplay(paths::names::ReportProtocol, input);
}

}  // namespace trelon::report::protocol
