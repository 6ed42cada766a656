/*
 * Lists the style folders on disk, finds one by name or path, makes 128 × 128 previews and copies
 * new styles into the user's folder. Listings go through entriesOf(), and findStyle() depends on
 * stylePaths() putting user styles last. Adding styles takes two steps: prepareStylesFolder()
 * first, then copyStyle() for each one; both return nothing on success or a Problem ready to show.
 * No list is kept, so a copied style appears in the next listing.
 */
#include "StyleLibrary.h"

#include "FileCopy.h"
#include "StyleBundle.h"

#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>

namespace {

const QString extension = QStringLiteral(".qvstyle");
// The folder named in the messages of the earlier program; the real folder takes its place.
const QString messageFolder = QStringLiteral("~/Library/Application Support/Quorvel3/Styles");

QString tr(const char *text)
{
    return QCoreApplication::translate("ExportController", text);
}

// Works on the translated text, so a translation has to keep the path in messageFolder letter for
// letter, or the real folder will not appear.
QString withFolder(QString text, const QString &stylesFolder)
{
    return text.replace(messageFolder, StyleLibrary::displayPath(stylesFolder));
}

QStringList entriesOf(const QString &folder, bool packagesOnly)
{
    QStringList result;
    const QDir dir(folder);
    // QDir takes an empty path as the current directory, so it is ruled out by hand.
    if (folder.isEmpty() || !dir.exists())
        return result;
    const QFileInfoList items = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo &item : items) {
        if (!item.fileName().contains(extension))
            continue;
        // With packagesOnly, a plain file "Simple.qvstyle" or a folder "Simple.qvstyle.old" is
        // passed over; without it, both are listed.
        if (packagesOnly && !(item.isDir() && item.fileName().endsWith(extension)))
            continue;
        result.append(item.absoluteFilePath());
    }
    return result;
}

// The picture shown for a style without a preview: a sheet with a folded corner and lines of text.
QImage drawnTemplatePicture()
{
    QImage picture(128, 128, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPolygonF sheet({ { 24, 8 }, { 84, 8 }, { 104, 28 }, { 104, 120 }, { 24, 120 } });
    painter.setPen(QPen(QColor(120, 120, 120), 2));
    painter.setBrush(Qt::white);
    painter.drawPolygon(sheet);
    painter.drawPolyline(QPolygonF({ { 84, 8 }, { 84, 28 }, { 104, 28 } }));
    painter.setPen(QPen(QColor(170, 170, 170), 3));
    for (int y = 44; y <= 104; y += 12)
        painter.drawLine(36, y, y % 24 ? 92 : 76, y);
    return picture;
}

QImage templatePicture()
{
    const QString path = Paths::resourcePath(QStringLiteral("images/template.png"));
    const QImage picture(path);
    return picture.isNull() ? drawnTemplatePicture() : picture;
}

} // namespace

QStringList StyleLibrary::stylePaths(const QString &builtInFolder, const QString &userFolder)
{
    return entriesOf(builtInFolder, false) + entriesOf(userFolder, true);
}

QStringList StyleLibrary::stylePaths()
{
    return stylePaths(Paths::builtInStylesFolder(), Paths::userStylesFolder());
}

QList<StyleLibrary::Style> StyleLibrary::styles()
{
    QList<Style> result;
    for (const QString &path : stylePaths())
        result.append({ QFileInfo(path).fileName(), path, previewFor(path) });
    return result;
}

QImage StyleLibrary::scaledPreview(const QImage &picture)
{
    QImage canvas(128, 128, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
        return canvas;
    const qreal w = picture.width();
    const qreal h = picture.height();
    QSizeF size(128, 128);
    // The longer side becomes 128: 256 × 128 gives 128 × 64, drawn from y = 32. For 100 × 400 the
    // first try is 128 × 512, too tall, so the width is worked out instead: 32 × 128. Smaller
    // pictures are enlarged too.
    if (w != h) {
        size = QSizeF(128, h / w * 128);
        if (size.height() > 128)
            size = QSizeF(w / h * 128, 128);
    }
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF target((128 - size.width()) / 2, (128 - size.height()) / 2, size.width(), size.height());
    painter.drawImage(target, picture);
    return canvas;
}

QImage StyleLibrary::previewFor(const QString &stylePath)
{
    const QString previewPath = StyleBundle(stylePath).previewPath();
    QImage picture = previewPath.isEmpty() ? QImage() : QImage(previewPath);
    // Also covers a preview file that exists but cannot be decoded.
    if (picture.isNull())
        picture = templatePicture();
    return scaledPreview(picture);
}

QString StyleLibrary::findStyle(const QString &nameOrPath)
{
    if (nameOrPath.isEmpty())
        return {};
    // A slash marks a path, which is taken as it is: it must be a folder, but its name need not
    // end in ".qvstyle".
    if (nameOrPath.contains(QLatin1Char('/'))) {
        const QFileInfo info(nameOrPath);
        return info.isDir() ? info.absoluteFilePath() : QString();
    }
    const QString wanted = nameOrPath.endsWith(extension) ? nameOrPath : nameOrPath + extension;
    const QStringList paths = stylePaths();
    // Searched from the end, where the user's styles are. The isDir() test is needed because the
    // built-in listing may hold plain files.
    for (auto it = paths.crbegin(); it != paths.crend(); ++it) {
        if (QFileInfo(*it).fileName() == wanted && QFileInfo(*it).isDir())
            return *it;
    }
    return {};
}

QString StyleLibrary::displayPath(const QString &path)
{
    const QString home = QDir::homePath();
    const QString clean = QDir::cleanPath(path);
    if (clean == home)
        return QStringLiteral("~");
    // The added slash keeps "/home/user2" from matching the home "/home/user"; "/home/user/Styles"
    // becomes "~/Styles".
    if (clean.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + clean.mid(home.size());
    return clean;
}

std::optional<StyleLibrary::Problem> StyleLibrary::prepareStylesFolder(const QString &stylesFolder)
{
    const QFileInfo info(stylesFolder);
    // exists() follows links and is false for a broken one, so isSymLink() is asked as well; a
    // link to a folder passes as a folder.
    if (info.exists() || info.isSymLink()) {
        if (info.isDir())
            return std::nullopt;
        return Problem { tr("Error creating styles folder."),
            withFolder(tr("A file named \"~/Library/Application Support/Quorvel3/Styles\" already exists. "
                          "Please delete this file and try again."),
                stylesFolder) };
    }
    if (QDir().mkpath(stylesFolder))
        return std::nullopt;
    return Problem { tr("Error creating styles folder."),
        withFolder(
            tr("The folder \"~/Library/Application Support/Quorvel3/Styles\" could not be created."), stylesFolder) };
}

std::optional<StyleLibrary::Problem> StyleLibrary::copyStyle(
    const QString &stylePath, const QString &stylesFolder, bool isLast)
{
    // A trailing slash has to go first, or fileName() would be empty and nothing would be copied.
    const QString name = QFileInfo(QDir::cleanPath(stylePath)).fileName();
    const QString destination = stylesFolder + QLatin1Char('/') + name;
    // Noted before copying, so that the clean-up after a failure leaves alone a folder that was
    // already there.
    const bool existed = QFileInfo(destination).exists() || QFileInfo(destination).isSymLink();
    if (!name.isEmpty() && FileCopy::copyItem(stylePath, destination))
        return std::nullopt;
    // Half a style would block the next attempt under the same name.
    if (!name.isEmpty() && !existed && QFileInfo(destination).isDir())
        QDir(destination).removeRecursively();
    // The name is filled in before the folder, so a "%1" in the folder's path is not taken as the
    // placeholder.
    const QString text = withFolder(
        tr("The style \"%1\" could not be copied to \"~/Library/Application Support/Quorvel3/Styles\".").arg(name),
        stylesFolder);
    if (isLast)
        return Problem { tr("Error while adding style."), text, false };
    return Problem { tr("Error while adding style. Would you like to add the remaining styles?"), text, true };
}
