#include "platform/error.h"

#include <cerrno>
#include <cstring>

namespace trelon {

QString systemReason(int error) {
    switch (error) {
    case 0: return QStringLiteral("ошибка ввода-вывода");
    case EACCES:
    case EPERM: return QStringLiteral("доступ запрещён");
    case EROFS: return QStringLiteral("диск доступен только для чтения");
    case ENOSPC:
    case EDQUOT: return QStringLiteral("недостаточно места на диске");
    case ENOENT: return QStringLiteral("файл или папка не найдены");
    case EISDIR: return QStringLiteral("на этом месте находится папка");
    case ENOTDIR: return QStringLiteral("папка не найдена");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("файл занят другой программой");
    case EIO: return QStringLiteral("ошибка чтения или записи диска");
    case ENAMETOOLONG: return QStringLiteral("слишком длинное имя файла");
    default: return QString::fromLocal8Bit(std::strerror(error));
    }
}

QString systemReason() { return systemReason(errno); }

}  // namespace trelon
