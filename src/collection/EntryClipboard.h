#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class EntryBase;
class QMimeData;

// The clipboard and drag forms of the project list. The type names are private to this program;
// the entry forms are keyed archives of an entry's copy-key dictionary, so every value (texts,
// minutes, flags, the pause moment and the pauses) comes back exactly.
namespace EntryClipboard {

// Copy and paste.
inline constexpr char entriesMimeType[] = "application/x-quorvel-entries";
inline constexpr char flatFeeEntriesMimeType[] = "application/x-quorvel-flatfee-entries";
// Drag and drop inside the list.
inline constexpr char dragEntriesMimeType[] = "application/x-quorvel-dragdrop-entries";
inline constexpr char dragFlatFeeEntriesMimeType[] = "application/x-quorvel-dragdrop-flatfee-entries";
// The dragged project's position in the shown list, as decimal text.
inline constexpr char dragProjectsMimeType[] = "application/x-quorvel-projects";
// A customer dragged from the customer list: its id as decimal text.
inline constexpr char customerMimeType[] = "application/x-quorvel-customer";
// Address-book cards.
inline constexpr char vcardMimeType[] = "text/vcard";
inline constexpr char legacyVcardMimeType[] = "text/x-vcard";
// The identifiers of the dragged people, one per line, when the address book gives them.
inline constexpr char personIdsMimeType[] = "application/x-quorvel-person-ids";

// The archived dictionary of the entry's copy keys.
QByteArray encode(const EntryBase &entry);
// A new timer entry (flatFee false) or flat fee from an archive; nullptr for bytes that are not one
// (foreign, damaged, or values no entry can have).
std::unique_ptr<EntryBase> decode(const QByteArray &bytes, bool flatFee);

// Copy: the entry's archive and its plain-text description.
std::unique_ptr<QMimeData> clipboardData(const EntryBase &entry);
// Drag: the entry's archive under the drag type.
std::unique_ptr<QMimeData> dragData(const EntryBase &entry);

bool hasClipboardEntry(const QMimeData *data);
// The entry a paste would add, or nullptr.
std::unique_ptr<EntryBase> entryFromClipboard(const QMimeData *data);

// A decimal number as the list's drags write it ("%d"); false for anything else.
bool parseDecimal(const QByteArray &text, int *value);

} // namespace EntryClipboard
