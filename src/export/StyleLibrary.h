#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The styles a report can be written with: the built-in ones and those the user added to the styles
// folder of the support folder, and the copying that adds them there.
class StyleLibrary
{
public:
    struct Style
    {
        QString title; // the folder name, extension included
        QString path; // the folder's full path
        QImage preview; // 128 × 128, the picture centred on transparency
    };

    // The built-in folder contributes every entry whose name contains ".qvstyle"; the user's folder
    // only folders named "….qvstyle" (a package), not plain folders or files that merely mention it.
    // Built-in styles come first; within a folder, entries are in name order.
    static QStringList stylePaths(const QString &builtInFolder, const QString &userFolder);
    static QStringList stylePaths();
    static QList<Style> styles();

    // The style's preview, or the built-in "template" picture, fitted into 128 × 128.
    static QImage previewFor(const QString &stylePath);
    static QImage scaledPreview(const QImage &picture);

    // A style named by its folder name with or without ".qvstyle" (user styles before built-in ones of
    // the same name, so a user can replace one), or by the path of a style folder. Empty when none.
    static QString findStyle(const QString &nameOrPath);

    // What went wrong while adding styles, as the alert shows it.
    struct Problem
    {
        QString message;
        QString informativeText;
        // The alert asks whether to go on with the remaining styles ("Yes" / "No").
        bool asksToContinue = false;
    };

    // Makes sure the styles folder exists as a folder.
    static std::optional<Problem> prepareStylesFolder(const QString &stylesFolder);
    // Copies one style into the styles folder under its own name; an existing item of that name
    // makes it fail. isLast tells whether other chosen styles would follow.
    static std::optional<Problem> copyStyle(const QString &stylePath, const QString &stylesFolder, bool isLast);

    // The folder as the messages show it: the home folder as "~".
    static QString displayPath(const QString &path);
};
