#pragma once
// The nickname list and the client list as a model of our own for a QListView. The rules change the
// entries at once (look-ups always see the lobby as it is), while the view is told what changed once
// per pass of the event loop: a few ranges for a few changes, one reset for a burst such as a
// 5,000-name join or a netsplit. A view told of each of 2,500 quits one by one spends more time on the
// telling than on the quits.
//
// The entries' selection is kept here beside the view's, so it survives a reset, and an entry that
// left during the pass is never offered as selected or current.

#include "chat/NickRules.h"

#include <QAbstractListModel>
#include <QHash>
#include <QItemSelection>
#include <QStringList>
#include <optional>
#include <vector>

class QAbstractItemView;

class TNickListModel : public QAbstractListModel, public TNickStore {
    Q_OBJECT
public:
    // What a renamed entry does with its selection: the nickname list keeps its one selected entry in
    // place; a renamed client is no longer picked for a game.
    enum class Renamed { KeepsSelection, LosesSelection };
    explicit TNickListModel(Renamed renamed, QObject* parent = nullptr);
    ~TNickListModel() override;

    // Becomes the view's model and follows its selection.
    void attach(QAbstractItemView* view);

    // TNickStore: the entries as they are now.
    bool contains(const QString& entry) const override;
    void insertSorted(const QString& entry) override;
    void append(const QString& entry) override;
    bool replace(const QString& entry, const QString& with) override;
    bool remove(const QString& entry) override;
    void assign(QStringList entries) override;
    int count() const override { return alive_; }
    void clear() { assign({}); }
    // Selects an entry (found as replace finds it), in the view too at the next commit.
    bool select(const QString& entry);
    // Moves an entry (found as replace finds it) to its sorted place.
    bool resort(const QString& entry) override;
    // In one look-up: every form of the entry is in the same place of the index.
    bool removeMarkedFirst(const QString& entry, QStringView marks) override;

    QStringList entries() const;
    QStringList selectedEntries() const;
    int selectedCount() const { return selected_; }
    // The entry the view shows at row, unless it has left since.
    std::optional<QString> shownEntry(int row) const;

    // Tells the view now what changed since it was last told; otherwise that happens at the end of the
    // pass.
    void commit();
    // How the view was told at the last commit (for tests of the batching).
    struct CommitStats {
        int ranges = 0;
        bool reset = false;
    };
    CommitStats lastCommit() const { return lastCommit_; }
    // More changed ranges than this in one pass and the view is reset instead.
    static constexpr int MaxRangesPerCommit = 8;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Entry {
        QString text;
        QString key;
        QString bare;             // key without its mark; the index holds a view of it
        Entry* sameKey = nullptr; // the next alive entry with the same bare key
        bool alive = true;
        bool shown = false;   // the view knows this entry
        bool changed = false; // its text changed since the view was told
        bool selected = false;
        bool deselect = false;    // to be deselected in the view
        bool reselect = false;    // to be selected in the view
        Entry* movedTo = nullptr; // the entry that took its place elsewhere in the list
    };

    static void setText(Entry* e, const QString& text);
    static Entry* make(const QString& text);
    Entry* first(const QString& key) const;
    // Of the entries in chain that match, the one first in the list.
    template <class Match> Entry* firstIn(Entry* chain, Match match) const;
    void link(Entry* e);
    void unlink(Entry* e);
    void kill(Entry* e);
    void changed();
    void syncSelection(const QItemSelection& selected, bool on);
    void setSelected(Entry* e, bool on);
    // The row of e among the live entries (a scan; for the rare duplicate keys).
    std::size_t liveRow(const Entry* e) const;
    // Where a binary search puts entry among the alive entries (the list may be out of order after
    // renames in place; the search then gives the place a plain list of the same entries would).
    std::size_t sortedRow(const QString& entry);

    Renamed renamed_;
    QAbstractItemView* view_ = nullptr;
    std::vector<Entry*> live_;  // list order, with the entries that left during this pass
    std::vector<Entry*> shown_; // what the view was last told
    std::vector<Entry*> dead_;  // left since the last commit; freed once the view is told
    // By the key without its mark: a leaving user is looked for as "@nick", "+nick" and "nick", and the
    // three look in one place, so a netsplit costs one trip to memory per user, not three.
    QHash<QStringView, Entry*> byBare_;
    int alive_ = 0;
    int selected_ = 0; // alive and selected
    int deadInLive_ = 0;
    bool commitQueued_ = false;
    bool dirty_ = false;
    CommitStats lastCommit_;
};
