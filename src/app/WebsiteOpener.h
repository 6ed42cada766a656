#pragma once

#include <QUrl>

#include <functional>

// Opens web addresses in the user's browser. Tests put a handler in its place, so no browser starts.
class WebsiteOpener
{
public:
    static void open(const QUrl &url);
    static void setHandler(std::function<void(const QUrl &)> handler);
};
