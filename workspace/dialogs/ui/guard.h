#pragma once
// No failure crosses the event loop: it ends the command with the standard error box.
#include "platform/db.h"
#include "platform/messages.h"

#include <exception>

namespace trelon::dlg {

template <class F>
bool guarded(F&& f) {
    try {
        f();
        return true;
    } catch (const db::Error& e) {
        msg::standardError(e.text());
    } catch (const std::exception& e) {
        msg::standardError(QString::fromUtf8(e.what()));
    }
    return false;
}

}  // namespace trelon::dlg
