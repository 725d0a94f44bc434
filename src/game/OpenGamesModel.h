#pragma once
// The open games as the table shows them: one row a game, its columns as text, a sort key for each
// and a tooltip where a cell says less than there is. Everything in it came from other users or
// from the network, so it is shown as text with control characters replaced.

#include "game/OpenGameStatus.h"

#include <QAbstractTableModel>
#include <vector>

class OpenGamesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Game, Pwads, Type, Skill, Map, Players, Ping, Host, Version, Status, ColumnCount };
    // The row's key (OpenGame::key) as a QString, for finding a row again after a sort or a filter.
    static constexpr int KeyRole = Qt::UserRole;
    static constexpr int SortRole = Qt::UserRole + 1;
    // Whether the filters keep the row: bools for "full or started" and "playable".
    static constexpr int FullOrStartedRole = Qt::UserRole + 2;
    static constexpr int PlayableRole = Qt::UserRole + 3;

    struct Row {
        OpenGame game;
        OpenGameAssessment assessment;
    };

    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The rows anew; rows whose key stays keep their place for the view's selection.
    void setRows(std::vector<Row> rows);
    const Row* rowOf(const QString& key) const;
    const std::vector<Row>& rows() const { return rows_; }

private:
    std::vector<Row> rows_;
};
