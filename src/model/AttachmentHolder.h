#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The attachment list shared by projects, timer entries and flat-fee entries: file paths, folder
// paths or web addresses, in the order they were added. A record may lack the list altogether
// (only when one was explicitly cleared); adding or removing then logs a line and changes nothing.
class AttachmentHolder
{
public:
    // An empty list when the record has none.
    const QStringList &attachments() const;
    bool hasAttachmentList() const { return attachments_.has_value(); }
    void setAttachments(std::optional<QStringList> attachments);

    // Appends each path not yet in the list; a duplicate logs "path '<path>' already added".
    void addAttachments(const QStringList &paths);
    // Removes every occurrence of the given paths.
    void removeAttachments(const QStringList &paths);

protected:
    AttachmentHolder() = default;
    ~AttachmentHolder() = default;

private:
    std::optional<QStringList> attachments_ = QStringList();
};
