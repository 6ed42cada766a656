#include "WebsiteOpener.h"

#include <QDesktopServices>

namespace {

std::function<void(const QUrl &)> &handler()
{
    static std::function<void(const QUrl &)> instance;
    return instance;
}

} // namespace

void WebsiteOpener::open(const QUrl &url)
{
    // Only web addresses: the setting could otherwise name a local program or file to run.
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return;
    if (handler())
        handler()(url);
    else
        QDesktopServices::openUrl(url);
}

void WebsiteOpener::setHandler(std::function<void(const QUrl &)> newHandler)
{
    handler() = std::move(newHandler);
}
