#pragma once

#include "MilitaryRecords.h"
#include "Record.h"

#include <QList>
#include <QString>

#include <optional>

// The world map: the map window's cells and marches, a cell's card, the crop finder.

// ---- world map ----

// One cell of the map window.
struct MapCellState {
    qint64 Id = 0;
    qint64 X = 0;
    qint64 Y = 0;
    QString Kind;
    qint32 Image = 0;
    qint32 FieldMapsId = 0;
    bool WonderPlan = false;
    QString Mark;
    qint64 PlayerId = 0;
    QString PlayerName;
    QString VillageName;
    qint64 AllianceId = 0;
    QString AllianceName;
    qint32 TribeId = 0;
    qint64 People = 0;
    qint32 Size = 0;
    QString Relation;
    QString Title;
    QString Marker;
    bool Protected = false;
};
KV_RECORD(MapCellState, Id, X, Y, Kind, Image, FieldMapsId, WonderPlan, Mark, PlayerId, PlayerName,
    VillageName, AllianceId, AllianceName, TribeId, People, Size, Relation, Title, Marker, Protected)

// One march on the map; the offsets are in cells from the window's centre.
struct MapMoveState {
    QString Kind;
    bool Outgoing = false;
    bool Known = false;
    qint64 FromDx = 0;
    qint64 FromDy = 0;
    qint64 ToDx = 0;
    qint64 ToDy = 0;
    qint64 Remaining = 0;
    qint64 Total = 0;
    qint32 Tribe = 0;
    bool Public = false;
};
KV_RECORD(MapMoveState, Kind, Outgoing, Known, FromDx, FromDy, ToDx, ToDy, Remaining, Total, Tribe, Public)

// Cells are listed column by column: offset (dx, dy) from the centre is at
// (dx + Radius) * (2 * Radius + 1) + (dy + Radius); a shorter list leaves the rest empty.
struct MapWindowResponse {
    qint64 X = 0;
    qint64 Y = 0;
    qint32 Radius = 0;
    bool Large = false;
    bool PlusActive = false;
    qint32 MapSize = 0;
    QList<MapCellState> Cells;
    QList<MapMoveState> Moves;
};
KV_RECORD(MapWindowResponse, X, Y, Radius, Large, PlusActive, MapSize, Cells, Moves)

struct CellFieldState {
    qint32 Resource = 0;
    QString Name;
    qint64 Count = 0;
};
KV_RECORD(CellFieldState, Resource, Name, Count)

struct CellReportState {
    qint64 Id = 0;
    qint32 Result = 0;
    QString Text;
    QString Date;
    QString Time;
};
KV_RECORD(CellReportState, Id, Result, Text, Date, Time)

struct CellActionState {
    QString Kind; // CellActions
    bool Enabled = false;
    QString Text;
};
KV_RECORD(CellActionState, Kind, Enabled, Text)

// The card of one cell.
struct CellCardResponse {
    qint64 Id = 0;
    qint64 X = 0;
    qint64 Y = 0;
    qint32 State = 0;
    QString Title;
    qint32 FieldMapsId = 0;
    QList<CellFieldState> Fields;
    qint32 Image = 0;
    bool IsCapital = false;
    qint64 PlayerId = 0;
    QString PlayerName;
    QString TribeName;
    qint64 AllianceId = 0;
    QString AllianceName;
    qint64 People = 0;
    qint64 ParentId = 0;
    QString ParentName;
    std::optional<qint32> Loyalty;
    bool ShowsReports = false;
    QList<CellReportState> Reports;
    QString TroopsTitle;
    QList<UnitCountState> Troops;
    QList<QString> Bonus;
    QList<CellActionState> Actions;
    qint32 FarmTroopId = 0;
    QString FarmTroopName;
    qint64 FarmCount = 0;
};
KV_RECORD(CellCardResponse, Id, X, Y, State, Title, FieldMapsId, Fields, Image, IsCapital, PlayerId,
    PlayerName, TribeName, AllianceId, AllianceName, People, ParentId, ParentName, Loyalty, ShowsReports,
    Reports, TroopsTitle, Troops, Bonus, Actions, FarmTroopId, FarmTroopName, FarmCount)

// ---- crop finder ----

struct CropfinderRequest {
    qint64 X = 0;
    qint64 Y = 0;
    qint32 Type = 0; // 9 or 15 crop fields
    bool OnlyFree = false;
};
KV_RECORD(CropfinderRequest, X, Y, Type, OnlyFree)

struct CropVillageState {
    qint64 Id = 0;
    qint64 X = 0;
    qint64 Y = 0;
    qint64 PlayerId = 0;
    QString PlayerName;
    qint64 Distance = 0;
};
KV_RECORD(CropVillageState, Id, X, Y, PlayerId, PlayerName, Distance)

struct CropfinderResponse {
    QList<CropVillageState> Villages;
};
KV_RECORD(CropfinderResponse, Villages)
