/*
 * Edits an optional list of attachment paths, in which an absent list is not the same as an empty
 * one.
 */
#include "AttachmentHolder.h"

#include <QDebug>

namespace {
const char *const missingListMessage = "attachments array not initialized";
}

const QStringList &AttachmentHolder::attachments() const
{
    // Static, because the method returns a reference that must outlive the call.
    static const QStringList none;
    return attachments_ ? *attachments_ : none;
}

void AttachmentHolder::setAttachments(std::optional<QStringList> attachments)
{
    attachments_ = std::move(attachments);
}

void AttachmentHolder::addAttachments(const QStringList &paths)
{
    if (!attachments_) {
        qInfo("%s", missingListMessage);
        return;
    }
    for (const QString &path : paths) {
        // Checked against the growing list, so a path given twice in one call is also added once.
        if (attachments_->contains(path))
            qInfo().noquote() << QStringLiteral("path '%1' already added").arg(path);
        else
            attachments_->append(path);
    }
}

void AttachmentHolder::removeAttachments(const QStringList &paths)
{
    if (!attachments_) {
        qInfo("%s", missingListMessage);
        return;
    }
    for (const QString &path : paths)
        attachments_->removeAll(path);
}
