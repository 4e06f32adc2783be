#include "protocol.h"

#include "paths.h"

namespace trelon::report::protocol {

PreparedReport prepare(Dataset rows, QStringList* warnings) {
    ReportInput input;
    rows.name = DatasetName;
    input.datasets.append(std::move(rows));
    return prepareFromProgramFolder(paths::names::ReportProtocol, input, warnings);
}

}  // namespace trelon::report::protocol
