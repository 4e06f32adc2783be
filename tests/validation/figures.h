#pragma once
// Small organisations built in a test: figure rows by address, run through
// the rules, error rows collected.
#include "validation/engine.h"

#include <algorithm>
#include <ostream>
#include <tuple>
#include <vector>

namespace trelon::validation::test {

class Org {
public:
    // The row (vo, section, row) with DIC_VAL 0, made with zeros when absent.
    FigureRow& row(int vo, int section, int r) {
        for (FigureRow& f : fixed_)
            if (f.vo == vo && f.section == section && f.row == r) return f;
        FigureRow f;
        f.vo = vo;
        f.section = section;
        f.row = r;
        fixed_.push_back(f);
        return fixed_.back();
    }
    Org& set(int vo, int section, int r, int col, double v) {
        row(vo, section, r).set(col, v);
        return *this;
    }
    // A section without forms of study: vo 0.
    Org& set(int section, int r, int col, double v) { return set(0, section, r, col, v); }
    Org& blank(int vo, int section, int r) {
        row(vo, section, r);
        return *this;
    }
    FigureRow& speciality(int vo, int r, qint64 dic, const QString& kodName) {
        FigureRow f;
        f.vo = vo;
        f.section = kSpecialitySection;
        f.row = r;
        f.dicVal = dic;
        f.kodName = kodName;
        specialities_.push_back(f);
        return specialities_.back();
    }

    // Rows in the loader's order.
    Figures figures() const {
        auto rows = fixed_;
        std::stable_sort(rows.begin(), rows.end(), [](const FigureRow& a, const FigureRow& b) {
            return std::tie(a.vo, a.section, a.row) < std::tie(b.vo, b.section, b.row);
        });
        return Figures(rows);
    }
    std::vector<FigureRow> specialities() const {
        auto rows = specialities_;
        std::stable_sort(rows.begin(), rows.end(), [](const FigureRow& a, const FigureRow& b) {
            return std::tie(a.vo, a.row, a.dicVal) < std::tie(b.vo, b.row, b.dicVal);
        });
        return rows;
    }
    std::vector<FigureRow>& fixedRows() { return fixed_; }

    std::vector<ErrorRow> section(int s, qint64 id = 100) const {
        std::vector<ErrorRow> out;
        checkSection({id, 18}, figures(), s, [&](const ErrorRow& e) { out.push_back(e); });
        return out;
    }
    std::vector<ErrorRow> specialityErrors(qint64 id = 100) const {
        std::vector<ErrorRow> out;
        checkSpecialities({id, 18}, specialities(), kSpecialitySection, [&](const ErrorRow& e) { out.push_back(e); });
        return out;
    }
    std::vector<ErrorRow> all(qint64 id = 100) const {
        std::vector<ErrorRow> out;
        evaluate({id, 18}, figures(), specialities(), [&](const ErrorRow& e) { out.push_back(e); });
        return out;
    }

private:
    std::vector<FigureRow> fixed_;
    std::vector<FigureRow> specialities_;
};

inline ErrorRow err(int vo, int section, int strk, const char* name, const char* value, qint64 dic = 0,
                    qint64 id = 100) {
    return ErrorRow{id, 18, vo, section, strk, dic, QString::fromUtf8(name), QString::fromUtf8(value)};
}

}  // namespace trelon::validation::test

namespace trelon::validation {
// Readable failures.
inline void PrintTo(const ErrorRow& e, std::ostream* os) {
    *os << "{" << e.id << ", " << e.formId << ", vo " << e.voId << ", s " << e.sectionId << ", strk " << e.strk
        << ", dic " << e.dicVal << ", \"" << e.name.toStdString() << "\", \"" << e.err.toStdString() << "\"}";
}
}  // namespace trelon::validation
