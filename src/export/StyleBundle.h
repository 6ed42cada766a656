#pragma once

#include <QString>

// A style folder ("Name.qvstyle") and the resources in it. Resources are found at the folder's top,
// or where a bundle made on the Mac keeps them: "Contents/Resources", optionally in an English
// localisation folder, so styles from the earlier program keep working.
class StyleBundle
{
public:
    explicit StyleBundle(const QString &path);

    const QString &path() const { return m_path; }
    // The folder name with its extension ("Simple.qvstyle").
    QString title() const;

    // The full path of "name.type", or empty when the style has none.
    QString pathForResource(const QString &name, const QString &type) const;
    // The folder that holds "report.html" (its "images" folder lies beside it); empty without one.
    QString reportFolder() const;
    // A picture named "preview" in any format Qt reads; empty without one.
    QString previewPath() const;

private:
    QStringList searchFolders() const;

    QString m_path;
};
