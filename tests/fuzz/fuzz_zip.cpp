// The zip reader over any bytes: an archive is read or refused with
// zip::Error, never more, and no entry read is larger than the cap.
#include "tests/fuzz/fuzzsupport.h"
#include "platform/settings.h"
#include "platform/zip.h"

namespace trelon {
namespace {

void readArchive(const uint8_t* data, size_t size) {
    try {
        const zip::Reader archive = zip::Reader::fromBytes(fuzz::bytes(data, size), QStringLiteral("fuzz.zip"));
        fuzz::check(archive.count() == int(archive.entries().size()), "count matches the entries");
        for (const zip::Entry& e : archive.entries()) {
            fuzz::check(archive.indexOf(e.name) >= 0, "every entry is found by its name");
            fuzz::check(!e.bareName().contains(QLatin1Char('/')) && !e.bareName().contains(QLatin1Char('\\')),
                        "a bare name holds no folder");
            zip::ReadOptions o;
            o.maxSize = 1 << 20;
            // Entries are read with the archive password as the program does,
            // and every other one also without, as an unencrypted reader would.
            o.password = settings::archivePassword();
            o.refuseFolders = e.index % 2 == 1;
            for (int pass = 0; pass < (e.index % 2 == 0 ? 2 : 1); ++pass) {
                try {
                    const QByteArray bytes = archive.read(e.index, o);
                    fuzz::check(bytes.size() <= o.maxSize, "no entry read is over the cap");
                } catch (const zip::Error&) {
                }
                o.password.clear();
            }
        }
    } catch (const zip::Error&) {
    }
}

}  // namespace
}  // namespace trelon

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    trelon::readArchive(data, size);
    return 0;
}
