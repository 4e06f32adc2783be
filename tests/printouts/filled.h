#pragma once
// A head organisation that fills the form as a large university does: every
// fixed row of every section, a run of breakdown rows under each row that
// takes them, branches, founders and the additional sections, with long
// names and values of every width the form sees.
#include <QtGlobal>

namespace trelon::db {
class Connection;
}

namespace trelon::fixture {

inline constexpr qint64 FilledHead = 1000;

// `perRow` breakdown rows under each fixed row that takes them (per form of
// study where the section has them).
void fillOrganisation(db::Connection& c, qint64 id = FilledHead, int perRow = 13);

}  // namespace trelon::fixture
