/*
 * Finds a style's files by trying the folders of searchFolders() in turn and returning the first
 * regular file that matches. Nothing is cached, so a lookup sees the disk as it is at that moment.
 */
#include "StyleBundle.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

// cleanPath() drops a trailing slash, which would leave title() empty.
StyleBundle::StyleBundle(const QString &path)
    : m_path(QDir::cleanPath(path))
{
}

QString StyleBundle::title() const
{
    return QFileInfo(m_path).fileName();
}

QStringList StyleBundle::searchFolders() const
{
    // Order is priority: a file at the top of the style hides one of the same name under
    // Contents/Resources.
    const QString resources = m_path + QStringLiteral("/Contents/Resources");
    return { m_path, resources, resources + QStringLiteral("/en.lproj"), resources + QStringLiteral("/English.lproj") };
}

QString StyleBundle::pathForResource(const QString &name, const QString &type) const
{
    const QString fileName = type.isEmpty() ? name : name + QLatin1Char('.') + type;
    for (const QString &folder : searchFolders()) {
        const QString candidate = folder + QLatin1Char('/') + fileName;
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return {};
}

QString StyleBundle::reportFolder() const
{
    const QString report = pathForResource(QStringLiteral("report"), QStringLiteral("html"));
    return report.isEmpty() ? QString() : QFileInfo(report).absolutePath();
}

QString StyleBundle::previewPath() const
{
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    for (const QString &folder : searchFolders()) {
        // Formats are tried inside each folder, so preview.png at the top beats preview.jpg in
        // Resources whatever order Qt lists the formats in.
        for (const QByteArray &format : formats) {
            const QString candidate = folder + QStringLiteral("/preview.") + QString::fromLatin1(format);
            if (QFileInfo(candidate).isFile())
                return candidate;
        }
    }
    return {};
}
