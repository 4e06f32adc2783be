// mkdb: builds the shipped database from the text sources in db/, or dumps
// the tables of a database as CSV. The key is the build's database password.
//   mkdb --sources DIR --kind head|branch --out FILE [--release 20|21|22] [--major N]
//   mkdb --dump FILE [--table T]
#include "platform/db.h"
#include "db/mkdb/generator.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

using namespace trelon;

namespace {

int usage() {
    QTextStream(stderr) << "usage: mkdb --sources DIR --kind head|branch --out FILE [--release 20|21|22] [--major N]\n"
                           "       mkdb --dump FILE [--table T]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString sources, out, dumpFile, table;
    mkdb::Options o;
    bool kindGiven = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (!hasValue) return usage();
        const QString v = args[++i];
        bool ok = true;
        if (a == QLatin1String("--sources")) sources = v;
        else if (a == QLatin1String("--out")) out = v;
        else if (a == QLatin1String("--dump")) dumpFile = v;
        else if (a == QLatin1String("--table")) table = v;
        else if (a == QLatin1String("--release")) o.release = v.toInt(&ok);
        else if (a == QLatin1String("--major")) o.major = v.toInt(&ok);
        else if (a == QLatin1String("--kind")) {
            kindGiven = true;
            if (v == QLatin1String("head")) o.kind = mkdb::Kind::Head;
            else if (v == QLatin1String("branch")) o.kind = mkdb::Kind::Branch;
            else ok = false;
        } else return usage();
        if (!ok) return usage();
    }
    try {
        if (!dumpFile.isEmpty()) {
            db::OpenOptions oo;
            oo.path = dumpFile;
            oo.holdLock = false;
            db::Connection c(oo);
            QTextStream ts(stdout);
            mkdb::dump(c, ts, table);
            return 0;
        }
        if (sources.isEmpty() || out.isEmpty() || !kindGiven || o.release < 20 || o.release > 22) return usage();
        mkdb::build(mkdb::loadSources(sources), o, out);
        return 0;
    } catch (const TextError& e) {
        QTextStream(stderr) << "mkdb: " << e.text() << '\n';
        return 1;
    }
}
