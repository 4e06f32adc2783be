#pragma once
// The system's HTTP proxy: the proxy environment variables (http_proxy,
// https_proxy, no_proxy and their upper-case forms), else the desktop's proxy
// setting (GNOME, then KDE). Both programs ask it before they go online.
#include "platform/seam.h"

#include <QString>

#include <functional>

namespace trelon::proxy {

// ProxyEnabled is true when a proxy is named for `targetUrl`; ProxyServer
// is then its host and ProxyPort its port, which keeps the caller's value
// when the setting names none (0 when not a number). A target host listed in
// no_proxy gets no proxy.
void GetProxyData(bool& ProxyEnabled, QString& ProxyServer, int& ProxyPort, const QString& targetUrl);

// Splits a proxy list as the system gives it: the entry after "http=" up to
// ";" when the list holds one, then host and port at the first ":" outside
// brackets. A scheme ("http://"), user name and password and a path are
// dropped. `port` keeps its value when there is no ":".
void splitProxyList(const QString& list, QString& host, int& port);

// True when `host` is covered by a no_proxy list ("*", a name, ".suffix").
bool bypassed(const QString& host, const QString& noProxyList);

// The desktop's proxy for a scheme ("http" or "https") as "host:port", or
// empty. Tests replace it; empty: readDesktopProxy.
using DesktopReader = std::function<QString(const QString& scheme)>;
Seam<DesktopReader>& desktopReader();
// The real reader: GNOME's settings (through gsettings), then KDE's kioslaverc.
QString readDesktopProxy(const QString& scheme);

}  // namespace trelon::proxy
