/*
 * Keeps a nickname list in two states: live_, which every change edits at once, and shown_, the
 * rows the view knows. Look-ups go through byBare_, a hash of chains keyed by the nickname without
 * its mark, so they see changes immediately. Each change marks the model dirty and queues one
 * commit, which compares the two lists and tells the view the difference as ranges, or as a reset
 * when there are too many. Removed entries wait in dead_ until then, because shown_ still points
 * to them. Selection is kept on the entries themselves, and the view's own selection changes are
 * copied back to them.
 */
#include "chat/NickListModel.h"

#include "platform/TextBytes.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <algorithm>
#include <unordered_set>

namespace {
// Strips one leading mark at most: "@ann" gives "ann", "@+ann" gives "+ann". The result is a view
// into the key passed in, which must outlive it.
QStringView BareKey(QStringView key)
{
    return !key.isEmpty() && (key.front() == u'@' || key.front() == u'+') ? key.sliced(1) : key;
}
} // namespace

TNickListModel::TNickListModel(Renamed renamed, QObject* parent)
    : QAbstractListModel(parent), renamed_(renamed)
{
}

TNickListModel::~TNickListModel()
{
    // One entry can be in several of these lists at once, for instance a removed one that is still
    // in live_, shown_ and dead_. The set makes sure it is deleted once.
    std::unordered_set<Entry*> all(live_.begin(), live_.end());
    all.insert(shown_.begin(), shown_.end());
    all.insert(dead_.begin(), dead_.end());
    for (Entry* e : all)
        delete e;
}

void TNickListModel::attach(QAbstractItemView* view)
{
    view_ = view;
    // The model is set first because that gives the view the selection model the connection below
    // is made to.
    view->setModel(this);
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& on, const QItemSelection& off) {
                syncSelection(off, false);
                syncSelection(on, true);
            });
}

void TNickListModel::syncSelection(const QItemSelection& selection, bool on)
{
    // The view's rows are positions in shown_, not in live_, which may already differ from it.
    for (const QItemSelectionRange& range : selection)
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (row >= 0 && std::size_t(row) < shown_.size()) setSelected(shown_[std::size_t(row)], on);
}

void TNickListModel::setSelected(Entry* e, bool on)
{
    if (e->selected == on) return;
    e->selected = on;
    // Only live entries count towards selected_. assign zeroes the count but leaves the flags of
    // the old entries set, so when the view later deselects their rows the count must not go down
    // again.
    if (e->alive) selected_ += on ? 1 : -1;
}

// ---- the entries as they are now -------------------------------------------------------------------

void TNickListModel::setText(Entry* e, const QString& text)
{
    e->text = text;
    e->key = EntryKey(text);
    const QStringView bare = BareKey(e->key);
    // Without a mark, bare shares the key's text instead of copying it. byBare_ holds views of
    // bare, so a linked entry has to be unlinked before its text is set.
    e->bare = bare.size() == e->key.size() ? e->key : bare.toString();
}

TNickListModel::Entry* TNickListModel::make(const QString& text)
{
    auto* e = new Entry;
    setText(e, text);
    return e;
}

template <class Match> TNickListModel::Entry* TNickListModel::firstIn(Entry* chain, Match match) const
{
    // A single match is returned without any row search, which is the usual case. From the second
    // match on, rows are compared; they are stored plus one so that 0 can mean "not worked out
    // yet". With matches at rows 7 and 3, bestRow is 8, then 4 is smaller and the second one wins.
    Entry* best = nullptr;
    std::size_t bestRow = 0;
    for (Entry* e = chain; e != nullptr; e = e->sameKey) {
        if (!match(e)) continue;
        if (best == nullptr) {
            best = e;
            continue;
        }
        // Entries that differ only in case (or repeat) are rare; among them the first in the list counts.
        if (bestRow == 0) bestRow = liveRow(best) + 1;
        if (const std::size_t row = liveRow(e) + 1; row < bestRow) best = e, bestRow = row;
    }
    return best;
}

TNickListModel::Entry* TNickListModel::first(const QString& key) const
{
    // The chain holds every entry with the same bare nickname, marked or not. Comparing the full
    // key keeps "ann" from finding "@ann".
    return firstIn(byBare_.value(BareKey(key), nullptr), [&](const Entry* e) { return e->key == key; });
}

std::size_t TNickListModel::liveRow(const Entry* e) const
{
    // A linear search that also counts removed entries not yet dropped from live_. That is enough
    // for telling which of two entries comes first, but the number is not a view row.
    return std::size_t(std::find(live_.begin(), live_.end(), e) - live_.begin());
}

void TNickListModel::link(Entry* e)
{
    // The index's key is a view of the chain head's text, so a new entry goes in behind the head.
    Entry*& head = byBare_[QStringView(e->bare)];
    if (head == nullptr) {
        e->sameKey = nullptr;
        head = e;
        return;
    }
    // A chain is therefore not in list order (A, B becomes A, C, B), which is why firstIn compares
    // rows instead of taking the first match.
    e->sameKey = head->sameKey;
    head->sameKey = e;
}

void TNickListModel::unlink(Entry* e)
{
    // The chain is found through the entry's present bare text, so this has to run before that
    // text changes.
    auto it = byBare_.find(QStringView(e->bare));
    if (it == byBare_.end()) return;
    if (it.value() == e) {
        if (e->sameKey != nullptr) {
            // The index's key is a view of the head's own text: the new head brings its own.
            Entry* next = e->sameKey;
            // Erased and inserted anew, since inserting under an equal key would replace the value
            // but keep the old key, a view of text that is about to change or be deleted.
            byBare_.erase(it);
            byBare_.insert(QStringView(next->bare), next);
        } else {
            byBare_.erase(it);
        }
    } else {
        for (Entry* p = it.value(); p != nullptr; p = p->sameKey)
            if (p->sameKey == e) {
                p->sameKey = e->sameKey;
                break;
            }
    }
    e->sameKey = nullptr;
}

void TNickListModel::kill(Entry* e)
{
    // Deselected while still alive, as setSelected adjusts the count only for live entries. The
    // entry then stays in live_, marked dead, until sortedRow or commit drops it, and in memory
    // until commit deletes it.
    setSelected(e, false);
    unlink(e);
    e->alive = false;
    --alive_;
    ++deadInLive_;
    dead_.push_back(e);
}

void TNickListModel::changed()
{
    dirty_ = true;
    // Further changes before the event loop gets round to the commit join the one already queued,
    // so a burst of a thousand changes is told to the view in one pass.
    if (commitQueued_) return;
    commitQueued_ = true;
    QMetaObject::invokeMethod(this, &TNickListModel::commit, Qt::QueuedConnection);
}

bool TNickListModel::contains(const QString& entry) const
{
    return first(EntryKey(entry)) != nullptr;
}

std::size_t TNickListModel::sortedRow(const QString& entry)
{
    // Entries that left during the pass would change where the search looks.
    if (deadInLive_ > 0) {
        // Only the pointers leave live_ here. The entries stay owned by dead_, and shown_ still
        // refers to those the view knows.
        std::erase_if(live_, [](const Entry* e) { return !e->alive; });
        deadInLive_ = 0;
    }
    const auto at =
        std::lower_bound(live_.begin(), live_.end(), entry,
                         [](const Entry* e, const QString& text) { return EntryLess(e->text, text); });
    return std::size_t(at - live_.begin());
}

void TNickListModel::insertSorted(const QString& entry)
{
    Entry* e = make(entry);
    // The lower bound puts a new entry in front of any that compare equal to it.
    live_.insert(live_.begin() + std::ptrdiff_t(sortedRow(entry)), e);
    link(e);
    ++alive_;
    changed();
}

void TNickListModel::append(const QString& entry)
{
    Entry* e = make(entry);
    live_.push_back(e);
    link(e);
    ++alive_;
    changed();
}

bool TNickListModel::replace(const QString& entry, const QString& with)
{
    Entry* e = first(EntryKey(entry));
    if (e == nullptr) return false;
    // Unlink, new text, link: the order matters because the index finds the entry by its old text
    // and then keeps a view of the new one. The entry keeps its place in live_, even if the new
    // text would sort elsewhere.
    unlink(e);
    setText(e, with);
    link(e);
    e->changed = true;
    if (renamed_ == Renamed::LosesSelection && e->selected) {
        setSelected(e, false);
        // The model's own flag is already off; this one asks commit to take the selection off in
        // the view as well.
        e->deselect = true;
    }
    changed();
    return true;
}

bool TNickListModel::select(const QString& entry)
{
    Entry* e = first(EntryKey(entry));
    if (e == nullptr) return false;
    setSelected(e, true);
    // Cancels a deselection still waiting from a replace in the same pass, so that the later
    // request wins. selectedEntries reports the entry at once, the view follows at the commit.
    e->deselect = false;
    e->reselect = true;
    changed();
    return true;
}

bool TNickListModel::resort(const QString& entry)
{
    Entry* e = first(EntryKey(entry));
    if (e == nullptr) return false;
    // A new entry at the sorted place and the old one gone keeps the order of everything else as the
    // view knows it, which is what lets a pass be told as a few ranges.
    const QString text = e->text;
    // Read before kill, which clears the flag.
    const bool selected = e->selected;
    kill(e);
    Entry* moved = make(text);
    // Lets commit find the successor when the entry that moved was the view's current one.
    e->movedTo = moved;
    // sortedRow drops e from the live list first.
    live_.insert(live_.begin() + std::ptrdiff_t(sortedRow(text)), moved);
    link(moved);
    ++alive_;
    setSelected(moved, selected);
    changed();
    return true;
}

bool TNickListModel::removeMarkedFirst(const QString& entry, QStringView marks)
{
    const QString key = EntryKey(entry);
    // An entry that has a mark of its own is indexed elsewhere; the plain way finds it.
    if (BareKey(key).size() != key.size()) return TNickStore::removeMarkedFirst(entry, marks);
    // The key has no mark here, so it is its own bare key and one chain holds every marked and
    // plain form of the nickname.
    Entry* const chain = byBare_.value(QStringView(key), nullptr);
    const auto firstWith = [&](QChar mark) {
        return firstIn(chain, [&](const Entry* e) {
            // A null mark asks for the plain entry. Otherwise the key has to be exactly one
            // character longer, starting with the mark: for "ann" and '@' only "@ann" fits.
            return mark.isNull() ? e->key == key
                                 : e->key.size() == key.size() + 1 && e->key.front() == mark &&
                                       QStringView(e->key).sliced(1) == key;
        });
    };
    Entry* found = nullptr;
    // The order of marks is the order of preference. With "@+" and the nickname "ann", "@ann" goes
    // before "+ann", and plain "ann" goes only if neither is there. One entry at most is removed.
    for (const QChar mark : marks)
        if ((found = firstWith(mark)) != nullptr) break;
    if (found == nullptr) found = firstWith(QChar());
    if (found == nullptr) return false;
    kill(found);
    changed();
    return true;
}

bool TNickListModel::remove(const QString& entry)
{
    Entry* e = first(EntryKey(entry));
    if (e == nullptr) return false;
    kill(e);
    changed();
    return true;
}

void TNickListModel::assign(QStringList entries)
{
    // Sorted on case-folded keys computed once: the case-insensitive comparison of the same strings
    // costs several times as much over a 5,000-name listing.
    std::vector<Entry*> next;
    next.reserve(std::size_t(entries.size()));
    for (const QString& text : entries)
        next.push_back(make(text));
    std::sort(next.begin(), next.end(), [](const Entry* a, const Entry* b) {
        const int c = a->key.compare(b->key);
        if (c != 0) return c < 0;
        // Entries that differ only in case have equal keys; their text decides, so the same
        // listing comes out in the same order each time.
        return a->text < b->text;
    });
    for (Entry* e : live_)
        if (e->alive) {
            e->alive = false;
            e->sameKey = nullptr;
            dead_.push_back(e);
        }
    selected_ = 0;
    deadInLive_ = 0;
    // Cleared as a whole instead of unlinking entry by entry. Its keys are views into the old
    // entries, which the next commit deletes.
    byBare_.clear();
    byBare_.reserve(qsizetype(next.size()));
    live_ = std::move(next);
    for (Entry* e : live_)
        link(e);
    alive_ = int(live_.size());
    changed();
}

QStringList TNickListModel::entries() const
{
    QStringList out;
    out.reserve(alive_);
    for (const Entry* e : live_)
        if (e->alive) out.append(e->text);
    return out;
}

QStringList TNickListModel::selectedEntries() const
{
    QStringList out;
    for (const Entry* e : live_)
        if (e->alive && e->selected) out.append(e->text);
    return out;
}

std::optional<QString> TNickListModel::shownEntry(int row) const
{
    // The row is one the view knows, so its entry may have been removed since the last commit;
    // that gives nothing instead of a user who has left. After a replace, the text is already the
    // new one.
    if (row < 0 || std::size_t(row) >= shown_.size()) return std::nullopt;
    const Entry* e = shown_[std::size_t(row)];
    if (!e->alive) return std::nullopt;
    return e->text;
}

// ---- telling the view ------------------------------------------------------------------------------

void TNickListModel::commit()
{
    // Cleared before the work, so a change made while the view is being told queues a commit of
    // its own. A queued call that finds nothing changed since an earlier commit ends at the next
    // test.
    commitQueued_ = false;
    if (!dirty_) return;
    dirty_ = false;

    QItemSelectionModel* selection = view_ != nullptr ? view_->selectionModel() : nullptr;
    Entry* current = nullptr;
    if (selection != nullptr) {
        // Read before any rows are touched, while the view's row numbers still match shown_.
        const int row = selection->currentIndex().row();
        if (row >= 0 && std::size_t(row) < shown_.size()) current = shown_[std::size_t(row)];
    }
    // An entry resorted several times in one pass is followed to its latest successor; one that
    // was simply removed ends as null.
    while (current != nullptr && !current->alive)
        current = current->movedTo;

    std::vector<Entry*> next;
    next.reserve(std::size_t(alive_));
    for (Entry* e : live_)
        if (e->alive) next.push_back(e);

    // The changes as ranges, in the order the view is to apply them. Entries never move relative to
    // each other (a resort is a removal and an insertion), so one walk over both lists finds them.
    enum Kind { Remove, Insert, Change };
    struct Range {
        Kind kind;
        int row, count;
        std::size_t from; // Insert: first entry in next
    };
    std::vector<Range> ranges;
    std::vector<int> deselectRows, selectRows;
    bool tooMany = false;
    {
        std::size_t i = 0, j = 0;
        // The row in the list as it stands once all earlier ranges are applied, so a removal does
        // not advance it. From a, b, c to a, c, x the walk yields Remove at 1 and then Insert at
        // 2.
        int row = 0;
        const auto add = [&](Range r) {
            if (!ranges.empty() && ranges.back().kind == r.kind && r.kind == Change &&
                ranges.back().row + ranges.back().count == r.row) {
                // Only neighbouring changes need merging here; removals and insertions are
                // gathered into runs by their own loops.
                ranges.back().count += r.count;
                return;
            }
            ranges.push_back(r);
            // Ends the walk early. The ranges and row lists are then incomplete, which does no
            // harm because the reset path uses none of them.
            if (int(ranges.size()) > MaxRangesPerCommit) tooMany = true;
        };
        while (!tooMany && (i < shown_.size() || j < next.size())) {
            if (i < shown_.size() && !shown_[i]->alive) {
                const std::size_t start = i;
                while (i < shown_.size() && !shown_[i]->alive)
                    ++i;
                add({Remove, row, int(i - start), 0});
            } else if (j < next.size() && !next[j]->shown) {
                const std::size_t start = j;
                while (j < next.size() && !next[j]->shown) {
                    if (next[j]->reselect) selectRows.push_back(row + int(j - start));
                    ++j;
                }
                add({Insert, row, int(j - start), start});
                row += int(j - start);
            } else {
                // With dead and new entries dealt with above, shown_[i] and next[j] are the same
                // entry at this point.
                Entry* e = next[j];
                if (e->changed) add({Change, row, 1, 0});
                if (e->deselect) deselectRows.push_back(row);
                if (e->reselect) selectRows.push_back(row);
                ++i, ++j, ++row;
            }
        }
    }

    if (tooMany) {
        beginResetModel();
        shown_ = next;
        endResetModel();
        lastCommit_ = {0, true};
    } else {
        for (const Range& r : ranges) {
            const auto at = shown_.begin() + r.row;
            switch (r.kind) {
            case Remove:
                // The last row is inclusive, hence the minus one. shown_ changes only between the
                // begin and end calls, so selection signals sent before the removal still map to
                // the right entries.
                beginRemoveRows(QModelIndex(), r.row, r.row + r.count - 1);
                shown_.erase(at, at + r.count);
                endRemoveRows();
                break;
            case Insert:
                beginInsertRows(QModelIndex(), r.row, r.row + r.count - 1);
                shown_.insert(at, next.begin() + std::ptrdiff_t(r.from),
                              next.begin() + std::ptrdiff_t(r.from) + r.count);
                endInsertRows();
                break;
            case Change:
                emit dataChanged(index(r.row), index(r.row + r.count - 1), {Qt::DisplayRole});
                break;
            }
        }
        lastCommit_ = {int(ranges.size()), false};
    }
    Q_ASSERT(shown_ == next);
    // Drops the remaining dead pointers from live_. With shown_ brought up to date too, neither
    // list refers to the entries in dead_, and they can be deleted.
    live_ = std::move(next);
    deadInLive_ = 0;
    for (Entry* e : live_)
        e->shown = true, e->changed = false, e->deselect = false, e->reselect = false;
    for (Entry* e : dead_)
        delete e;
    dead_.clear();

    if (selection == nullptr) return;
    if (lastCommit_.reset) {
        // A reset empties the view's selection and current row, so both are rebuilt from the
        // entries' own flags, with one select call for all rows.
        QItemSelection keep;
        int currentRow = -1;
        for (int row = 0; row < int(shown_.size()); ++row) {
            if (shown_[std::size_t(row)]->selected) keep.select(index(row), index(row));
            if (shown_[std::size_t(row)] == current) currentRow = row;
        }
        if (!keep.isEmpty()) selection->select(keep, QItemSelectionModel::Select);
        selection->setCurrentIndex(currentRow >= 0 ? index(currentRow) : QModelIndex(),
                                   QItemSelectionModel::NoUpdate);
    } else {
        // These rows were counted in the finished list, so they are valid only now that every
        // range has been applied. The signals they cause come back through syncSelection, where
        // setSelected ignores a flag that already has that value.
        for (int row : deselectRows)
            selection->select(index(row), QItemSelectionModel::Deselect);
        for (int row : selectRows)
            selection->select(index(row), QItemSelectionModel::Select);
        // Qt makes a neighbour of a removed current entry current, and the menus would act on a user
        // nobody picked.
        const int row = selection->currentIndex().row();
        const Entry* now = row >= 0 && std::size_t(row) < shown_.size() ? shown_[std::size_t(row)] : nullptr;
        if (now != current) {
            int currentRow = -1;
            if (current != nullptr)
                currentRow = int(std::find(shown_.begin(), shown_.end(), current) - shown_.begin());
            // NoUpdate moves the current row without touching the selection. If the current entry
            // was removed, an invalid index leaves no row current.
            selection->setCurrentIndex(currentRow >= 0 ? index(currentRow) : QModelIndex(),
                                       QItemSelectionModel::NoUpdate);
        }
    }
}

int TNickListModel::rowCount(const QModelIndex& parent) const
{
    // Counts the rows the view has been told about, which may lag behind live_ until the commit. A
    // valid parent has no rows because the list is flat.
    return parent.isValid() ? 0 : int(shown_.size());
}

QVariant TNickListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || std::size_t(index.row()) >= shown_.size()) return {};
    // Shown, not kept, with its hidden characters made visible: look-ups and the roster see the
    // nickname as the server sent it.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return VisibleText(shown_[std::size_t(index.row())]->text);
    return {};
}

Qt::ItemFlags TNickListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                           : Qt::NoItemFlags;
}
